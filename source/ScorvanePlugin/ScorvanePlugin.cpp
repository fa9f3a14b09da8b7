#include "ScorvanePlugin.h"

#include "Settings.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <utility>

#if defined(_WIN32)
# define SCORVANE_EXPORT __declspec(dllexport)
#else
# define SCORVANE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The module's one plug-in object, shared with any copies the host keeps. Built from the
// concrete class, so the last reference destroys it as a ScorvanePlugin.
std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> plugin;

} // namespace

// The host finds these three by their plain names.
extern "C" {

SCORVANE_EXPORT std::uintptr_t getPlugin() {
    if (!plugin) {
        plugin = std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>(new ScorvanePlugin());
    }
    return reinterpret_cast<std::uintptr_t>(&plugin);
}

SCORVANE_EXPORT void deleteMe() {
    plugin.reset();
}

SCORVANE_EXPORT BakkesMod::Plugin::PluginInfo exports = {
    BakkesMod::Plugin::HOST_INTERFACE_VERSION,
    0,
    __FILE__,
    "ScorvanePlugin",
    "Scorvane Plugin",
    "0.5",
    0,
    &getPlugin,
    &deleteMe,
};

} // extern "C"

void ScorvanePlugin::onLoad() {
    std::ostringstream versionLine;
    versionLine << exports.pluginName << " version: " << exports.pluginVersion;
    cvarManagerRef->log(versionLine.str());

    cvarManagerRef->registerCvar(scorvane::kSavePathCvar, "bakkesmod/data/Scorvane/",
                                 "Location to save CSV files. Use \"/\" as path seperator", true,
                                 false, 0.0f, false, 0.0f, true);
    cvarManagerRef->registerCvar(scorvane::kSaveStructureCvar, "0",
                                 "Save CSV files in folders based on date and game mode", true,
                                 true, 0.0f, true, 1.0f, true);

    // The hook holds a plain pointer: onUnload removes it before the object can go.
    gameWrapperRef->HookEvent(scorvane::kMatchEndedEvent, [this](std::string eventName) {
        onMatchEnded(std::move(eventName));
    });

    scorvane::makeFolder(cvarManagerRef->getCvar(scorvane::kSavePathCvar).getStringValue(),
                         folderLog());
}

void ScorvanePlugin::onUnload() {
    gameWrapperRef->UnhookEvent(scorvane::kMatchEndedEvent);
}

scorvane::FolderMade ScorvanePlugin::folderLog() {
    return
        [this](const std::string& folder) { cvarManagerRef->log(folder + " directory created"); };
}

void ScorvanePlugin::onMatchEnded(std::string /*eventName*/) {
    if (recordMatch()) {
        cvarManagerRef->log("CSV file successfully written");
    }
}
