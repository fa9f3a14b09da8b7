#include "platform/Tray.h"
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <system_error>

#if defined(_WIN32)
# include <windows.h>
#endif

namespace scorvane::test {
namespace {

#if defined(_WIN32)

// Each menu item's command, sent to the tray's own window as the menu sends it, reaches the
// program's handler as that command and no other. Without a notification area (Wine with no
// display) the window is there all the same.
TEST(Tray, EachMenuCommandSentToItsWindowReachesTheHandler) {
    std::mutex mutex;
    std::optional<platform::TrayCommand> heard;
    platform::Tray tray(
        [&](platform::TrayCommand command) {
            const std::lock_guard lock(mutex);
            heard = command;
        },
        [] { return true; });
    const auto window = static_cast<HWND>(tray.window());
    ASSERT_NE(window, nullptr);
    for (const auto command :
         {platform::TrayCommand::switchStreamOn, platform::TrayCommand::openSeason,
          platform::TrayCommand::copyOverlayAddress, platform::TrayCommand::openMatchFolder,
          platform::TrayCommand::showLog, platform::TrayCommand::startWithWindows,
          platform::TrayCommand::quit}) {
        SCOPED_TRACE(static_cast<int>(command));
        heard.reset();
        // SendMessage returns once the window has handled it.
        SendMessageW(window, WM_COMMAND, platform::Tray::menuId(command), 0);
        const std::lock_guard lock(mutex);
        EXPECT_EQ(heard, command);
    }
    heard.reset();
    SendMessageW(window, WM_COMMAND, 99, 0);
    EXPECT_FALSE(heard) << "an id of no menu item";

    tray.show(platform::TrayState::problem, "Scorvane: the stream is off");
    tray.notify("Scorvane", "The game's stream is off");
}

// What Copy the overlay address puts there is what OBS gets when the player pastes.
TEST(Clipboard, HoldsTheTextCopied) {
    for (const char* text : {"http://127.0.0.1:49180/overlay", "J\u00fcrgen \u65e5\u672c"}) {
        SCOPED_TRACE(text);
        const auto copied = platform::copyToClipboard(text);
        ASSERT_TRUE(copied) << copied.error();
        EXPECT_EQ(platform::clipboardText(), text);
    }
}

#else

TEST(Clipboard, IsNotThereElsewhere) {
    EXPECT_TRUE(platform::copyToClipboard("text").failedWith(std::errc::not_supported));
    EXPECT_FALSE(platform::clipboardText());
}

TEST(Tray, IsNotShownElsewhere) {
    bool heard = false;
    const platform::Tray tray([&](platform::TrayCommand) { heard = true; }, [] { return false; });
    EXPECT_FALSE(tray.shown());
    EXPECT_EQ(tray.window(), nullptr);
    EXPECT_FALSE(heard);
}

#endif

} // namespace
} // namespace scorvane::test
