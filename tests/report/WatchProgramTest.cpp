#include "BackgroundProcess.h"
#include "BuiltFiles.h"
#include "Files.h"
#include "LineEnds.h"
#include "MatchFiles.h"
#include "Process.h"
#include "TempDir.h"
#include "Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using nlohmann::json;

std::vector<json> jsonLines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(json::parse(line));
    }
    return lines;
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The watch on a season in a folder named outside the ANSI code page, as Windows user folders
// often are: a line and the page for the match there at start, then for each new one, the
// page written before the line that announces its match; whole when the watch is stopped.
TEST(WatchProgram, FollowsNewFilesAndStopsOnInterrupt) {
    TempDir root;
    const auto season = root.path() / std::filesystem::path(u8"J\u00fcrgen stats");
    writeMatch(season, duel("20261215T190000", "Duel", false, 700.0f), true);
    writeMatch(season, duel("20261215T201500", "Duel", true, 712.5f), true);
    const auto overlay = root.path() / std::filesystem::path(u8"\u00dcbersicht \u65e5.html");
    const auto pageShows = [&](const std::string& score) {
        return readFile(overlay).find("<span class=\"sv-wins sv-win\">" + score) !=
               std::string::npos;
    };

    BackgroundProcess watch({reportProgram(), "--watch", "--json", "--session-start",
                             "20261215T200000", "--overlay", utf8(overlay), utf8(season)});
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return lineCount(watch.out()) == 1; }))
        << watch.err();
    EXPECT_TRUE(pageShows("1</span> - <span class=\"sv-losses sv-loss\">0"));

    writeMatch(season, duel("20261216T001000", "Doubles", false, 1100.0f), true);
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return lineCount(watch.out()) == 2; }))
        << watch.out() << watch.err();
    EXPECT_TRUE(pageShows("1</span> - <span class=\"sv-losses sv-loss\">1"));

    // On Windows this ends the process, and the overlay must still be whole, as it is replaced
    // in one step.
    watch.interrupt();
    EXPECT_EQ(watch.wait(), kInterrupted) << watch.err();
    const auto lines = jsonLines(watch.out());
    ASSERT_EQ(lines.size(), 2u) << watch.out();
    EXPECT_EQ(lines[0]["file"], "2026-12-15/Duel/20261215T201500_Duel_WIN_0-0.csv");
    EXPECT_EQ(lines[1]["file"], "2026-12-16/Doubles/20261216T001000_Doubles_LOSS_0-0.csv");
    EXPECT_EQ(lines[1]["session"]["matches"], 2);
    EXPECT_EQ(lineEndsChecked(watch.err()), "scorvane-report: watching " + utf8(season) +
                                                " for Nova7 (the name in the most "
                                                "match files: 2 of 2)\n");
    EXPECT_TRUE(pageShows("1</span> - <span class=\"sv-losses sv-loss\">1"));
    auto leftOver = overlay;
    EXPECT_FALSE(std::filesystem::exists(leftOver += ".new"));
}

// Stopped by a termination request, as a service manager or a closing terminal asks.
TEST(WatchProgram, PlainLines) {
    TempDir season;
    writeMatch(season.path(), duel("20261215T190000", "Doubles_Ranked", true, 1164.32f));
    BackgroundProcess watch({reportProgram(), "--watch", "--player", "Nova7",
                             "--session-start=20261215T200000", season.path().string()});
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return !watch.err().empty(); }));
    writeMatch(season.path(), duel("20261215T203100", "Doubles_Ranked", true, 1187.42f));
    writeMatch(season.path(), duel("20261215T204500", "Doubles_Ranked", false, 1178.0f));
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return lineCount(watch.out()) == 2; }))
        << watch.err();
    watch.terminate();
    EXPECT_EQ(watch.wait(), kInterrupted);
    EXPECT_EQ(lineEndsChecked(watch.out()),
              "20:31  Doubles_Ranked  WIN   session 1-0  streak W1  MMR 1187.42 (+23.10)\n"
              "20:45  Doubles_Ranked  LOSS  session 1-1  streak L1  MMR 1178.00 (+13.68)\n");
}

TEST(WatchProgram, StopsAtOnceWhenTheOverlayCannotBeWritten) {
    TempDir season;
    writeMatch(season.path(), duel("20261215T190000", "Duel", true, 700.0f));
    const auto page = season / "no-such-folder/live.html";
    const auto result = runProcess(
        {reportProgram(), "--watch", "--player=Nova7", "--overlay", page, season.path().string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot write " + page + ": No such file or directory"),
              std::string::npos)
        << result.err;
}

} // namespace
} // namespace scorvane::test
