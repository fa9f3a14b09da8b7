// Disk faults at a match end: each must give the failure line and nothing else, leave earlier
// files as they were and keep the game running. scorvane-host runs under faketime with a frozen
// clock in UTC, so every file name is known in advance.
#include "BuiltFiles.h"
#include "Files.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;

const std::string kStamp = "20261215T203000";
const std::string kWin = kStamp + "_Alpha_Ranked_WIN_3-1.csv";
const std::string kLoss = kStamp + "_Alpha_Ranked_LOSS_1-3.csv";
const std::string kLoaded = "Scorvane Plugin version: 0.5\n";
const std::string kWritten = "CSV file successfully written\n";

// The ranked Alpha match, seen by the winner (local player 0) or the loser (1).
std::string alpha(int localPlayer) {
    return R"({ "match_end": { "playlist": { "title": "Alpha", "ranked": 1 },
      "teams": [3, 1], "winning_team": 0, "local_player": )" +
           std::to_string(localPlayer) + R"(,
      "players": [
        { "id": "76561198000000001", "name": "Nova7", "team": 0, "score": 452, "mmr": 912.4567 },
        { "id": "76561198000000002", "name": "Quill", "team": 1, "score": 210, "mmr": 987.25 }
      ] } })";
}

struct DiskFault {
    const char* name;
    // Lays out the fault in the game's working folder before the host starts.
    std::function<void(const fs::path&)> prepare;
    // Whether the obstacle is still what prepare made.
    std::function<bool(const fs::path&)> untouched;
    std::string scenario;
    std::string failedPath; // as the failure line names it
    std::vector<std::string> treeAfter;
};

std::string scenario(const std::string& settings, const std::vector<std::string>& steps) {
    std::string text = R"({ "settings": )" + settings + R"(, "steps": [)";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        text += (i == 0 ? "" : ", ") + steps[i];
    }
    return text + "] }";
}

const std::string kStats = R"({ "scorvane_save_path": "stats/" })";

const DiskFault kFaults[] = {
    {"FileWhereANewSaveFolderShouldBe",
     [](const fs::path& dir) {
         fs::create_directory(dir / "stats");
         writeFile(dir / "taken", "not a folder\n");
     },
     [](const fs::path& dir) { return readFile(dir / "taken") == "not a folder\n"; },
     scenario(kStats,
              {alpha(0), R"({ "set": { "scorvane_save_path": "taken/stats/" } })", alpha(1)}),
     "taken/stats/" + kLoss,
     {"scenario.json", "stats/", "stats/" + kWin, "taken"}},
    {"FolderWhereTheFileShouldBe",
     [](const fs::path& dir) { fs::create_directories(dir / "stats" / kLoss); },
     [](const fs::path& dir) { return fs::is_empty(dir / "stats" / kLoss); },
     scenario(kStats, {alpha(0), alpha(1)}),
     "stats/" + kLoss,
     {"scenario.json", "stats/", "stats/" + kLoss + "/", "stats/" + kWin}},
    {"FileWhereTheDateFolderShouldBe",
     [](const fs::path& dir) {
         fs::create_directory(dir / "stats");
         writeFile(dir / "stats/2026-12-15", "not a folder\n");
     },
     [](const fs::path& dir) { return readFile(dir / "stats/2026-12-15") == "not a folder\n"; },
     scenario(kStats, {alpha(0), R"({ "set": { "scorvane_save_structure": "1" } })", alpha(1)}),
     "stats/2026-12-15/Alpha_Ranked/" + kLoss,
     {"scenario.json", "stats/", "stats/2026-12-15", "stats/" + kWin}},
    {"WriteFailsAfterTheFileOpened",
     [](const fs::path& dir) {
         fs::create_directory(dir / "stats");
         fs::create_symlink("/dev/full", dir / "stats" / kLoss);
     },
     [](const fs::path& dir) { return fs::read_symlink(dir / "stats" / kLoss) == "/dev/full"; },
     scenario(kStats, {alpha(0), alpha(1)}),
     "stats/" + kLoss,
     {"scenario.json", "stats/", "stats/" + kLoss, "stats/" + kWin}},
};

void PrintTo(const DiskFault& fault, std::ostream* out) {
    *out << fault.name;
}

class DiskFaultTest : public ::testing::TestWithParam<DiskFault> {
protected:
    void SetUp() override {
        if (runProcess({"sh", "-c", "command -v faketime"}).exitCode != 0) {
            GTEST_SKIP() << "faketime is not installed";
        }
    }

    TempDir dir;
};

TEST_P(DiskFaultTest, FailsWithTheFailureLineAndKeepsEarlierFiles) {
    const DiskFault& fault = GetParam();
    fault.prepare(dir.path());
    writeFile(dir.path() / "scenario.json", fault.scenario);

    const auto result = runProcess({"faketime", "-f", "2026-12-15 20:30:00", hostProgram(), "-C",
                                    dir.path().string(), "scenario.json"},
                                   "", {"TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0"});

    // The host's exit status 0: the plug-in raised nothing, the scenario ran to its end.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              kLoaded + kWritten + "CSV file could not be written: " + fault.failedPath + "\n");
    EXPECT_EQ(listTree(dir.path()), fault.treeAfter);
    EXPECT_TRUE(fault.untouched(dir.path()));
    // The match recorded before the fault reads as it was written.
    EXPECT_EQ(readFile(dir.path() / "stats" / kWin),
              "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,"
              "Team Score,Win,MMR\n" +
                  kStamp + ",Alpha_Ranked,0,Nova7,452,0,0,0,0,0,0,3,1,912.457\n" + kStamp +
                  ",Alpha_Ranked,1,Quill,210,0,0,0,0,0,0,1,0,987.25\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, DiskFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace scorvane::test
