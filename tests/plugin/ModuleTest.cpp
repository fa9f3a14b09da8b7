/*
 * Checks the plugin module from the host's side: the record it exports, the life of the plugin
 * object and what loading sets up. The first test reads the record as raw bytes at fixed offsets.
 * The ModuleLifecycle tests call the record's two functions themselves, so creation and release
 * can be watched step by step. The OnLoad tests use PluginFixture, which goes through the
 * simulated host's loader, and look at the console, settings, hook and save folder afterwards.
 */
#include "PluginFixture.h"

#include "Files.h"

#include "BuiltFiles.h"
#include "host/BakkesModPlugin.h"
#include "host/PluginInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

namespace scorvane::test {
namespace {

using BakkesMod::Plugin::BakkesModPlugin;
using PluginHandle = std::shared_ptr<BakkesModPlugin>;

// Copies the bytes instead of casting the pointer, so neither alignment nor the record's declared
// type matters. T must be trivially copyable.
template <class T> T readAt(const void* record, std::size_t offset) {
    T value{};
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

std::uintptr_t addressOf(void* symbol) {
    return reinterpret_cast<std::uintptr_t>(symbol);
}

TEST(ModuleExports, DescriptionRecordHoldsItsValuesAtTheirOffsets) {
    sim::ModuleLibrary module(pluginPath());
    const void* record = module.symbol("exports");
    ASSERT_NE(record, nullptr);
    ASSERT_NE(module.symbol("getPlugin"), nullptr);
    ASSERT_NE(module.symbol("deleteMe"), nullptr);

    // The offsets assume 8-byte pointers: two 4-byte integers, then eight-byte fields from offset
    // 8 on. Reading by number instead of through PluginInfo catches a layout change that a shared
    // header would hide.
    EXPECT_EQ(readAt<std::int32_t>(record, 0), 73);
    EXPECT_EQ(readAt<std::int32_t>(record, 4), 0);
    const std::string sourcePath = readAt<const char*>(record, 8);
    // The path is as the build gives it (relative to the checkout, so that builds in any
    // folder are the same); it names the module's main source.
    const std::filesystem::path source(sourcePath);
    EXPECT_EQ(source.filename(), "ScorvanePlugin.cpp") << sourcePath;
    EXPECT_EQ(source.parent_path().filename(), "ScorvanePlugin") << sourcePath;
    EXPECT_STREQ(readAt<const char*>(record, 16), "ScorvanePlugin");
    EXPECT_STREQ(readAt<const char*>(record, 24), "Scorvane Plugin");
    EXPECT_STREQ(readAt<const char*>(record, 32), "0.5");
    EXPECT_EQ(readAt<std::uint64_t>(record, 40), 0u);
    // The record must point at the very functions the module exports by name, so a host gets the
    // same ones either way.
    EXPECT_EQ(readAt<std::uintptr_t>(record, 48), addressOf(module.symbol("getPlugin")));
    EXPECT_EQ(readAt<std::uintptr_t>(record, 56), addressOf(module.symbol("deleteMe")));
}

// getPlugin and deleteMe called directly, as a host that keeps its own references would.
class ModuleLifecycle : public ::testing::Test {
protected:
    // The function returns the address of the module's own shared_ptr, not a copy. Tests can
    // therefore see it become empty after deleteMe(), and calling this adds no reference.
    PluginHandle* getPlugin() { return reinterpret_cast<PluginHandle*>(info().getPlugin()); }
    void deleteMe() { info().deleteMe(); }
    const BakkesMod::Plugin::PluginInfo& info() {
        return *static_cast<const BakkesMod::Plugin::PluginInfo*>(module.symbol("exports"));
    }

    // Declared before the module, so it is destroyed after it and outlives whatever the module
    // still holds.
    sim::Host host;
    sim::ModuleLibrary module{pluginPath()};
};

TEST_F(ModuleLifecycle, GetPluginCreatesOneObjectAndDeleteMeDropsIt) {
    deleteMe(); // before any getPlugin: nothing to drop

    PluginHandle* handle = getPlugin();
    ASSERT_TRUE(*handle);
    BakkesModPlugin* first = handle->get();
    EXPECT_FALSE(first->cvarManagerRef);
    EXPECT_FALSE(first->gameWrapperRef);
    EXPECT_EQ(getPlugin(), handle);
    EXPECT_EQ(handle->get(), first);
    // The module's reference is the only one, which is why deleteMe() alone is enough to destroy
    // the object here.
    EXPECT_EQ(handle->use_count(), 1);

    // Marks this object. A new object may land at the same address, so comparing pointers would
    // not prove it is new, but an empty reference after the next getPlugin() does.
    first->cvarManagerRef = host.cvarManager();
    deleteMe();
    EXPECT_FALSE(*handle);
    deleteMe(); // a second time: still nothing

    EXPECT_EQ(getPlugin(), handle);
    ASSERT_TRUE(*handle);
    EXPECT_FALSE((*handle)->cvarManagerRef) << "a fresh object after deleteMe";
    deleteMe();
}

TEST_F(ModuleLifecycle, HostCopyKeepsTheObjectAliveUntilReleased) {
    const long handlesBefore = sim::Host::liveHandles();
    PluginHandle* handle = getPlugin();
    PluginHandle hostCopy = *handle;
    hostCopy->cvarManagerRef = host.cvarManager();
    hostCopy->gameWrapperRef = host.gameWrapper();
    EXPECT_EQ(sim::Host::liveHandles(), handlesBefore + 2);

    deleteMe();
    EXPECT_FALSE(*handle);
    // The module has let go of its reference and only the copy is left. The assertion stops the
    // test here otherwise, as the reset below would then not destroy the object.
    ASSERT_EQ(hostCopy.use_count(), 1);
    EXPECT_EQ(sim::Host::liveHandles(), handlesBefore + 2) << "object must still be alive";

    hostCopy.reset(); // the last reference: the object goes and releases its host handles
    EXPECT_EQ(sim::Host::liveHandles(), handlesBefore);
}

// Does not load in SetUp, so each test can choose the save path that the plugin finds while
// loading.
class OnLoad : public PluginFixture {};

TEST_F(OnLoad, LogsVersionRegistersSettingsHooksAndMakesTheSaveFolder) {
    const std::string folder = dir / "stats/";
    // Only the last level, "stats", is missing, so loading can make it and announce it.
    load(folder);

    EXPECT_EQ(host.console(), (std::vector<std::string>{"Scorvane Plugin version: 0.5",
                                                        folder + " directory created"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(host.isHooked(kMatchEnded));

    const auto& registrations = host.registrations();
    // The entries below are read by index, so the order of registration is checked as well: the
    // path first, then the structure switch.
    ASSERT_EQ(registrations.size(), 2u);
    const auto& path = registrations[0];
    EXPECT_EQ(path.name, "scorvane_save_path");
    EXPECT_EQ(path.defaultValue, "bakkesmod/data/Scorvane/");
    EXPECT_EQ(path.description, "Location to save CSV files. Use \"/\" as path seperator");
    EXPECT_TRUE(path.searchable);
    EXPECT_FALSE(path.hasMin);
    EXPECT_EQ(path.min, 0.0f);
    EXPECT_FALSE(path.hasMax);
    EXPECT_EQ(path.max, 0.0f);
    EXPECT_TRUE(path.saveToConfig);

    const auto& structure = registrations[1];
    EXPECT_EQ(structure.name, "scorvane_save_structure");
    EXPECT_EQ(structure.defaultValue, "0");
    EXPECT_EQ(structure.description, "Save CSV files in folders based on date and game mode");
    EXPECT_TRUE(structure.searchable);
    EXPECT_TRUE(structure.hasMin);
    EXPECT_EQ(structure.min, 0.0f);
    EXPECT_TRUE(structure.hasMax);
    EXPECT_EQ(structure.max, 1.0f);
    EXPECT_TRUE(structure.saveToConfig);

    // The fixture puts this value into the host before loading, and registering the default must
    // not replace it. The structure setting was not restored, so it keeps its default "0".
    EXPECT_EQ(host.setting("scorvane_save_path"), folder) << "the restored value wins";
    EXPECT_EQ(host.setting("scorvane_save_structure"), "0");
}

TEST_F(OnLoad, AnExistingSaveFolderLogsOnlyTheVersionLine) {
    load(); // the fresh folder exists already
    EXPECT_EQ(host.console(), std::vector<std::string>{"Scorvane Plugin version: 0.5"});
}

TEST_F(OnLoad, AMissingParentLeavesTheSaveFolderUnmadeAndSilent) {
    // Two levels are missing here. Loading makes no parents, so not even "no" may appear, and no
    // message is expected.
    load(dir / "no/such/");
    EXPECT_EQ(host.console(), std::vector<std::string>{"Scorvane Plugin version: 0.5"});
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST_F(OnLoad, UnloadRemovesTheHookAndSaysNothing) {
    load();
    plugin->unload();
    EXPECT_FALSE(host.isHooked(kMatchEnded));
    // The single line is the version line from loading, so unloading added none.
    EXPECT_EQ(host.console().size(), 1u);
    EXPECT_EQ(host.setting("scorvane_save_path"), savePath()) << "settings stay registered";
}

} // namespace
} // namespace scorvane::test
