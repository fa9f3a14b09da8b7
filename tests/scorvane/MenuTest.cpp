// The running program's tray menu driven as the menu drives it: each command's id sent to the
// program's own window, and what it does seen from outside.

#include "BackgroundProcess.h"
#include "BuiltFiles.h"
#include "Files.h"
#include "TempDir.h"
#include "Text.h"

#include "platform/Clipboard.h"
#include "platform/StartWithWindows.h"
#include "platform/Tray.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wine starts programs slowly on a busy machine.
constexpr auto kLimit = 60s;

// Opening the season, the folder or the log starts another program (under Wine, one of
// Linux's): those are left to the hand. The second copy opening the first one's season is the
// program's own test.
TEST(ScorvaneMenu, EachCommandSentToTheRunningProgramsWindowDoesItsWork) {
    const TempDir dir;
    const fs::path save = dir.path() / "Save";
    const fs::path documents = dir.path() / "Documents";
    const fs::path config = dir.path() / "Game" / "TAGame" / "Config";
    fs::create_directories(documents);
    fs::create_directories(config);
    // As a game update leaves it: the stream off.
    writeFile(config / "DefaultStatsAPI.ini",
              "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=0\r\nPort=49123\r\n");
    ASSERT_TRUE(platform::startWithWindows(false));
    ASSERT_TRUE(platform::copyToClipboard("nothing yet"));

    BackgroundProcess program({scorvaneProgram(), "--connect", "127.0.0.1:49123", "--save-path",
                               utf8(save), "--listen", "127.0.0.1:0", "--no-browser",
                               "--game-folder", utf8(dir.path() / "Game"), "--documents-folder",
                               utf8(documents)});
    std::string port;
    ASSERT_TRUE(BackgroundProcess::waitFor(
        [&] {
            std::smatch found;
            const std::string err = program.err();
            if (std::regex_search(err, found, std::regex(R"(http://127\.0\.0\.1:(\d+)/overlay)"))) {
                port = found[1];
            }
            return !port.empty() && err.find("Stats API is switched off") != std::string::npos;
        },
        kLimit))
        << program.err();
    const auto command = [&](platform::TrayCommand each) {
        return program.sendToWindow(platform::kTrayClass, WM_COMMAND, platform::Tray::menuId(each),
                                    0, kLimit);
    };

    // The pages' address reaches the menu a moment after its line: asked again until then.
    const std::string overlay = "http://127.0.0.1:" + port + "/overlay";
    EXPECT_TRUE(BackgroundProcess::waitFor(
        [&] {
            return command(platform::TrayCommand::copyOverlayAddress) &&
                   platform::clipboardText() == overlay;
        },
        kLimit))
        << platform::clipboardText().value_or("(nothing)");

    ASSERT_TRUE(command(platform::TrayCommand::startWithWindows));
    const auto started = platform::startWithWindowsCommand();
    ASSERT_TRUE(started);
    EXPECT_TRUE(std::regex_search(
        *started,
        std::regex(R"(^"?[^"]*\\scorvane\.exe"? --autostart --save-path "?.*\\Save\\{1,2}"?$)")))
        << *started;
    ASSERT_TRUE(command(platform::TrayCommand::startWithWindows));
    EXPECT_FALSE(platform::startWithWindowsCommand());

    // The user's setting file made with the stream on, as --enable-stats-api makes it.
    ASSERT_TRUE(command(platform::TrayCommand::switchStreamOn));
    const auto userFile =
        documents / "My Games" / "Rocket League" / "TAGame" / "Config" / "TAStatsAPI.ini";
    ASSERT_TRUE(fs::exists(userFile)) << program.err();
    EXPECT_NE(readFile(userFile).find("PacketSendRate=30"), std::string::npos);
    EXPECT_TRUE(BackgroundProcess::waitFor(
        [&] { return program.out().find("TAStatsAPI.ini: made") != std::string::npos; }, kLimit))
        << program.out();

    // As Ctrl+C: it ends, with its status.
    ASSERT_TRUE(command(platform::TrayCommand::quit));
    EXPECT_EQ(program.wait(kLimit), 0) << program.err();
}

} // namespace
} // namespace scorvane::test
