// The console, settings variables and event hooks.

#include "host/Host.h"
#include "simhost/SimHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scorvane::sim::Host;

// Covers what a module does through its two managers: logging and settings through the cvar
// manager, event hooks through the game wrapper. The host side is used to observe and to act, by
// reading the console, changing settings and firing events. Settings live in the host under their
// name, so every handle to one name sees the same current value. Hooks are grouped by event name
// and are removed as a group.
TEST(SimHostConsole, LogAppendsAndFeedsTheSink) {
    Host host;
    const auto cvars = host.cvarManager();
    cvars->log("before the sink");
    std::vector<std::string> sunk;
    // Installed after the first log call: the sink receives later lines and no replay, while the
    // console keeps all three, the empty one included.
    host.setConsoleSink([&](const std::string& line) { sunk.push_back(line); });
    cvars->log("first");
    cvars->log("");
    EXPECT_EQ(host.console(), (std::vector<std::string>{"before the sink", "first", ""}));
    EXPECT_EQ(sunk, (std::vector<std::string>{"first", ""}));
}

TEST(SimHostSettings, RegistrationRecordsItsArgumentsAndTakesARestoredValue) {
    Host host;
    // Done before registration, so the stored value takes the place of the default passed to
    // registerCvar.
    host.restoreSetting("restored", "from config");
    const auto cvars = host.cvarManager();
    const CVarWrapper restored =
        cvars->registerCvar("restored", "default", "text", false, true, 1.5f, true, 9.5f, false);
    const CVarWrapper fresh = cvars->registerCvar("fresh", "default");

    EXPECT_EQ(restored.getStringValue(), "from config");
    EXPECT_EQ(fresh.getStringValue(), "default");
    EXPECT_EQ(host.setting("restored"), "from config");

    // Registrations are kept in call order, which is why index 0 is the fully specified call and
    // index 1 shows the default arguments.
    ASSERT_EQ(host.registrations().size(), 2u);
    const auto& full = host.registrations()[0];
    EXPECT_EQ(full.name, "restored");
    EXPECT_EQ(full.defaultValue, "default"); // as passed, not as restored
    EXPECT_EQ(full.description, "text");
    EXPECT_FALSE(full.searchable);
    EXPECT_TRUE(full.hasMin);
    EXPECT_EQ(full.min, 1.5f);
    EXPECT_TRUE(full.hasMax);
    EXPECT_EQ(full.max, 9.5f);
    EXPECT_FALSE(full.saveToConfig);
    const auto& defaults = host.registrations()[1];
    EXPECT_EQ(defaults.description, "");
    EXPECT_TRUE(defaults.searchable);
    EXPECT_FALSE(defaults.hasMin);
    EXPECT_FALSE(defaults.hasMax);
    EXPECT_TRUE(defaults.saveToConfig);
}

// Registering a name again returns the existing variable: the value stays "changed" and the new
// default "2" is not applied. The call is still recorded, so there are two registrations for one
// variable.
TEST(SimHostSettings, SecondRegistrationKeepsTheVariableAndItsValue) {
    Host host;
    const auto cvars = host.cvarManager();
    const CVarWrapper first = cvars->registerCvar("name", "1");
    EXPECT_TRUE(host.setSetting("name", "changed"));
    const CVarWrapper second = cvars->registerCvar("name", "2");

    EXPECT_EQ(second.memory_address, first.memory_address);
    EXPECT_EQ(first.getStringValue(), "changed");
    EXPECT_EQ(cvars->getCvar("name").getStringValue(), "changed");
    EXPECT_EQ(host.registrations().size(), 2u);
}

TEST(SimHostSettings, UnregisteredNamesAreLeftAlone) {
    Host host;
    const auto cvars = host.cvarManager();
    EXPECT_TRUE(cvars->getCvar("missing").IsNull());
    EXPECT_FALSE(host.setSetting("missing", "5"));
    EXPECT_EQ(host.setting("missing"), std::nullopt);
    // Setting it did not store a value for later either.
    EXPECT_EQ(cvars->registerCvar("missing", "default").getStringValue(), "default");
}

// The whole text must be one number, apart from surrounding spaces: "2 " is true, but "2abc" and
// "1 2" are false. "1e999" is too large for a double and still counts as nonzero, while "nan" and
// text that is no number give false.
TEST(SimHostSettings, BoolValueIsTrueForNumbersOtherThanZero) {
    const struct {
        const char* value;
        bool expected;
    } cases[] = {
        {"1", true},    {"1.0", true},  {" 2", true},    {"2 ", true},   {"-1", true},
        {"0.5", true},  {"+3", true},   {"1e999", true}, {"0", false},   {"0.0", false},
        {"-0", false},  {"", false},    {"  ", false},   {"abc", false}, {"2abc", false},
        {"nan", false}, {"+-1", false}, {"1 2", false},
    };
    Host host;
    const auto cvars = host.cvarManager();
    // One handle serves all cases, because getBoolValue reads the variable's current text on each
    // call.
    const CVarWrapper variable = cvars->registerCvar("flag", "0");
    for (const auto& c : cases) {
        host.setSetting("flag", c.value);
        EXPECT_EQ(variable.getBoolValue(), c.expected) << '"' << c.value << '"';
    }
}

// Callbacks run in the order they were hooked, and firing an event without hooks is harmless.
// UnhookEvent removes both callbacks of A at once and leaves B in place.
TEST(SimHostHooks, EveryCallbackOfAnEventGetsTheArgumentUntilUnhooked) {
    Host host;
    const auto game = host.gameWrapper();
    std::vector<std::string> calls;
    game->HookEvent("A", [&](std::string argument) { calls.push_back("a1 " + argument); });
    game->HookEvent("A", [&](std::string argument) { calls.push_back("a2 " + argument); });
    game->HookEvent("B", [&](std::string argument) { calls.push_back("b " + argument); });

    host.fireEvent("A", "x");
    host.fireEvent("Unhooked", "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1 x", "a2 x"}));

    game->UnhookEvent("A");
    EXPECT_FALSE(host.isHooked("A"));
    EXPECT_TRUE(host.isHooked("B"));
    host.fireEvent("A", "z");
    host.fireEvent("B", "z");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1 x", "a2 x", "b z"}));
}

// Firing works on the callbacks present when it starts. In the first round "second" still runs
// although the first callback has just unhooked it, and "late" waits for the next round, where it
// is the sole callback left. Iterating the live list instead would break this, since the callback
// changes it during the call.
TEST(SimHostHooks, ACallbackMayUnhookItsOwnEventWhileBeingCalled) {
    Host host;
    const auto game = host.gameWrapper();
    std::vector<std::string> calls;
    game->HookEvent("E", [&](std::string) {
        calls.push_back("first");
        game->UnhookEvent("E");
        game->HookEvent("E", [&](std::string) { calls.push_back("late"); });
    });
    game->HookEvent("E", [&](std::string) { calls.push_back("second"); });

    host.fireEvent("E", "");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    host.fireEvent("E", "");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "late"}));
}

} // namespace
