#pragma once

#include "MMRWrapper.h"
#include "ObjectWrapper.h"
#include "ServerWrapper.h"

#include <functional>
#include <string>

// Event hooks and the game's state.
class SCORVANE_HOST_API GameWrapper : public ObjectWrapper {
public:
    using ObjectWrapper::ObjectWrapper;

    // Calls the callback with the event's name each time the event fires, until UnhookEvent.
    void HookEvent(std::string eventName, std::function<void(std::string eventName)> callback);
    void UnhookEvent(std::string eventName);

    ServerWrapper GetOnlineGame();
    MMRWrapper GetMMRWrapper();
};
