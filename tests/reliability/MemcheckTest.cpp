// scorvane-host under valgrind's memcheck: a match end may not touch memory it does not own or
// lose any. Built only without sanitizers, which valgrind cannot run beside.
#include "BuiltFiles.h"
#include "Files.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace scorvane::test {
namespace {

struct Play {
    const char* name;
    const char* scenario; // in examples/; nullptr: one whose file cannot be written
    const char* line;     // a console line the run must show
};

void PrintTo(const Play& play, std::ostream* out) {
    *out << play.name;
}

const Play kPlays[] = {
    {"RankedDoublesWin", "ranked-doubles-win.json", "CSV file successfully written"},
    {"Tie", "tie.json", "CSV file successfully written"},
    {"Bots4v4", "bots-4v4.json", "CSV file successfully written"},
    {"FoldersByDate", "folders-by-date.json", "CSV file successfully written"},
    {"NoOnlineGame", "no-online-game.json", "ServerWrapper is null. CSV cannot be recorded"},
    {"Unwritable", nullptr, "CSV file could not be written: "},
};

class Memcheck : public ::testing::TestWithParam<Play> {};

TEST_P(Memcheck, PlaysWithoutErrorsOrLostBytes) {
    if (runProcess({"sh", "-c", "command -v valgrind"}).exitCode != 0) {
        FAIL() << "valgrind is not installed (scripts/install-deps.sh native installs it)";
    }
    const Play& play = GetParam();
    TempDir dir;
    std::string scenario;
    if (play.scenario != nullptr) {
        scenario = examplesDir() + "/" + play.scenario;
    } else {
        // A file stands where the save folder's parent should be.
        writeFile(dir.path() / "taken", "");
        scenario = dir / "unwritable.json";
        writeFile(scenario, R"({ "settings": { "scorvane_save_path": "taken/stats/" },
          "steps": [ { "match_end": { "players": [ { "id": "7", "name": "Nova7" } ] } } ] })");
    }
    const auto log = dir / "memcheck.log";

    const auto result = runProcess(
        {"valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite,indirect",
         "--errors-for-leak-kinds=definite,indirect", "--error-exitcode=99", "--log-file=" + log,
         hostProgram(), "-C", dir.path().string(), scenario});

    const std::string report = readFile(log);
    EXPECT_EQ(result.exitCode, 0) << result.err << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors from 0 contexts"), std::string::npos) << report;
    // Either the heap was left empty, or what is left is still reachable.
    const bool allFreed = report.find("All heap blocks were freed") != std::string::npos;
    EXPECT_TRUE(allFreed || (report.find("definitely lost: 0 bytes") != std::string::npos &&
                             report.find("indirectly lost: 0 bytes") != std::string::npos))
        << report;
    EXPECT_NE(result.out.find(play.line), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Memcheck, ::testing::ValuesIn(kPlays),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace scorvane::test
