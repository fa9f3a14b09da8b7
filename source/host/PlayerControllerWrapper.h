#pragma once

#include "ObjectWrapper.h"
#include "PriWrapper.h"

class SCORVANE_HOST_API PlayerControllerWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;

    // The controlled player's info; null when the host has none.
    PriWrapper GetPRI() const;
};
