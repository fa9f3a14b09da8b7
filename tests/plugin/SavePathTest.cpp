// A save path typed on the console after loading: the next match end makes its missing folders,
// level by level, before the dated ones, and the match after it finds them all in place.
#include "PluginFixture.h"

#include "Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

const std::string kWritten = "CSV file successfully written";
const std::string kCouldNotWrite = "CSV file could not be written: ";
const std::string kTaken = "taken"; // a file in the game's folder, there for every case

// "a/" a hundred thousand times: far longer than any path a system takes, though each of its
// first levels could be made.
std::string tooLongForTheSystem() {
    std::string path;
    for (int i = 0; i < 100000; ++i) {
        path += "a/";
    }
    return path;
}

struct NewSavePath {
    const char* name;
    std::string typed;             // relative to the game's folder unless absolute
    bool absolute;                 // typed below the game's folder's full path
    bool inFolders;                // the day and game-mode folders switched on
    std::vector<std::string> made; // the levels announced, as typed, before any dated folder
    bool written;
};

void PrintTo(const NewSavePath& path, std::ostream* out) {
    *out << path.name;
}

const NewSavePath kNewSavePaths[] = {
    {"NewFolder", "newstats/", false, false, {"newstats/"}, true},
    {"NestedWithDatedFolders",
     "deeper/a/b/",
     false,
     true,
     {"deeper/", "deeper/a/", "deeper/a/b/"},
     true},
    {"NestedFlat", "deeper/a/b/", false, false, {"deeper/", "deeper/a/", "deeper/a/b/"}, true},
    {"NoFinalSlash", "fresh/stats", false, false, {"fresh/"}, true},
    {"NoFolderPart", "out", false, false, {}, true},
    {"Absolute", "abs/x/", true, false, {"abs/", "abs/x/"}, true},
    {"LevelBlockedByAFile", kTaken + "/stats/", false, false, {}, false},
    {"TooLongForTheSystem", tooLongForTheSystem(), false, false, {}, false},
};

class SavePath : public PluginFixture, public ::testing::WithParamInterface<NewSavePath> {
    // Typed paths are relative to the game's folder.
    const CurrentFolder inTheGamesFolder_{dir.path()};
};

TEST_P(SavePath, TheNextMatchMakesEveryMissingLevelAndTheOneAfterFindsThem) {
    const NewSavePath& param = GetParam();
    writeFile(dir.path() / kTaken, "not a folder\n");
    load();
    host.setSetting("scorvane_save_structure", param.inFolders ? "1" : "0");
    const std::string base = param.absolute ? savePath() : "";
    const std::string typed = base + param.typed;
    host.setSetting("scorvane_save_path", typed);

    const auto first = endMatch(alphaMatch());
    auto again = alphaMatch();
    again.teamScores = {5, 0};
    const auto second = endMatch(again);

    if (!param.written) {
        for (const auto& lines : {first, second}) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind(kCouldNotWrite + typed, 0), 0u) << lines[0].substr(0, 200);
        }
        EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{kTaken}) << "nothing made";
        EXPECT_EQ(readFile(dir.path() / kTaken), "not a folder\n");
        return;
    }

    const auto files = csvFiles();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].rfind(param.typed, 0), 0u) << files[0];
    const std::string stamp = stampOf(files[0].substr(param.typed.size()));
    const std::string date =
        stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + "/";
    const std::string dated = param.inFolders ? date + "Alpha_Ranked/" : "";
    EXPECT_EQ(files[0], param.typed + dated + stamp + "_Alpha_Ranked_WIN_3-1.csv");

    std::vector<std::string> expected;
    for (const auto& level : param.made) {
        expected.push_back(base + level + " directory created");
    }
    if (param.inFolders) {
        expected.push_back(typed + date + " directory created");
        expected.push_back(typed + dated + " directory created");
    }
    expected.push_back(kWritten);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, std::vector<std::string>{kWritten}) << "every folder is there already";
}

INSTANTIATE_TEST_SUITE_P(Typed, SavePath, ::testing::ValuesIn(kNewSavePaths),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace scorvane::test
