#include "scorvane/TrayMenu.h"

#include "platform/Clipboard.h"
#include "platform/StartWithWindows.h"
#include "platform/StopRequests.h"

#include <gtest/gtest.h>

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
    menu.problem("the address 127.0.0.1:49181 is taken");
    menu.problem("the address 127.0.0.1:49181 is taken");
    menu.gameConnected(true);

    EXPECT_FALSE(platform::stopRequested());
    send(platform::TrayCommand::quit);
    EXPECT_TRUE(platform::stopRequested());
    ASSERT_TRUE(printer.finish(std::chrono::seconds(30)));
    EXPECT_EQ(err.str(), "");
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

} // namespace
} // namespace scorvane::test
