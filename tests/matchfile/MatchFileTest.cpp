/*
 * Feeds whole files as byte strings to the parser and checks the fields, names and reasons it
 * gives back. A parse returns nothing on success or the reason for refusing the file; the time,
 * mode and players are then read from the parser itself. Whether a file reads finished is a second
 * question, asked after a parse that succeeded. Several tests keep one parser across many files,
 * so each parse must start afresh whatever the last one left behind.
 */
#include "matchfile/MatchFile.h"

#include "MatchFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace scorvane::test {
namespace {

// Fourteen columns, the count the row errors below quote as expected. It counts as row 1, so the
// first player is in row 2.
const std::string kHeader =
    "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,Team Score,Win,"
    "MMR\n";

TEST(MatchFile, ReadsTheExampleFileFieldByField) {
    const std::string bytes = kHeader +
                              "20261215T203000,Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,3,1,912.457\n"
                              "20261215T203000,Alpha_Ranked,1,Quill,210,1,0,2,4,0,0,1,0,1e+06\n";
    MatchFileParser parser;
    ASSERT_EQ(parser.parse(bytes), std::nullopt);
    // The time is the stamp's digits as one number with the T dropped: 20261215T203000 becomes
    // 20261215203000.
    EXPECT_EQ(parser.time(), 20261215203000u);
    EXPECT_EQ(parser.mode(), "Alpha_Ranked");
    ASSERT_EQ(parser.players().size(), 2u);

    const auto& nova = parser.players()[0];
    EXPECT_EQ(parser.name(nova), "Nova7");
    const auto& s = nova.stats;
    // Compared as one list, so a failure shows all the whole-number fields at once and a swapped
    // pair is easy to see.
    EXPECT_EQ((std::vector<int>{s.team, s.score, s.goals, s.assists, s.saves, s.shots, s.damage,
                                s.mvp, s.teamScore}),
              (std::vector<int>{0, 452, 2, 1, 3, 5, 1, 1, 3}));
    EXPECT_TRUE(s.win);
    EXPECT_DOUBLE_EQ(s.mmr, 912.457);

    const auto& quill = parser.players()[1];
    EXPECT_EQ(parser.name(quill), "Quill");
    EXPECT_EQ(quill.stats.team, 1);
    EXPECT_FALSE(quill.stats.win);
    EXPECT_DOUBLE_EQ(quill.stats.mmr, 1e6);
}

// Every name goes through the plug-in's own writer and must come back as the player typed it.
TEST(MatchFile, ReadsNamesBackAsTyped) {
    struct Case {
        std::string name;
        // Left empty where both line ends give the name back as typed, which is why the choice
        // below tests for empty before using it.
        std::string readOnWindows; // what a Windows file gives back, where that differs
    };
    const Case cases[] = {
        {"Nova7", ""},
        {"Smith, J", ""},
        {"The \"Wall\"", ""},
        {"\"", ""},
        {",,", ""},
        {"two\nlines", "two\r\nlines"}, // a Windows text stream wrote CR LF inside the quotes
        {"cr\rhere", ""},
        {"-Zen", ""},
        {"=HYPERLINK(\"x\")", ""},
        {"+1", ""},
        {"@home", ""},
        {"\tTab", ""},
        {"\nLF", "\r\nLF"},
        {" spaced ", ""}, // kept, not trimmed
        {"trailing\t", ""},
        {"'quoted'", ""}, // an apostrophe the player typed stays
        {"'", ""},
        {"", ""},
        {"caf\xc3\xa9 \xff\xfe", ""},
    };
    // Shared by every case and both line ends, so a quote or line break in one name must not
    // colour the next file.
    MatchFileParser parser;
    for (const bool crlf : {false, true}) {
        for (const auto& c : cases) {
            MatchRows match;
            match.crlf = crlf;
            match.mode = c.name; // the game mode is a text cell too
            // The second player proves that the awkward name ended where it should: a quote read
            // wrongly would swallow this row or shift its cells.
            match.players = {player(c.name, 0, 912.457f), player("Quill", 1)};
            // With CR LF, a line feed inside a name gains a carriage return: "two\nlines" reads
            // back as "two\r\nlines". A lone CR, as in "cr\rhere", stays as it is.
            const auto expected = crlf && !c.readOnWindows.empty() ? c.readOnWindows : c.name;
            const auto bytes = matchFileBytes(match);
            ASSERT_EQ(parser.parse(bytes), std::nullopt) << bytes;
            ASSERT_EQ(parser.players().size(), 2u) << bytes;
            EXPECT_EQ(parser.name(parser.players()[0]), expected) << bytes;
            EXPECT_EQ(parser.mode(), expected) << bytes;
            EXPECT_EQ(parser.name(parser.players()[1]), "Quill") << bytes;
            // The rating is the last cell of the last row, so it also shows that no column
            // slipped.
            EXPECT_DOUBLE_EQ(parser.players()[1].stats.mmr, 900.0) << bytes;
        }
    }
}

TEST(MatchFile, TellsWhyAFileIsNotAMatchFile) {
    const std::string nova = "20261215T203000,Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,3,1,912.457\n";
    struct Case {
        std::string bytes;
        // Part of the reason expected, or empty for a file that must be accepted.
        std::string reason;
    };
    // Row numbers count blank lines too. In the case that starts with a blank line, the header is
    // row 2, the first player row 4, and the cut row 6; its twenty characters are the timestamp, a
    // comma and "Alph", hence 2 fields. Among the timestamps, 30 February and minute 60 are
    // refused, while second 60 is accepted. A byte order mark is skipped at the very start of the
    // file but counts as part of the cell anywhere else.
    const Case cases[] = {
        {"", "empty file"},
        {"\n\r\n", "empty file"},
        {"Date,Mode,Player,Result\n2026-12-15,Alpha,Nova7,W\n", "not a match file"},
        {"\xEF\xBB\xBF" + kHeader + nova, ""}, // saved again by a spreadsheet as CSV UTF-8
        {kHeader + "\xEF\xBB\xBF" + nova, "Timestamp \"\xEF\xBB\xBF"
                                          "20261215T203000\""},
        {"Timestamp,Game mode,Team,Player\n", "not a match file"},
        {"timestamp" + kHeader.substr(9) + nova, "not a match file"},
        {kHeader + "20261215T203000,Alpha_Ranked,0,\"Nova7,452,2,1,3,5,1,1,3,1,912.457\n",
         "broken quoting in row 2: a quoted cell never ends"},
        {kHeader + "20261215T203000,Alpha_Ranked,0,No\"va7,452,2,1,3,5,1,1,3,1,912.457\n",
         "broken quoting in row 2"},
        {kHeader + nova + "20261215T203000,Alpha_Ranked,1,\"Quill\"x,1,1,1,1,1,1,0,1,0,900\n",
         "broken quoting in row 3"},
        {kHeader + "20261215T203000,Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,3,1\n",
         "row 2 has 13 fields, expected 14"},
        {kHeader + nova + "20261215T203000,Alpha_Ranked,1,Quill,1,1,1,1,1,1,0,1,0,900,extra\n",
         "row 3 has 15 fields, expected 14"},
        {kHeader + nova + "\n", ""}, // a blank line is no row
        {"\r\n" + kHeader + "\n" + nova + "\n" + nova.substr(0, 20),
         "row 6 has 2 fields, expected 14"},
        {kHeader + "20261215T203000,Alpha_Ranked,0,Nova7,4x,2,1,3,5,1,1,3,1,912\n",
         "row 2: Score \"4x\" is not a whole number"},
        {kHeader + "20261215T203000,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,99999999999,1,912\n",
         "row 2: Team Score \"99999999999\" is not a whole number"},
        {kHeader + "20261215T203000,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,3,yes,912\n",
         "row 2: Win \"yes\" is not 0 or 1"},
        // The plug-in's own spellings of a rating that is not a number.
        {kHeader + nova + "20261215T203000,Alpha_Ranked,1,Quill,1,1,1,1,1,1,0,1,0,nan\n" +
             "20261215T203000,Alpha_Ranked,1,Ava,1,1,1,1,1,1,0,1,0,-nan\n" +
             "20261215T203000,Alpha_Ranked,1,Zen,1,1,1,1,1,1,0,1,0,inf\n" +
             "20261215T203000,Alpha_Ranked,1,Bo,1,1,1,1,1,1,0,1,0,-inf\n",
         ""},
        {kHeader + "20261215T203000,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,3,1,nan!\n",
         "row 2: MMR \"nan!\" is not a number"},
        {kHeader + "20261215T203000,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,3,1,\n",
         "row 2: MMR \"\" is not a number"},
        {kHeader + "2026-12-15 20:30,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,3,1,912\n",
         "row 2: Timestamp \"2026-12-15 20:30\" is not YYYYMMDDThhmmss"},
        {kHeader + "20260230T203000,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,3,1,912\n",
         "is not YYYYMMDDThhmmss"},
        {kHeader + "20261215T246000,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,3,1,912\n",
         "is not YYYYMMDDThhmmss"},
        {kHeader + "00010101T100000,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,3,1,912\n",
         "row 2: Timestamp \"00010101T100000\" is not YYYYMMDDThhmmss of a year from 1970 to "
         "9999"},
        {kHeader + "09991231T235959,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,3,1,912\n",
         "of a year from 1970 to 9999"},
        {kHeader + "19691231T235959,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,3,1,912\n",
         "of a year from 1970 to 9999"},
        {kHeader + "19700101T000000,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,3,1,912\n", ""},
        {kHeader + "99991231T235960,Alpha_Ranked,0,Nova7,1,2,1,3,5,1,1,3,1,912\n", ""},
        {kHeader + nova + "20261215T203001,Alpha_Ranked,1,Quill,1,1,1,1,1,1,0,1,0,900\n",
         "row 3: Timestamp \"20261215T203001\" differs from row 2"},
        {kHeader + nova + "20261215T203000,Beta,1,Quill,1,1,1,1,1,1,0,1,0,900\n",
         "row 3: Game mode \"Beta\" differs from row 2"},
    };
    // A valid file whose time and mode differ from those of the cases, so results left over from a
    // refused file would show.
    const auto good = matchFileBytes(duel("20261216T100000", "Beta", true, 950.0f));
    MatchFileParser parser;
    for (const auto& c : cases) {
        const auto reason = parser.parse(c.bytes);
        if (c.reason.empty()) {
            EXPECT_EQ(reason, std::nullopt) << c.bytes;
        } else {
            ASSERT_TRUE(reason.has_value()) << c.bytes;
            // Searched for, not compared whole, so a case may give just the telling part of a long
            // reason.
            EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason << "\n" << c.bytes;
        }
        // A file given up on halfway must not leave the parser mid-cell for the next one.
        ASSERT_EQ(parser.parse(good), std::nullopt) << "after " << c.bytes;
        // Exactly two players: rows of the file before must be gone, including those read before
        // it was refused.
        ASSERT_EQ(parser.players().size(), 2u);
        EXPECT_EQ(parser.name(parser.players()[0]), "Nova7");
        EXPECT_EQ(parser.time(), 20261216100000u);
    }
}

// The one judgement of a finished file, whichever line ends its writer uses.
TEST(MatchFile, TellsWhetherAFileReadsFinished) {
    const std::string nova = "20261215T203000,Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,3,1,912.457\n";
    const auto withEnds = [](std::string bytes, const std::string& end) {
        // The search goes on behind the end just put in. CR LF holds a line feed itself, so
        // searching from the same place would find it again and never stop.
        for (auto at = bytes.find('\n'); at != std::string::npos;
             at = bytes.find('\n', at + end.size())) {
            bytes.replace(at, 1, end);
        }
        return bytes;
    };
    const char* const kNoLineEnd = "the last line has no line end";
    const char* const kHeaderAlone = "only the header, no player rows";
    // The cuts count from the bytes with plain line feeds. With CR LF the two lines are two bytes
    // longer, so keeping the header's and the row's plain size drops exactly the last CR LF, and
    // keeping one byte more leaves its CR. With CR alone the size is unchanged, so one byte less
    // drops the last line end. A header cut short of its line end is still reported as a header
    // alone, since that reason goes before the missing line end.
    const struct {
        std::string bytes;
        const char* missing; // nothing when finished
    } kCases[] = {
        {kHeader + nova, nullptr},
        {withEnds(kHeader + nova, "\r\n"), nullptr},
        {withEnds(kHeader + nova, "\r"), nullptr},
        {kHeader + nova + "\n", nullptr}, // a blank line after the last row
        {kHeader + nova.substr(0, nova.size() - 1), kNoLineEnd},
        {withEnds(kHeader + nova, "\r\n").substr(0, kHeader.size() + nova.size()), kNoLineEnd},
        // Cut between CR and LF: the CR ends the row, and the LF to come is a blank line.
        {withEnds(kHeader + nova, "\r\n").substr(0, kHeader.size() + nova.size() + 1), nullptr},
        {withEnds(kHeader + nova, "\r").substr(0, kHeader.size() + nova.size() - 1), kNoLineEnd},
        {kHeader, kHeaderAlone},
        {withEnds(kHeader, "\r"), kHeaderAlone},
        {kHeader.substr(0, kHeader.size() - 1), kHeaderAlone},
    };
    MatchFileParser parser;
    for (const auto& c : kCases) {
        // Prints the bytes with their escapes, so a failure shows which line ends the case had.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // An unfinished file still parses without an error: a missing last line end or missing
        // players is no reason to refuse it, and only unfinished tells.
        ASSERT_EQ(parser.parse(c.bytes), std::nullopt);
        EXPECT_EQ(parser.unfinished(),
                  c.missing ? std::optional<std::string>(c.missing) : std::nullopt);
    }
}

TEST(MatchFile, ReadsAFileLargerThanOneSlice) {
    MatchRows match;
    for (int i = 0; i < 3000; ++i) {
        // Quotes and a comma force quoting, and the tail of 0 to 49 letters changes the row
        // length, so the row ends and doubled quotes fall at shifting places in the bytes.
        match.players.push_back(player("Player \"" + std::to_string(i) + "\", the " +
                                           std::string(static_cast<std::size_t>(i % 50), 'x'),
                                       i % 2));
    }
    MatchFileParser parser;
    const auto bytes = matchFileBytes(match);
    // Guards the test itself: should the rows ever get shorter, the file could fit in one slice
    // and prove nothing.
    ASSERT_GT(bytes.size(), 200u * 1024);
    ASSERT_EQ(parser.parse(bytes), std::nullopt);
    ASSERT_EQ(parser.players().size(), 3000u);
    // The last row, since a slip at any earlier boundary would shift or lose it. 2999 % 50 is 49,
    // the longest tail.
    EXPECT_EQ(parser.name(parser.players()[2999]), "Player \"2999\", the " + std::string(49, 'x'));
}

} // namespace
} // namespace scorvane::test
