#pragma once

#include "SimHost.h"

#include "host/BakkesModPlugin.h"
#include "host/HostExport.h"
#include "host/PluginInfo.h"
#include "system/SharedLibrary.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace scorvane::sim {

// A module that cannot be loaded, lacks an export or declares another host interface.
class SCORVANE_HOST_API LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The module file itself: open, look up symbols, close.
class SCORVANE_HOST_API ModuleLibrary {
public:
    explicit ModuleLibrary(const std::string& path); // throws LoadError
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // nullptr when the module exports no such name.
    void* symbol(const std::string& name) const;
    void close();

private:
    system::SharedLibrary library_;
    std::string path_;
};

// Loads a module as the mod host does: reads its "exports" record, refuses any host
// interface number but 73, obtains the plug-in through getPlugin, fills both host handles
// and calls onLoad. unload() (or the destructor) calls onUnload, then deleteMe, then unloads.
class SCORVANE_HOST_API LoadedPlugin {
public:
    LoadedPlugin(const std::string& path, Host& host); // throws LoadError
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    const BakkesMod::Plugin::PluginInfo& info() const;
    void unload();

private:
    std::string path_;
    ModuleLibrary library_;
    // A copy of the module's record whose texts live here, so info() stays valid after unload.
    BakkesMod::Plugin::PluginInfo info_{};
    std::string fileName_;
    std::string className_;
    std::string pluginName_;
    std::string pluginVersion_;
    std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> plugin_; // the host's own reference
    bool loaded_ = false;
};

} // namespace scorvane::sim
