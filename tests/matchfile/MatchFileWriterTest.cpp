/*
 * Checks the path from a finished match to its file: local stamps, the file name, the mode's
 * folder name, and then the write itself, which makes folders, announces them and reports where
 * the file went. The name tests work on plain text. The write tests go through one fixture that
 * puts a fresh folder in front of the save path and strips it from everything reported, so the
 * expected paths stay short. The time, mode and scores are the same in each write, so each wants
 * the same file name unless that name is taken.
 */
#include "matchfile/MatchFileWriter.h"

#include "matchfile/LocalTime.h"

#include "Files.h"
#include "LineEnds.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

// The moment the machine's clock shows as the local date and time given.
std::time_t localMoment(int year, int month, int day, int hour, int minute, int second) {
    // tm counts years from 1900 and months from 0, so December 2026 is 126 and 11.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date. A fixed
    // 0 could move the moment by an hour.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TEST(LocalStamps, TheStampAndTheDateNameTheSameLocalMoment) {
    // Both directions use the machine's own time zone, so the cases hold in any zone. They sit at
    // the edges: the last second of a year, the first of the next, a leap day, and parts that need
    // a leading zero.
    const struct {
        std::time_t when;
        const char* time;
        const char* date;
    } cases[] = {
        {localMoment(2026, 12, 15, 20, 30, 0), "20261215T203000", "2026-12-15"},
        {localMoment(2026, 12, 31, 23, 59, 59), "20261231T235959", "2026-12-31"},
        {localMoment(2027, 1, 1, 0, 0, 0), "20270101T000000", "2027-01-01"},
        {localMoment(2028, 2, 29, 9, 5, 7), "20280229T090507", "2028-02-29"},
    };
    for (const auto& c : cases) {
        const LocalStamps stamps = localStamps(c.when);
        EXPECT_EQ(stamps.time, c.time);
        EXPECT_EQ(stamps.date, c.date);
    }
}

TEST(MatchFileName, CarriesTheResultAndScoresSeenFromTheOwnTeam) {
    // A win needs more points than the opponent, so -1 against -3 is a WIN, and the minus signs
    // stay beside the dash as "-1--3". A colon, slash or question mark becomes an underscore,
    // while a space stays. The mode ".." is kept, since the text around it makes it part of a
    // longer name.
    const struct {
        const char* mode;
        int own;
        int opponent;
        const char* name;
    } cases[] = {
        {"Doubles_Ranked", 3, 1, "T_Doubles_Ranked_WIN_3-1.csv"},
        {"Doubles", 2, 2, "T_Doubles_LOSS_2-2.csv"}, // a tie is no win
        {"Duel", 0, 4, "T_Duel_LOSS_0-4.csv"},
        {"Hoops: 2v2/Beta?", -1, -3, "T_Hoops_ 2v2_Beta__WIN_-1--3.csv"},
        {"..", 1, 0, "T_.._WIN_1-0.csv"},
        {"", 1, 0, "T__WIN_1-0.csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchFileName("T", c.mode, c.own, c.opponent), c.name) << c.mode;
    }
}

TEST(ModeFolderName, IsAFolderOfItsOwnOnEverySystem) {
    // As a folder name, "." would mean the folder itself and ".." its parent, and Windows drops
    // dots and spaces at the end of a name. So each dot or space of such an ending becomes one
    // underscore: "Rumble. ." gives "Rumble___".
    const struct {
        std::string mode;
        std::string folder;
    } cases[] = {
        {"Doubles_Ranked", "Doubles_Ranked"},
        {"Hoops: 2v2/Beta?", "Hoops_ 2v2_Beta_"},
        {"..", "__"},
        {".", "_"},
        {"Doubles.", "Doubles_"},
        {"Snow Day ", "Snow Day_"},
        {"Rumble. .", "Rumble___"},
        {"1.5 Mode", "1.5 Mode"}, // only the end counts
        {" .Hidden", " .Hidden"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modeFolderName(c.mode), c.folder) << c.mode;
    }
}

struct Layout {
    const char* name;
    std::string typed; // the save path below the fresh folder
    // Whether a folder for the date and one for the mode within it are put between the save path
    // and the file.
    bool inFolders;
    std::vector<std::string> made; // the folders announced, below the fresh folder
    std::string file;              // where the file lands, below the fresh folder
};

// GoogleTest finds this by the argument's namespace and prints the layout's name in place of its
// raw bytes.
void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

// Follows from the fixed match in write below: 20:30:00 on 15 December 2026, Doubles, 3 to 1.
const std::string kName = "20261215T203000_Doubles_WIN_3-1.csv";

// The save path is joined as plain text, with no slash added. So "stats" with folders gives
// "stats2026-12-15/" beside it, not a folder inside it. Missing folders are announced from the
// outside in, each with its closing slash, and one that is there already is not announced.
const Layout kLayouts[] = {
    {"FlatInAFolderThere", "", false, {}, kName},
    {"DatedInAFolderThere",
     "",
     true,
     {"2026-12-15/", "2026-12-15/Doubles/"},
     "2026-12-15/Doubles/" + kName},
    {"FlatInANewNestedFolder", "new/a/", false, {"new/", "new/a/"}, "new/a/" + kName},
    {"DatedInANewNestedFolder",
     "new/a/",
     true,
     {"new/", "new/a/", "new/a/2026-12-15/", "new/a/2026-12-15/Doubles/"},
     "new/a/2026-12-15/Doubles/" + kName},
    {"BesideAPathWithoutSlash",
     "stats",
     true,
     {"stats2026-12-15/", "stats2026-12-15/Doubles/"},
     "stats2026-12-15/Doubles/" + kName},
};

// Serves the tests run once per layout and the plain ones alike. The plain ones have no parameter
// set and must not call GetParam.
class WriteMatchFile : public ::testing::TestWithParam<Layout> {
protected:
    // Writes the match below the fresh folder and returns the folders announced, below it.
    // The recorder's way: UTF-8 paths, and what is there already kept.
    std::vector<std::string> write(const std::string& typed, bool inFolders,
                                   MatchFileResult& result, bool asTheRecorder = false) {
        // Forward slashes on every system, so the paths reported can be compared as text.
        const std::string base = dir.path().generic_string() + "/";
        std::vector<std::string> made;
        result =
            writeMatchFile({.savePath = base + typed,
                            .inFolders = inFolders,
                            .endedAt = localMoment(2026, 12, 15, 20, 30, 0),
                            .gameMode = "Doubles",
                            .rows = rows,
                            .ownScore = 3,
                            .opponentScore = 1,
                            .pathText = asTheRecorder ? PathText::utf8 : PathText::systemCodePage,
                            .keepWhatIsThere = asTheRecorder},
                           [&](const std::string& folder) {
                               // rfind from position 0 matches only at the start, so it tests that
                               // the folder begins with the base before that part is cut off.
                               EXPECT_EQ(folder.rfind(base, 0), 0u) << folder;
                               made.push_back(folder.substr(base.size()));
                           });
        // Holds for a failed write as well: the result names the path that was tried.
        EXPECT_EQ(result.path.rfind(base, 0), 0u) << result.path;
        result.path.erase(0, base.size());
        return made;
    }

    TempDir dir;
    // Team 1 stands before team 0, so a writer that sorted the rows would be caught. The rating
    // 912.4567 has seven digits and comes out with six, as 912.457.
    std::vector<PlayerRecord> rows = {
        {{1, 210, 1, 0, 2, 4, 0, 0, 1, false, 987.25f}, "=Quill, \"Q\""},
        {{0, 452, 2, 1, 3, 5, 0, 1, 3, true, 912.4567f}, "Nova7"},
    };
};

TEST_P(WriteMatchFile, MakesAndAnnouncesEachMissingFolderOnceAndWritesTheRowsAsGiven) {
    const Layout& layout = GetParam();
    MatchFileResult result;
    EXPECT_EQ(write(layout.typed, layout.inFolders, result), layout.made);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.path, layout.file);
    EXPECT_EQ(lineEndsChecked(readFile(dir.path() / layout.file)),
              "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,"
              "Team Score,Win,MMR\n"
              "20261215T203000,Doubles,1,\"'=Quill, \"\"Q\"\"\",210,1,0,2,4,0,0,1,0,987.25\n"
              "20261215T203000,Doubles,0,Nova7,452,2,1,3,5,0,1,3,1,912.457\n");

    // Without Nova7 the second file is shorter. Finding the name afterwards would mean the old
    // file was kept, added to, or not cut to the new length.
    rows.pop_back();
    EXPECT_EQ(write(layout.typed, layout.inFolders, result), std::vector<std::string>{})
        << "every folder is there already";
    EXPECT_TRUE(result.written);
    EXPECT_EQ(lineEndsChecked(readFile(dir.path() / layout.file)).find("Nova7"), std::string::npos)
        << "the same name is replaced";
}

INSTANTIATE_TEST_SUITE_P(Layouts, WriteMatchFile, ::testing::ValuesIn(kLayouts),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WriteMatchFile, AFolderThatCannotBeMadeFailsWithThePathAndMakesNothing) {
    // A plain file where the save path needs a folder, so nothing can be made below it.
    writeFile(dir.path() / "taken", "not a folder\n");
    for (const bool inFolders : {false, true}) {
        MatchFileResult result;
        EXPECT_EQ(write("taken/stats/", inFolders, result), std::vector<std::string>{});
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.path,
                  inFolders ? "taken/stats/2026-12-15/Doubles/" + kName : "taken/stats/" + kName);
    }
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"taken"});
    EXPECT_EQ(readFile(dir.path() / "taken"), "not a folder\n");
}

// A file, a folder or a link at the name is left as it is, and so is what a link points to:
// the match takes the next free name.
TEST_F(WriteMatchFile, KeepingWhatIsThereTakesTheNextFreeName) {
    namespace fs = std::filesystem;
    // The name without its four characters ".csv", as the number goes before the ending.
    const std::string stem = kName.substr(0, kName.size() - 4);
    writeFile(dir.path() / kName, "a player's own file\n");
    fs::create_directory(dir.path() / (stem + "_2.csv"));
    // The plain name is a file and _2 a folder, so _3 is the first free one unless the links below
    // take it.
    std::string expected = stem + "_3.csv";
#if !defined(_WIN32)
    writeFile(dir.path() / "elsewhere", "kept\n");
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / (stem + "_3.csv"));
    // A link to nothing. A check that follows links would call this name free, and writing through
    // it would create the target, so the name has to count as taken.
    fs::create_symlink(dir.path() / "nothing yet", dir.path() / (stem + "_4.csv"));
    expected = stem + "_5.csv";
#endif
    MatchFileResult result;
    write("", false, result, true);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.path, expected);
    EXPECT_NE(readFile(dir.path() / expected).find("Nova7"), std::string::npos);
    EXPECT_EQ(readFile(dir.path() / kName), "a player's own file\n");
#if !defined(_WIN32)
    EXPECT_EQ(readFile(dir.path() / "elsewhere"), "kept\n");
    EXPECT_FALSE(fs::exists(dir.path() / "nothing yet"));
#endif

    // The file just written now holds its name too, so the number goes up by one: _3 to _4, or _5
    // to _6 where the links were made.
    write("", false, result, true);
    EXPECT_EQ(result.path, stem + (expected == stem + "_3.csv" ? "_4.csv" : "_6.csv"))
        << "a second match of the same second";
}

// On Windows a UTF-8 path reaches the system whole, though no code page holds its name.
TEST_F(WriteMatchFile, AUtf8SavePathNamesAnyFolder) {
    // The UTF-8 bytes of the same folder name that is spelled as u8 text below.
    const std::string folder = "J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC/";
    MatchFileResult result;
    EXPECT_EQ(write(folder + "stats/", true, result, true),
              (std::vector<std::string>{folder, folder + "stats/", folder + "stats/2026-12-15/",
                                        folder + "stats/2026-12-15/Doubles/"}));
    EXPECT_TRUE(result.written);
    // Built from u8 text, so the path is decoded as UTF-8 whatever the system's code page. Looking
    // the file up this way shows that the folder on disk has the intended name and not a misread
    // one.
    const auto written = dir.path() /
                         std::filesystem::path(std::u8string(
                             u8"J\u00fcrgen \u65e5\u672c/stats/2026-12-15/Doubles/")) /
                         kName;
    EXPECT_NE(readFile(written).find("Nova7"), std::string::npos);
}

} // namespace
} // namespace scorvane::test
