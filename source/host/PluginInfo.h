#pragma once

#include <cstddef>
#include <cstdint>

namespace BakkesMod::Plugin {

// The host interface number this host speaks; a module declaring another one is refused.
inline constexpr std::int32_t HOST_INTERFACE_VERSION = 73;

// Returns the address of the module's std::shared_ptr<BakkesModPlugin> holding the plug-in.
using GetPluginFunction = std::uintptr_t (*)();
using DeleteMeFunction = void (*)();

// The description record a module exports as "exports"; the host reads it by layout.
struct PluginInfo {
    std::int32_t apiBuildVersion;
    std::int32_t alignment;
    const char* fileName;
    const char* className;
    const char* pluginName;
    const char* pluginVersion;
    std::uint64_t pluginType;
    GetPluginFunction getPlugin;
    DeleteMeFunction deleteMe;
};

static_assert(sizeof(PluginInfo) == 64);
static_assert(offsetof(PluginInfo, fileName) == 8);
static_assert(offsetof(PluginInfo, pluginType) == 40);
static_assert(offsetof(PluginInfo, getPlugin) == 48);
static_assert(offsetof(PluginInfo, deleteMe) == 56);

} // namespace BakkesMod::Plugin
