#pragma once

#include "CVarManagerWrapper.h"
#include "GameWrapper.h"
#include "HostExport.h"

#include <memory>

namespace BakkesMod::Plugin {

// The base of every plug-in. The host fills both handles before it calls onLoad. A module
// exports this class's members and virtual table itself.
class SCORVANE_PLUGIN_API BakkesModPlugin {
public:
    std::shared_ptr<CVarManagerWrapper> cvarManagerRef;
    std::shared_ptr<GameWrapper> gameWrapperRef;

    virtual void onLoad() {}
    virtual void onUnload() {}
};

} // namespace BakkesMod::Plugin
