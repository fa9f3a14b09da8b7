#include "BackgroundProcess.h"
#include "Files.h"
#include "LineEnds.h"
#include "MatchFiles.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace scorvane::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Windows has no signal to send: the test ends the process there, and the overlay must still
// be whole, as it is replaced in one step.
#if defined(_WIN32)
constexpr int kInterrupted = 130;
#else
constexpr int kInterrupted = 0;
#endif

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

MatchRows withoutNova(std::string time) {
    MatchRows match;
    match.time = std::move(time);
    match.mode = "Duel";
    match.players = {player("Quill", 0), player("Zed", 1)};
    return match;
}

// The watch started on a season of earlier matches and one of tonight's, then fed new files
// as the plug-in writes them: lines for exactly the player's session matches, whole.
TEST(WatchProgram, FollowsNewFilesAndStopsOnInterrupt) {
    TempDir season;
    writeMatch(season.path(), duel("20261214T210000", "Duel", true, 690.0f), true);
    writeMatch(season.path(), duel("20261215T190000", "Duel", false, 700.0f), true);
    writeMatch(season.path(), duel("20261215T201500", "Duel", true, 712.5f), true);
    const auto overlay = season / "overlay.html";

    BackgroundProcess watch({SCORVANE_REPORT_PROGRAM, "--watch", "--json", "--session-start",
                             "20261215T200000", "--overlay", overlay, season.path().string()});
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return lineCount(watch.out()) == 1; }))
        << watch.err();
    EXPECT_TRUE(std::filesystem::exists(overlay));

    // Written in two parts, the pause cutting a row.
    const auto split = duel("20261215T203000", "Duel", true, 720.25f);
    const auto bytes = matchFileBytes(split);
    const auto splitPath = matchFilePath(season.path(), split, true);
    writeFile(splitPath, bytes.substr(0, bytes.size() - 9));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(lineCount(watch.out()), 1u);
    writeFile(splitPath, bytes);
    writeFile(season / "2026-12-15/Duel/notes.csv", "Date,Note\n2026-12-15,practice\n");
    writeMatch(season.path(), withoutNova("20261215T204000"), true);
    writeMatch(season.path(), duel("20261216T001000", "Doubles", false, 1100.0f), true);
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return lineCount(watch.out()) == 3; }))
        << watch.out() << watch.err();
    std::this_thread::sleep_for(1500ms); // nothing more comes

    watch.interrupt();
    EXPECT_EQ(watch.wait(), kInterrupted) << watch.err();
    const auto lines = jsonLines(watch.out());
    ASSERT_EQ(lines.size(), 3u) << watch.out();
    EXPECT_EQ(lines[0]["stamp"], "20261215T201500");
    EXPECT_EQ(lines[0]["file"], "2026-12-15/Duel/20261215T201500_Duel_WIN_0-0.csv");
    EXPECT_EQ(lines[0]["session"]["modes"][0]["mmr_start"], 700.0);

    EXPECT_EQ(lines[1]["stamp"], "20261215T203000");
    EXPECT_EQ(lines[1]["win"], true);
    EXPECT_EQ(lines[1]["mmr"], 720.25);
    EXPECT_EQ(lines[1]["session"], json::parse(R"({"matches": 2, "wins": 2, "losses": 0, "modes": [
                  {"mode": "Duel", "matches": 2, "wins": 2, "losses": 0, "current_streak": 2,
                   "mmr_start": 700.0, "mmr_now": 720.25, "mmr_change": 20.25,
                   "last10": "WW"}]})"));

    EXPECT_EQ(lines[2]["file"], "2026-12-16/Doubles/20261216T001000_Doubles_LOSS_0-0.csv");
    EXPECT_EQ(lines[2]["session"]["modes"][0],
              json::parse(R"({"mode": "Doubles", "matches": 1, "wins": 0, "losses": 1,
                  "current_streak": -1, "mmr_start": 1100.0, "mmr_now": 1100.0,
                  "mmr_change": 0.0, "last10": "L"})"));
    EXPECT_EQ(lines[2]["session"]["matches"], 3);

    const auto err = lineEndsChecked(watch.err());
    const auto notes =
        season.path() / std::filesystem::path("2026-12-15/Duel/notes.csv").make_preferred();
    EXPECT_NE(err.find("skipped " + notes.string() + ": not a match file"), std::string::npos)
        << err;
    EXPECT_EQ(err.find("skipped", err.find("skipped") + 1), std::string::npos) << err;

    const auto page = readFile(overlay);
    EXPECT_NE(page.find("<span class=\"wins win\">2</span> - <span class=\"losses loss\">1"),
              std::string::npos)
        << page;
    EXPECT_FALSE(std::filesystem::exists(overlay + ".new"));
}

TEST(WatchProgram, PlainLines) {
    TempDir season;
    writeMatch(season.path(), duel("20261215T190000", "Doubles_Ranked", true, 1164.32f));
    BackgroundProcess watch({SCORVANE_REPORT_PROGRAM, "--watch", "--player", "Nova7",
                             "--session-start=20261215T200000", season.path().string()});
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return !watch.err().empty(); }));
    writeMatch(season.path(), duel("20261215T203100", "Doubles_Ranked", true, 1187.42f));
    writeMatch(season.path(), duel("20261215T204500", "Doubles_Ranked", false, 1178.0f));
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return lineCount(watch.out()) == 2; }))
        << watch.err();
    watch.interrupt();
    EXPECT_EQ(watch.wait(), kInterrupted);
    EXPECT_EQ(lineEndsChecked(watch.out()),
              "20:31  Doubles_Ranked  WIN   session 1-0  streak W1  MMR 1187.42 (+23.10)\n"
              "20:45  Doubles_Ranked  LOSS  session 1-1  streak L1  MMR 1178.00 (+13.68)\n");
}

TEST(WatchProgram, StopsAtOnceWhenTheOverlayCannotBeWritten) {
    TempDir season;
    writeMatch(season.path(), duel("20261215T190000", "Duel", true, 700.0f));
    const auto page = season / "no-such-folder/live.html";
    const auto result = runProcess({SCORVANE_REPORT_PROGRAM, "--watch", "--player=Nova7",
                                    "--overlay", page, season.path().string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot write " + page + ": No such file or directory"),
              std::string::npos)
        << result.err;
}

} // namespace
} // namespace scorvane::test
