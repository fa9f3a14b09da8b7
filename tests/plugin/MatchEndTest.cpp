/*
 * Ends simulated matches against the loaded plugin and checks what each leaves behind: the CSV
 * file's name, its rows and the console line that reports the outcome. A test typically takes
 * alphaMatch(), changes the fields it is about and hands it to record(), which compares the save
 * folder before and after the event to find the new file. Refusals and failures go through
 * endMatch() directly, since no file is expected. A file name holds the stamp, game mode, result
 * word and scores, so equal matches ended within one second share a name; tests that repeat one
 * empty the folder first.
 */
#include "PluginFixture.h"

#include "Files.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

const std::string kWritten = "CSV file successfully written";

// Splits a file into its lines, checking that every line ends with the platform's line end.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    const std::string eol = kEol;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find(eol, start);
        // The ASSERT macros return without a value and so do not compile in a function that
        // returns one; ADD_FAILURE with a break does the same job here. The unfinished tail is
        // reported but not added to the lines.
        if (end == std::string::npos) {
            ADD_FAILURE() << "last line has no line end: " << bytes.substr(start);
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        // Steps over the whole line end, both characters where it is CR LF. With "\n", the bytes
        // "a\nb\n" give "a" at start 0 and "b" at start 2, and the loop ends at 4 with no empty
        // last line.
        start = end + eol.size();
    }
    return lines;
}

// Loads the plugin before each test with the fresh folder as its save path, so tests share no
// files, settings or console lines.
class MatchEnd : public PluginFixture {
protected:
    void SetUp() override { load(); }

    // Plays the match, expects exactly one new file and the success line, and returns the
    // file's name (relative to the save folder) and its lines.
    struct Written {
        std::string name;
        std::vector<std::string> lines;
    };
    Written record(sim::Match match) {
        const auto before = csvFiles();
        // One line exactly: a "directory created" line or a second message would fail here too.
        EXPECT_EQ(endMatch(std::move(match)), std::vector<std::string>{kWritten});
        auto files = csvFiles();
        std::vector<std::string> added;
        for (const auto& file : files) {
            // Only names that were not there before count as new. A match that overwrites an
            // earlier file therefore adds nothing and is reported below as zero new files.
            if (std::find(before.begin(), before.end(), file) == before.end()) {
                added.push_back(file);
            }
        }
        if (added.size() != 1) {
            ADD_FAILURE() << "expected one new file, found " << added.size();
            return {};
        }
        return {added[0], linesOf(readFile(dir.path() / added[0]))};
    }

    // The rows of a recorded match without the stamp column, for comparing content.
    static std::vector<std::string> rowsWithoutStamp(const Written& written) {
        std::vector<std::string> rows;
        for (std::size_t i = 1; i < written.lines.size(); ++i) {
            // Cuts after the first comma, which ends the stamp column. The stamp depends on the
            // clock, so leaving it out lets the rows be compared with fixed text.
            rows.push_back(written.lines[i].substr(written.lines[i].find(',') + 1));
        }
        return rows;
    }
};

TEST_F(MatchEnd, WritesTheMatchFileWithHeaderAndOneRowPerPlayer) {
    const auto before = std::time(nullptr);
    const auto written = record(alphaMatch());
    const auto after = std::time(nullptr);

    const auto stamp = stampOf(written.name);
    ASSERT_FALSE(stamp.empty()) << written.name;
    // The clock may move on during the match, so the stamp is held between two readings instead of
    // being compared with one. Stamps have a fixed width and run from year to second, so comparing
    // them as text compares them as times.
    EXPECT_GE(stamp, localStamp(before));
    EXPECT_LE(stamp, localStamp(after));
    EXPECT_EQ(written.name, stamp + "_Alpha_Ranked_WIN_3-1.csv");
    // The last three columns are the team's score, the win flag and the MMR. The MMR is expected
    // with six significant digits and no trailing zeros: 912.4567 becomes 912.457, while 987.25
    // stays as it is.
    EXPECT_EQ(written.lines, (std::vector<std::string>{
                                 kHeader,
                                 stamp + ",Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,3,1,912.457",
                                 stamp + ",Alpha_Ranked,1,Quill,210,1,0,2,4,0,0,1,0,987.25",
                             }));
}

// The local player's own score comes first in the name, and only a strictly higher one gives WIN.
// The winning team stays 0 throughout, yet team 2 with 5 against 1 is a WIN, so the word comes
// from the scores. Each suffix differs, so the files can pile up in one folder without sharing a
// name.
TEST_F(MatchEnd, ResultWordAndScoresFollowTheLocalPlayersTeam) {
    const struct {
        std::vector<std::int32_t> teams;
        std::uint8_t localTeam;
        const char* suffix;
    } cases[] = {
        {{2, 2}, 0, "_LOSS_2-2.csv"},   // a tie is no win
        {{3, 1}, 0, "_WIN_3-1.csv"},    // team 0 plays team 1
        {{3, 1}, 1, "_LOSS_1-3.csv"},   // team 1 plays team 0
        {{1, 4, 5}, 2, "_WIN_5-1.csv"}, // any other team is measured against team 0
        {{0, 0, 0}, 2, "_LOSS_0-0.csv"}, {{-1, -3}, 0, "_WIN_-1--3.csv"},
    };
    for (const auto& c : cases) {
        auto match = alphaMatch();
        match.teamScores = c.teams;
        match.players[0].team = c.localTeam;
        const auto written = record(match);
        // The stamp fills the first 15 characters, so the rest of the name starts at index 15.
        EXPECT_EQ(written.name.substr(15), "_Alpha_Ranked" + std::string(c.suffix));
    }
}

TEST_F(MatchEnd, GameModeIsTheTitleWithRankedForAnyNonZeroRankedValue) {
    const struct {
        std::uint32_t ranked;
        const char* mode;
    } cases[] = {{0, "Beta"}, {1, "Beta_Ranked"}, {0xFFFFFFFFu, "Beta_Ranked"}};
    for (const auto& c : cases) {
        // The last two cases give the same file name. Without emptying the folder, the third match
        // could overwrite the second's file and record() would find nothing new.
        clearSaveFolder();
        auto match = alphaMatch();
        match.playlist = sim::Playlist{"Beta", c.ranked};
        const auto written = record(match);
        EXPECT_EQ(written.name.substr(15), "_" + std::string(c.mode) + "_WIN_3-1.csv");
        ASSERT_EQ(written.lines.size(), 3u);
        // Index 15 is the comma after the stamp. Taking the mode's length plus two covers both
        // commas around it, so "Beta" cannot pass for "Beta_Ranked".
        EXPECT_EQ(written.lines[1].substr(15, std::string(c.mode).size() + 2),
                  "," + std::string(c.mode) + ",");
    }
}

TEST_F(MatchEnd, AnEmptyPlayerListGivesTheHeaderAlone) {
    auto match = alphaMatch();
    match.players.clear();
    // The local player is entry 0 of the list, which no longer exists once the list is empty.
    match.localPlayer.reset();
    const auto written = record(match);
    EXPECT_EQ(written.lines, std::vector<std::string>{kHeader});
}

// Ids sort as text, character by character: "10", "123", "18446744073709551615", "9". Id 123
// appears twice and the later entry takes the whole row, including its team, so the team score is
// 3 and the win flag 1 instead of team 1's values.
TEST_F(MatchEnd, RowsFollowTheIdsAsTextAndASharedIdKeepsTheLaterPlayer) {
    auto match = alphaMatch();
    match.players = {
        {9, "Nine", 0, 100, 0, 0, 0, 0, 0, 0, 1.0f},
        {123, "OneTwoThree", 1, 300, 0, 0, 0, 0, 0, 0, 4.0f},
        {10, "Ten", 0, 200, 0, 0, 0, 0, 0, 0, 2.0f},
        {123, "Replacement", 0, 400, 4, 0, 0, 0, 0, 1, 4.0f},
        {std::numeric_limits<std::uint64_t>::max(), "Max", 1, 5, 0, 0, 0, 0, 0, 0, 5.0f},
    };
    const auto written = record(match);
    EXPECT_EQ(rowsWithoutStamp(written), (std::vector<std::string>{
                                             "Alpha_Ranked,0,Ten,200,0,0,0,0,0,0,3,1,2",
                                             "Alpha_Ranked,0,Replacement,400,4,0,0,0,0,1,3,1,4",
                                             "Alpha_Ranked,1,Max,5,0,0,0,0,0,0,1,0,5",
                                             "Alpha_Ranked,0,Nine,100,0,0,0,0,0,0,3,1,1",
                                         }));
}

// Id 0 marks a player without an id and is exempt from the rule that a shared id keeps one row.
// These players come first, in list order, and even two with the same name keep separate rows. The
// others follow in text order, "1" before "7656...".
TEST_F(MatchEnd, PlayersWithoutAnIdKeepARowEachBeforeEveryOtherId) {
    auto match = alphaMatch();
    match.players = {
        {76561198000000005ULL, "Human", 0, 500, 0, 0, 0, 0, 0, 0, 1200.0f},
        {0, "Bot Sundown", 1, 90, 0, 0, 0, 0, 0, 0, 0.0f},
        {1, "One", 1, 10, 0, 0, 0, 0, 0, 0, 0.0f},
        {0, "Bot Sundown", 0, 80, 0, 0, 0, 0, 0, 0, 0.0f},
        {0, "Bot Khan", 1, 70, 0, 0, 0, 0, 0, 0, 0.0f},
    };
    const auto written = record(match);
    EXPECT_EQ(rowsWithoutStamp(written), (std::vector<std::string>{
                                             "Alpha_Ranked,1,Bot Sundown,90,0,0,0,0,0,0,1,0,0",
                                             "Alpha_Ranked,0,Bot Sundown,80,0,0,0,0,0,0,3,1,0",
                                             "Alpha_Ranked,1,Bot Khan,70,0,0,0,0,0,0,1,0,0",
                                             "Alpha_Ranked,1,One,10,0,0,0,0,0,0,1,0,0",
                                             "Alpha_Ranked,0,Human,500,0,0,0,0,0,0,3,1,1200",
                                         }));
}

TEST_F(MatchEnd, ThePlayerCountIsAskedAgainAfterEveryPlayer) {
    for (const bool grow : {false, true}) {
        clearSaveFolder();
        auto match = alphaMatch();
        match.players.push_back({76561198000000003ULL, "Late", 1, 1, 0, 0, 0, 0, 0, 0, 1.0f});
        int reads = 0;
        // Runs when the plugin asks for the player count and changes the list on the second
        // request, after one of the three players was read. A count taken once would miss the
        // joiner, or reach for two players who have left.
        match.onPlayerCount = [&reads, grow](std::vector<sim::Player>& players) {
            if (++reads == 2) {
                if (grow) {
                    players.push_back({5, "Joiner", 0, 7, 0, 0, 0, 0, 0, 0, 7.0f});
                } else {
                    players.resize(1); // two leave after the first player was read
                }
            }
        };
        const auto written = record(match);
        std::vector<std::string> names;
        for (std::size_t i = 1; i < written.lines.size(); ++i) {
            const auto& line = written.lines[i];
            // Index 16 is the start of the game mode. The inner search finds the comma after the
            // mode and the outer one the comma after the team, so start is the first character of
            // the name.
            const auto start = line.find(',', line.find(',', 16) + 1) + 1;
            names.push_back(line.substr(start, line.find(',', start) - start));
        }
        const std::vector<std::string> expected =
            grow ? std::vector<std::string>{"Joiner", "Nova7", "Quill", "Late"}
                 : std::vector<std::string>{"Nova7"};
        EXPECT_EQ(names, expected);
    }
}

TEST_F(MatchEnd, EveryHostHandleIsReleased) {
    // Taken after loading, so handles the plugin keeps for its lifetime are in the baseline. Both
    // the recorded match and the refused one must return to it.
    const long before = sim::Host::liveHandles();
    record(alphaMatch());
    endMatch(std::nullopt);
    EXPECT_EQ(sim::Host::liveHandles(), before);
}

TEST_F(MatchEnd, NoOnlineGameIsRefusedWithoutAFile) {
    EXPECT_EQ(endMatch(std::nullopt),
              std::vector<std::string>{"ServerWrapper is null. CSV cannot be recorded"});
    EXPECT_TRUE(csvFiles().empty());
}

TEST_F(MatchEnd, TheEventArgumentDoesNotMatter) {
    for (const std::string argument : {"", "anything", "\n,\""}) {
        clearSaveFolder();
        auto match = alphaMatch();
        match.teamScores = {4, 0};
        const auto lines = endMatch(match, argument);
        EXPECT_EQ(lines, std::vector<std::string>{kWritten}) << argument;
        EXPECT_EQ(csvFiles().size(), 1u);
    }
}

TEST_F(MatchEnd, AFileThatCannotBeOpenedIsReportedAndNotCalledWritten) {
    writeFile(dir.path() / "taken", ""); // a file where the save folder should be
    // Set after loading, so it is the match end that meets the blocked path, not the load.
    host.setSetting("scorvane_save_path", savePath() + "taken/");
    const auto lines = endMatch(alphaMatch());
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 looks for a match at the very start only, so this is a "starts with"
    // test. The rest of the line holds the stamp, which is not known beforehand.
    EXPECT_EQ(lines[0].rfind("CSV file could not be written: " + savePath() + "taken/", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("_Alpha_Ranked_WIN_3-1.csv"), std::string::npos) << lines[0];
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"taken"});
}

TEST_F(MatchEnd, UntrustedTextCannotBreakTheFileOrItsPath) {
    auto match = alphaMatch();
    match.playlist = sim::Playlist{"=Rumble: \"Hoops\"/Snow*", 0};
    match.players[0].name = "=HYPERLINK(\"x\")";
    match.players[1].name = "Smith, J";
    const auto written = record(match);
    // In the file name the colon, quotes, slash and star each become "_", while "=" and the space
    // stay.
    EXPECT_EQ(written.name.substr(15), "_=Rumble_ _Hoops__Snow__WIN_3-1.csv");
    ASSERT_EQ(written.lines.size(), 3u);
    const auto stamp = written.name.substr(0, 15);
    // In a cell, text that starts with "=" gets an apostrophe in front, so that a spreadsheet
    // shows it as text. Quotes inside are then doubled and the whole cell is quoted. "Smith, J"
    // needs only the outer quotes, for its comma.
    const std::string mode = "\"'=Rumble: \"\"Hoops\"\"/Snow*\"";
    EXPECT_EQ(written.lines[1],
              stamp + "," + mode + ",0,\"'=HYPERLINK(\"\"x\"\")\",452,2,1,3,5,1,1,3,1,912.457");
    EXPECT_EQ(written.lines[2], stamp + "," + mode + ",1,\"Smith, J\",210,1,0,2,4,0,0,1,0,987.25");
}

TEST_F(MatchEnd, NamesWithLineBreaksKeepTheirOwnRow) {
    auto match = alphaMatch();
    match.players[1].name = "two\nlines";
    const auto bytes = [&] {
        const auto written = record(match);
        return readFile(dir.path() / written.name);
    }();
    // Looks at the raw bytes because linesOf() would split this row in two. The break inside the
    // name comes out as the platform's line end, like the ones that end rows, and only the quotes
    // around the name keep the row together.
    EXPECT_NE(bytes.find(std::string(",\"two") + kEol + "lines\","), std::string::npos);
}

TEST_F(MatchEnd, HostAnswersThatCannotBeUsedDoNotStopTheRecord) {
    auto match = alphaMatch();
    match.localPlayer.reset(); // no local player info: team 0
    match.playlist.reset();    // no playlist: empty title, not ranked
    match.winningTeam.reset(); // no winner: nobody wins
    match.teamScores = {2};    // team 1 has no entry: score 0
    const auto written = record(match);
    // The two underscores in a row enclose the empty game mode.
    EXPECT_EQ(written.name.substr(15), "__WIN_2-0.csv");
    EXPECT_EQ(rowsWithoutStamp(written), (std::vector<std::string>{
                                             ",0,Nova7,452,2,1,3,5,1,1,2,0,912.457",
                                             ",1,Quill,210,1,0,2,4,0,0,0,0,987.25",
                                         }));

    auto noTeams = alphaMatch();
    noTeams.teamScores.clear();
    noTeams.winningTeam = 7; // a winner the team list does not hold
    noTeams.players[1].team = 7;
    const auto second = record(noTeams);
    // With no scores both sides count as 0, and a tie is a LOSS. The win flag needs no score:
    // player 1 is on team 7, the named winner, and gets 1 beside a team score of 0.
    EXPECT_EQ(second.name.substr(15), "_Alpha_Ranked_LOSS_0-0.csv");
    EXPECT_EQ(rowsWithoutStamp(second), (std::vector<std::string>{
                                            "Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,0,0,912.457",
                                            "Alpha_Ranked,7,Quill,210,1,0,2,4,0,0,0,1,987.25",
                                        }));
}

// The file name and the win column have different sources. The name says WIN because the local
// team leads 3-1, while the local player's own row has win 0 because the host names team 1.
TEST_F(MatchEnd, WinComesFromTheHostsWinnerNotTheScores) {
    auto match = alphaMatch();
    match.winningTeam = 1; // the host names team 1 although team 0 scored more
    const auto written = record(match);
    EXPECT_EQ(written.name.substr(15), "_Alpha_Ranked_WIN_3-1.csv");
    EXPECT_EQ(rowsWithoutStamp(written), (std::vector<std::string>{
                                             "Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,3,0,912.457",
                                             "Alpha_Ranked,1,Quill,210,1,0,2,4,0,0,1,1,987.25",
                                         }));
}

} // namespace
} // namespace scorvane::test
