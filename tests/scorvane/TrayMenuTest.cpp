#include "scorvane/TrayMenu.h"

#include "platform/Clipboard.h"
#include "platform/StartWithWindows.h"
#include "platform/StopRequests.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#if defined(_WIN32)
# include <windows.h>
#endif

namespace scorvane::test {
namespace {

#if defined(_WIN32)

// The commands that change something this test can read, each sent to the menu's own window
// as the menu sends it. Opening a page, the folder or the log starts other programs and is left
// to the hand.
TEST(TrayMenu, ItsCommandsCopyTheOverlayStartWithWindowsAndQuit) {
    std::ostringstream out;
    std::ostringstream err;
    platform::LinePrinter printer(out, err);
    program::TrayMenu menu("C:\\Scorvane", {"--save-path", "C:\\My Scorvane\\"}, printer);
    const auto window = static_cast<HWND>(menu.window());
    ASSERT_NE(window, nullptr);
    const auto send = [&](platform::TrayCommand command) {
        SendMessageW(window, WM_COMMAND, platform::Tray::menuId(command), 0);
    };

    menu.served("http://127.0.0.1:49181/");
    send(platform::TrayCommand::copyOverlayAddress);
    EXPECT_EQ(platform::clipboardText(), "http://127.0.0.1:49181/overlay");

    ASSERT_TRUE(platform::startWithWindows(false));
    send(platform::TrayCommand::startWithWindows);
    const auto command = platform::startWithWindowsCommand();
    ASSERT_TRUE(command);
    EXPECT_NE(command->find(" --autostart --save-path \"C:\\My Scorvane\\\\\""), std::string::npos)
        << *command;
    send(platform::TrayCommand::startWithWindows);
    EXPECT_FALSE(platform::startWithWindowsCommand());

    // Said once, and the icon keeps it when the game comes: nothing waits on the tray's thread.
    menu.problem(program::TrayProblem::addressTaken, "the address 127.0.0.1:49181 is taken");
    menu.problem(program::TrayProblem::addressTaken, "the address 127.0.0.1:49181 is taken");
    menu.gameConnected(true);

    EXPECT_FALSE(platform::stopRequested());
    send(platform::TrayCommand::quit);
    EXPECT_TRUE(platform::stopRequested());
    ASSERT_TRUE(printer.finish(std::chrono::seconds(30)));
    EXPECT_EQ(err.str(), "");
}

// While the stream is off the menu's item switches it on through the program's own code; the
// icon is mended only when that worked.
TEST(TrayMenu, ItsStreamItemSwitchesTheStreamOnAndMendsTheIcon) {
    std::ostringstream out;
    std::ostringstream err;
    platform::LinePrinter printer(out, err);
    int asked = 0;
    bool works = false;
    program::TrayMenu menu("C:\\Scorvane", {}, printer, [&] {
        ++asked;
        return works;
    });
    const auto window = static_cast<HWND>(menu.window());
    ASSERT_NE(window, nullptr);
    menu.problem(program::TrayProblem::streamOff, "the stream is off");
    for (const bool switchedOn : {false, true}) {
        SCOPED_TRACE(switchedOn);
        works = switchedOn;
        SendMessageW(window, WM_COMMAND,
                     platform::Tray::menuId(platform::TrayCommand::switchStreamOn), 0);
        EXPECT_EQ(menu.shown().state,
                  switchedOn ? platform::TrayState::waiting : platform::TrayState::problem);
    }
    EXPECT_EQ(asked, 2);
}

#else

TEST(TrayMenu, HasNoWindowElsewhere) {
    std::ostringstream out;
    std::ostringstream err;
    platform::LinePrinter printer(out, err);
    const program::TrayMenu menu("folder", {}, printer);
    EXPECT_EQ(menu.window(), nullptr);
}

#endif

// The icon is red while a problem is there, saying the worst in its tooltip, and goes back to
// the game's state once each is mended.
TEST(TrayMenu, ShowsTheWorstProblemUntilEachIsMended) {
    using platform::TrayState;
    using program::TrayProblem;
    std::ostringstream out;
    std::ostringstream err;
    platform::LinePrinter printer(out, err);
    program::TrayMenu menu("folder", {}, printer);
    const struct {
        const char* step;
        std::function<void()> act;
        TrayState state;
        const char* tooltip;
    } steps[] = {
        {"at the start", [] {}, TrayState::waiting, "Scorvane: waiting for the game"},
        {"the game", [&] { menu.gameConnected(true); }, TrayState::recording,
         "Scorvane: recording, the game is connected"},
        {"the address", [&] { menu.problem(TrayProblem::addressTaken, "127.0.0.1:1 is taken"); },
         TrayState::problem, "Scorvane: the pages' address is taken"},
        {"the folder", [&] { menu.problem(TrayProblem::saveFolder, "D:\\ cannot be used"); },
         TrayState::problem, "Scorvane: the save folder cannot be used"},
        {"the game gone", [&] { menu.gameConnected(false); }, TrayState::problem,
         "Scorvane: the save folder cannot be used"},
        {"the folder mended", [&] { menu.mended(TrayProblem::saveFolder); }, TrayState::problem,
         "Scorvane: the pages' address is taken"},
        {"the stream off", [&] { menu.problem(TrayProblem::streamOff, "off"); }, TrayState::problem,
         "Scorvane: the game's stream is off in its settings"},
        {"all mended",
         [&] {
             menu.mended(TrayProblem::streamOff);
             menu.mended(TrayProblem::addressTaken);
         },
         TrayState::waiting, "Scorvane: waiting for the game"},
    };
    for (const auto& [step, act, state, tooltip] : steps) {
        SCOPED_TRACE(step);
        act();
        const auto shown = menu.shown();
        EXPECT_EQ(shown.state, state);
        EXPECT_EQ(shown.tooltip, tooltip);
    }
}

} // namespace
} // namespace scorvane::test
