// The whole program under a fixed clock: scorvane-host run by Debian's faketime, in UTC.
#include "BuiltFiles.h"
#include "Files.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

// The ratings are those of playlist 11 only: a module asking for another writes -1.
const char* kRanked = R"({ "playlist": { "title": "Alpha", "ranked": 1 }, "mmr_playlist": 11,
  "teams": [3, 1], "winning_team": 0, "local_player": 0,
  "players": [
    { "id": "76561198000000001", "name": "NAME", "team": 0, "score": 452, "goals": 2,
      "assists": 1, "saves": 3, "shots": 5, "damage": 1, "mvp": 1, "mmr": 912.4567 },
    { "id": "76561198000000002", "name": "Quill", "team": 1, "score": 210, "goals": 1,
      "saves": 2, "shots": 4, "mmr": 987.25 } ] })";

// The name goes into the JSON as it is, so it must hold nothing that needs escaping. Only the
// first NAME is replaced, and the text has just one.
std::string rankedMatch(const std::string& name) {
    std::string match = kRanked;
    match.replace(match.find("NAME"), 4, name);
    return match;
}

class FixedClock : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test's body from running, so the tests can count on faketime
    // being there.
    void SetUp() override {
#if defined(_WIN32)
        GTEST_SKIP() << "faketime is a Linux tool";
#else
        // command is built into the shell and is no program of its own, so it has to be run
        // through sh.
        if (runProcess({"sh", "-c", "command -v faketime"}).exitCode != 0) {
            GTEST_SKIP() << "faketime is not installed";
        }
#endif
    }

    // Plays the scenario in the fresh folder with the clock given in faketime's format.
    ProcessResult play(const std::string& clock, const std::string& scenario) {
        writeFile(dir.path() / "scenario.json", scenario);
        // With TZ set to UTC, local time is the time given to faketime. It works by preloading a
        // library, and AddressSanitizer refuses to start when its runtime is not loaded first, so
        // that check is turned off for builds that use it.
        return runProcess(
            {"faketime", "-f", clock, hostProgram(), "-C", dir.path().string(), "scenario.json"},
            "", {"TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0"});
    }

    // The fixture is made anew for each test, so the listings below show only what one run left.
    TempDir dir;
};

TEST_F(FixedClock, TheFileNameAndEveryRowCarryTheMatchEndsLocalTime) {
    // A time given without @ stands still, so the exact stamp can be expected in the file name and
    // in the rows.
    const auto result = play("2026-12-15 20:30:00", R"({
      "settings": { "scorvane_save_path": "stats/" },
      "steps": [ { "match_end": )" + rankedMatch("Nova7") +
                                                        R"( }, { "match_end": null } ] })");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The second step ends a match with no data: it gives the last line here and adds no file to
    // the listing below.
    EXPECT_EQ(result.out, "Scorvane Plugin version: 0.5\n"
                          "stats/ directory created\n"
                          "CSV file successfully written\n"
                          "ServerWrapper is null. CSV cannot be recorded\n");
    EXPECT_EQ(listTree(dir.path()),
              (std::vector<std::string>{"scenario.json", "stats/",
                                        "stats/20261215T203000_Alpha_Ranked_WIN_3-1.csv"}));
    // The rating 912.4567 comes out with six significant digits as 912.457. Quill has no assists,
    // damage or mvp in the scenario, and those cells are 0. Team Score and Win belong to the
    // player's team, so the rows differ: 3 and 1 for team 0, 1 and 0 for team 1.
    EXPECT_EQ(readFile(dir.path() / "stats/20261215T203000_Alpha_Ranked_WIN_3-1.csv"),
              "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,"
              "Team Score,Win,MMR\n"
              "20261215T203000,Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,3,1,912.457\n"
              "20261215T203000,Alpha_Ranked,1,Quill,210,1,0,2,4,0,0,1,0,987.25\n");
}

TEST_F(FixedClock, ASecondMatchUnderTheSameNameReplacesTheFirstFile) {
    // The clock stands still and the mode, result and score are the same, so both matches get the
    // same file name. The save path is empty, which puts the file straight in the current folder.
    const auto result = play("2026-12-15 20:30:00", R"({
      "settings": { "scorvane_save_path": "" },
      "steps": [ { "match_end": )" + rankedMatch("First") +
                                                        R"( },
                 { "match_end": )" + rankedMatch("Second") +
                                                        R"( } ] })");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto bytes = readFile(dir.path() / "20261215T203000_Alpha_Ranked_WIN_3-1.csv");
    // The first player must be gone altogether: rows added to the old file would still hold that
    // name.
    EXPECT_EQ(bytes.find("First"), std::string::npos);
    EXPECT_NE(bytes.find(",Second,"), std::string::npos);
}

TEST_F(FixedClock, TheDateFolderAndTheStampShowTheSameDayAtMidnight) {
    // Every reading of the clock moves it on by a second, so two readings would straddle
    // midnight.
    const auto result = play("@2026-12-15 23:59:59 i1", R"({
      "settings": { "scorvane_save_path": "stats/", "scorvane_save_structure": "1" },
      "steps": [ { "match_end": )" + rankedMatch("Nova7") + R"( } ] })");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> files;
    for (const auto& entry : listTree(dir.path() / "stats")) {
        // The listing holds folders too, with a slash at their end, so this keeps the files alone.
        // A second match file in another day's folder would then show as an extra entry.
        if (entry.ends_with(".csv")) {
            files.push_back(entry);
        }
    }
    // The clock is read once, at the last second of the day: a second reading would be the
    // next day's.
    EXPECT_EQ(files,
              std::vector<std::string>{
                  "2026-12-15/Alpha_Ranked/20261215T235959_Alpha_Ranked_WIN_3-1.csv"})
        << result.out;
}

} // namespace
} // namespace scorvane::test
