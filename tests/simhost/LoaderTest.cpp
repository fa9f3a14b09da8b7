// Loading modules: the fixture modules log each step the host drives them through.

#include "simhost/ModuleLoader.h"
#include "simhost/SimHost.h"

#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scorvane::sim::Host;
using scorvane::sim::LoadedPlugin;
using scorvane::sim::LoadError;
using Lines = std::vector<std::string>;

// Loads fixture modules through LoadedPlugin and reads the host console, where they log each step,
// to prove the order of loading and unloading. These lines are the full sequence for a load
// followed directly by an unload, shared by the tests for destruction and for a failing onLoad.
// Failures surface as LoadError from the constructor, and each must leave no hooks or handles
// behind.
const Lines loadAndUnload = {"onLoad", "onUnload", "deleteMe with 2 owners", "destroyed", "closed"};

// A plugin that does load is unloaded again when the try block ends, so the host's console then
// holds the unload steps too.
std::string loadErrorOf(const std::string& path, Host& host) {
    try {
        LoadedPlugin plugin(path, host);
    } catch (const LoadError& error) {
        return error.what();
    }
    return "(loaded)";
}

TEST(SimHostLoader, FillsBothHandlesAndUnloadsInOrder) {
    // Read before the Host and plugin exist, so the later comparison covers the handles that
    // loading creates.
    const long before = Host::liveHandles();
    Host host;
    LoadedPlugin plugin(FIXTURE_RECORDER, host);
    EXPECT_EQ(plugin.info().apiBuildVersion, 73);
    EXPECT_EQ(host.console(), Lines{"onLoad"});

    // The callback hooked through gameWrapperRef logs through cvarManagerRef.
    host.fireEvent("Fixture.Ping", "x");
    EXPECT_EQ(host.console(), (Lines{"onLoad", "ping x"}));

    plugin.unload();
    EXPECT_EQ(host.console(), (Lines{"onLoad", "ping x", "onUnload", "deleteMe with 2 owners",
                                     "destroyed", "closed"}));
    EXPECT_FALSE(host.isHooked("Fixture.Ping"));
    EXPECT_EQ(Host::liveHandles(), before);

    // A second unload does nothing: the console still has its six lines.
    plugin.unload();
    EXPECT_EQ(host.console().size(), 6u);
    EXPECT_STREQ(plugin.info().pluginName, "Fixture"); // the record outlives the module
}

TEST(SimHostLoader, DestructionUnloads) {
    Host host;
    { LoadedPlugin plugin(FIXTURE_RECORDER, host); }
    EXPECT_EQ(host.console(), loadAndUnload);
}

// The record is checked before any plugin code runs. The empty console shows that neither onLoad
// nor an unload step was reached, and the handle count shows that nothing was left over.
TEST(SimHostLoader, RefusesAFlawedRecordBeforeTouchingThePlugin) {
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {FIXTURE_INTERFACE72, " declares host interface 72; this host speaks 73"},
        {FIXTURE_NO_EXPORTS, ": no \"exports\" record exported"},
        {FIXTURE_NO_GETPLUGIN, ": the \"exports\" record has no getPlugin function"},
        {FIXTURE_NO_DELETEME, ": the \"exports\" record has no deleteMe function"},
    };
    const long before = Host::liveHandles();
    for (const auto& c : cases) {
        // A new host for each case keeps one case's console lines out of the next.
        Host host;
        EXPECT_EQ(loadErrorOf(c.path, host), c.path + c.reason);
        EXPECT_EQ(host.console(), Lines{});
        EXPECT_EQ(Host::liveHandles(), before);
    }
}

// When onLoad throws, the plugin still goes through the whole unload sequence before the error
// reaches the caller, and the exception's text ends up in the LoadError message.
TEST(SimHostLoader, AFailedOnLoadIsUndoneAndReported) {
    const long before = Host::liveHandles();
    Host host;
    const std::string path = FIXTURE_ONLOAD_THROWS;
    EXPECT_EQ(loadErrorOf(path, host), path + ": onLoad failed: fixture refused to start");
    EXPECT_EQ(host.console(), loadAndUnload);
    EXPECT_FALSE(host.isHooked("Fixture.Ping"));
    EXPECT_EQ(Host::liveHandles(), before);
}

TEST(SimHostLoader, FilesThatAreNoModuleNameThePathAndTheReason) {
    scorvane::test::TempDir dir;
    const std::string missing = dir / "missing.so";
    const std::string text = dir / "text.so";
    // 200 bytes is longer than a file header, so the system loader rejects the content and not the
    // size.
    scorvane::test::writeFile(text, std::string(200, 'x'));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
#if defined(_WIN32)
        {missing, "(error 126)"}, // ERROR_MOD_NOT_FOUND
        {text, "(error 193)"},    // ERROR_BAD_EXE_FORMAT
#else
        {missing, "No such file"},
        {text, "invalid ELF header"},
#endif
    };
    for (const auto& c : cases) {
        Host host;
        const std::string message = loadErrorOf(c.path, host);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The rest of the message is the system's own wording, of which just a fragment is
        // compared.
        EXPECT_EQ(message.rfind("cannot load " + c.path + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

} // namespace
