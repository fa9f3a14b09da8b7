// A plug-in whose match-ended handler throws, and which says when it loads and unloads.

#include "host/Host.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

#if defined(_WIN32)
# define FIXTURE_EXPORT __declspec(dllexport)
#else
# define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Hooking and unhooking must use the same name, so both take it from here.
const char* const matchEnded = "Function TAGame.GameEvent_Soccar_TA.OnMatchEnded";

class FailingPlugin : public BakkesMod::Plugin::BakkesModPlugin {
public:
    void onLoad() override {
        cvarManagerRef->log("failing module loaded");
        cvarManagerRef->registerCvar("failing_setting", "0");
        // Loading itself succeeds: the exception comes only when the event calls the handler.
        gameWrapperRef->HookEvent(matchEnded, [](std::string) {
            throw std::runtime_error("the handler fails on purpose");
        });
    }
    void onUnload() override {
        // The handler's code goes with the module.
        gameWrapperRef->UnhookEvent(matchEnded);
        cvarManagerRef->log("failing module unloaded");
    }
};

// The module's one plugin, made by getPlugin and let go by deleteMe.
std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> plugin;

} // namespace

extern "C" {

FIXTURE_EXPORT std::uintptr_t getPlugin() {
    if (!plugin) {
        plugin = std::make_shared<FailingPlugin>();
    }
    // The address is that of the shared_ptr, not of the plugin it holds, so a caller must cast it
    // back to a pointer to shared_ptr. It stays the same over repeated calls.
    return reinterpret_cast<std::uintptr_t>(&plugin);
}

FIXTURE_EXPORT void deleteMe() {
    // Drops only this module's reference; a copy held elsewhere would keep the plugin alive.
    plugin.reset();
}

FIXTURE_EXPORT BakkesMod::Plugin::PluginInfo exports = {
    BakkesMod::Plugin::HOST_INTERFACE_VERSION,
    0,
    __FILE__,
    "FailingPlugin",
    "Failing Plugin",
    "1",
    0,
    &getPlugin,
    &deleteMe,
};

} // extern "C"
