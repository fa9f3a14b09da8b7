/*
 * Writes made-up match files into temporary folders, builds a season report from them and compares
 * its figures with expected ones. Many tests hold a table of cases: a loop writes the matches of
 * one case, reportOf() reads the folder back, and totals, modes, days, clock slots or records are
 * checked. The checkpoint test fills a Season in memory instead, and the figure test checks number
 * formatting alone. Matches are told apart by contents and ordered by stamp, so several tests
 * choose file names that run against time order.
 */
#include "season/Report.h"
#include "matchfile/FolderWalk.h"

#include "Files.h"
#include "MatchFiles.h"
#include "SeasonReports.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace scorvane::test {
namespace {

using report::ReportOptions;

// Turns a YYYY-MM-DD date into options that count from that day on, the day itself included. A
// date that does not parse is reported with EXPECT, since ASSERT cannot be used in a function that
// returns a value; the options then go on without a window.
ReportOptions since(const std::string& date) {
    ReportOptions options;
    options.since = report::parseDate(date);
    EXPECT_TRUE(options.since.has_value()) << date;
    return options;
}

// YYYYMMDDThhmmss, some minutes after 2026-12-15 22:00.
std::string minutesLater(int minutes) {
    using namespace std::chrono;
    // Arithmetic on a time point carries over midnight by itself: 180 minutes give 01:00 on the
    // 16th, so 20261216T010000. Flooring to days yields the date and the remainder yields the
    // clock, whose seconds stay 00 because the sum counts whole minutes.
    const auto at = sys_days{2026y / December / 15} + hours{22} + std::chrono::minutes{minutes};
    const year_month_day day{floor<days>(at)};
    const hh_mm_ss clock{at - floor<days>(at)};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02d", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

TEST(ReportLayouts, FlatDatedMixedAndCopiedFoldersGiveTheSameReport) {
    // Four different matches on two days and in three modes; the loop below lays out these same
    // four in several ways and expects the same figures from each layout.
    const std::vector<MatchRows> matches = {
        duel("20261215T203000", "Alpha_Ranked", true, 900.0f),
        duel("20261215T210000", "Beta", false, 500.0f),
        duel("20261216T093000", "Alpha_Ranked", true, 912.5f),
        duel("20261216T100000", "Rumble: <Beta>", true, 510.0f), // a mode with forbidden bytes
    };
    // A match is known by its contents: a copy under another name, in another folder or with
    // Windows line ends counts once, and is counted as a copy.
    const auto copyAll = [&](const std::filesystem::path& folder) {
        for (std::size_t i = 0; i < matches.size(); ++i) {
            auto copy = matches[i];
            // Copies 1 and 3 get CRLF, copy 2 a lone CR and copy 0 keeps its line ends, so a match
            // has to be recognised however its lines end.
            copy.crlf = i % 2;
            auto bytes = matchFileBytes(copy);
            if (i == 2) { // lines ending in a lone CR
                std::replace(bytes.begin(), bytes.end(), '\n', '\r');
            }
            writeFile(folder / ("backup/" + std::to_string(i) + ".csv"), bytes);
        }
    };
    const struct {
        const char* layout;
        // Files beyond the first of each match: the last two layouts write the four matches twice,
        // so 4.
        std::size_t copies;
    } kLayouts[] = {
        {"flat", 0}, {"dated", 0}, {"mixed", 0}, {"flat and copied", 4}, {"dated and flat", 4}};
    for (const auto& [layout, copies] : kLayouts) {
        SCOPED_TRACE(layout);
        const std::string name = layout;
        TempDir folder;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            // Mixed puts matches 1 and 3 in dated folders and 0 and 2 at the top. Dated and flat
            // takes the flat branch here and gets its dated second file just below.
            writeMatch(folder.path(), matches[i], name == "dated" || (name == "mixed" && i % 2));
            if (name == "dated and flat") {
                writeMatch(folder.path(), matches[i], true);
            }
        }
        if (name == "flat and copied") {
            std::filesystem::create_directories(folder / "backup");
            copyAll(folder.path());
        }
        // What else lives in a save folder is left alone.
        writeFile(folder / "scorvane.log", "not a match\n");
        // A directory whose name ends like a match file, inside a dated folder, must not be taken
        // for one.
        std::filesystem::create_directories(folder / "2026-12-15/old.csv");

        // The walk finds copies as files of their own, 4 + 4 = 8 in the copied layouts; the report
        // below, which goes by contents, splits them into 4 files and 4 copies.
        EXPECT_EQ(findMatchFiles(folder.path()).matchFiles.size(), matches.size() + copies);
        const auto report = reportOf(folder.path());
        EXPECT_EQ(report.files, matches.size());
        EXPECT_EQ(report.copies, copies);
        EXPECT_EQ(report.skipped, 0u);
        EXPECT_EQ(report.player, "Nova7");
        // The reason given for the player counts distinct matches, 4 of 4, even where eight files
        // lie in the folder.
        EXPECT_NE(report.why.find(std::to_string(matches.size()) + " of " +
                                  std::to_string(matches.size())),
                  std::string::npos)
            << report.why;
        ASSERT_EQ(report.modes.size(), 3u);
        EXPECT_EQ(report.modes[0].mode, "Alpha_Ranked");
        EXPECT_EQ(report.modes[0].matches, 2);
        EXPECT_EQ(report.modes[1].mode, "Beta");
        EXPECT_EQ(report.modes[2].mode, "Rumble: <Beta>"); // from the contents, not the name
        ASSERT_EQ(report.days.size(), 2u);
    }
}

// Both files carry the same stamp, so the stamp alone must not make them one match: one changed
// cell, an added row or another row order is enough for two.
TEST(ReportLayouts, FilesOfOneSecondDifferingInAnyCellAreTwoMatches) {
    const auto first = duel("20261215T203000", "Alpha_Ranked", true, 900.0f);
    const struct {
        const char* what;
        void (*change)(MatchRows&);
    } kChanges[] = {
        {"a rating", [](MatchRows& m) { m.players[0].mmr = 901.0f; }},
        {"a name", [](MatchRows& m) { m.players[1].name = "Quill"; }},
        {"a team", [](MatchRows& m) { m.players[1].team = 2; }},
        {"the result", [](MatchRows& m) { m.winningTeam = 1; }},
        {"the game mode", [](MatchRows& m) { m.mode = "Alpha"; }},
        {"a row more", [](MatchRows& m) { m.players.push_back(player("Zed", 1)); }},
        {"the rows' order", [](MatchRows& m) { std::swap(m.players[0], m.players[1]); }},
    };
    for (const auto& [what, change] : kChanges) {
        SCOPED_TRACE(what);
        TempDir folder;
        auto second = first;
        change(second);
        writeFile(folder / "a.csv", matchFileBytes(first));
        writeFile(folder / "b.csv", matchFileBytes(second));
        const auto report = reportOf(folder.path());
        EXPECT_EQ(report.files, 2u);
        EXPECT_EQ(report.copies, 0u);
    }
}

// Without a given name the player is the one found in the most files, a tie going to the lowest in
// byte order; with one, that name stands even if no file has it.
TEST(ReportPlayer, TheGivenNameOrTheOneInTheMostFiles) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> files; // the names in each file
        std::optional<std::string> given;
        std::string player;
        std::string why;
        // Matches counted for the player over all modes, which can be fewer than the files.
        int matches;
    };
    // Comma and quotes force CSV quoting, so the name comes back right only if that is undone on
    // reading.
    const std::string smith = "Smith, \"J\"";
    // Bot has four rows but is in two files, while Nova7 has three rows in three files, so Nova7
    // is chosen. Bravo comes before alpha because capital letters have lower byte values.
    const Case cases[] = {
        {"the local player is in every file",
         {{"Quill", "Nova7"}, {"Nova7", "Zed"}, {"Ava", "Nova7", "Quill"}},
         {},
         "Nova7",
         "the name in the most match files: 3 of 3",
         3},
        {"a tie goes to the first name in byte order",
         {{"Bravo", "alpha"}, {"alpha", "Bravo"}},
         {},
         "Bravo",
         "2 of 2; tied with 1 other name, first in name order",
         2},
        {"files are counted, not rows",
         {{"Bot", "Bot", "Nova7"}, {"Bot", "Bot", "Nova7"}, {"Nova7", "Quill"}},
         {},
         "Nova7",
         "3 of 3",
         3},
        {"a formula-looking name is read back without its guard",
         {{"-Zen", "Quill"}, {"Ava", "-Zen"}},
         {},
         "-Zen",
         "2 of 2",
         2},
        {"a name with commas and quotes",
         {{smith, "Quill"}, {"Ava", smith}},
         {},
         smith,
         "2 of 2",
         2},
        {"a given name wins over a more frequent one",
         {{"Nova7", "Quill"}, {"Nova7", "Ava"}, {"Nova7", "Quill"}},
         "Quill",
         "Quill",
         "given with --player",
         2},
        {"a given name is compared as read back",
         {{"-Zen", "Quill"}, {"-Zen", "Ava"}},
         "-Zen",
         "-Zen",
         "given with --player",
         2},
        {"a given name in no file",
         {{"Nova7", "Quill"}, {"Nova7", "Ava"}},
         "Ghost",
         "Ghost",
         "given with --player",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            MatchRows match;
            // Ten minutes apart, so that files with the same names in them are still different
            // matches.
            match.time = minutesLater(static_cast<int>(i) * 10);
            for (const auto& name : c.files[i]) {
                // The size is read before the row is added, so the teams run 0, 1, 0 down the
                // file.
                match.players.push_back(
                    player(name, static_cast<std::int32_t>(match.players.size() % 2)));
            }
            writeMatch(folder.path(), match);
        }
        ReportOptions options;
        options.player = c.given;
        const auto report = reportOf(folder.path(), options);
        EXPECT_EQ(report.player, c.player);
        EXPECT_NE(report.why.find(c.why), std::string::npos) << report.why;
        EXPECT_EQ(report.files, c.files.size()) << "files without the player count too";
        int matches = 0;
        // For the name in no file the modes add up to 0 matches, although both files are counted
        // above.
        for (const auto& mode : report.modes) {
            matches += mode.matches;
        }
        EXPECT_EQ(matches, c.matches);
    }
}

// A match without a winner ('-': every row Win 0) is neither won nor lost and leaves a streak
// as it was.
TEST(ReportStreaks, CountedInTimeOrderNotFileOrder) {
    struct Case {
        std::string results; // W, L or - per match, in time order
        int longest;
        // Above zero it is a run of wins up to the last decided match, below zero a run of losses:
        // LLWL ends at -1, WWWLL at -2.
        int current;
    };
    // WW-L-W shows the rule for undecided matches: the first dash leaves the run at 2, the L turns
    // it to -1, the second dash keeps that, and the last W starts again at 1, with 2 as the
    // longest.
    const Case cases[] = {
        {"W", 1, 1},        {"L", 0, -1},     {"WWW", 3, 3},    {"LLWL", 1, -1},
        {"WWLWWWL", 3, -1}, {"LWWLWW", 2, 2}, {"WWWLL", 3, -2}, {"LLLWWWWLW", 4, 1},
        {"-", 0, 0},        {"W-W", 2, 2},    {"L-L", 0, -2},   {"WW-L-W", 2, 1},
        {"--WWW-", 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.results);
        TempDir folder;
        const int n = static_cast<int>(c.results.size());
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            // Ninety minutes apart, so the run crosses midnight; named so that the folder
            // lists them newest first.
            auto match = duel(minutesLater(static_cast<int>(i) * 90), "Alpha_Ranked",
                              c.results[i] == 'W', 900.0f + 12.5f * static_cast<float>(i));
            // The match was built as not won, since the character is not W; a winning team of -1
            // is neither side, which makes it undecided.
            if (c.results[i] == '-') {
                match.winningTeam = -1;
            }
            // The first match becomes match-99 and the next match-98, so a report that relied on
            // name order would count the runs backwards.
            writeFile(folder / ("match-" + std::to_string(99 - i) + ".csv"), matchFileBytes(match));
        }
        const auto report = reportOf(folder.path());
        ASSERT_EQ(report.modes.size(), 1u);
        const auto& mode = report.modes[0];
        const int wins = static_cast<int>(std::count(c.results.begin(), c.results.end(), 'W'));
        const int none = static_cast<int>(std::count(c.results.begin(), c.results.end(), '-'));
        EXPECT_EQ(mode.matches, n);
        EXPECT_EQ(mode.wins, wins);
        EXPECT_EQ(mode.losses, n - wins - none);
        EXPECT_EQ(mode.noResult, none);
        EXPECT_EQ(report.total.noResult, none);
        EXPECT_EQ(report.total.wins + report.total.losses + report.total.noResult, n);
        // Of the matches won or lost.
        EXPECT_DOUBLE_EQ(mode.winRate, n > none ? static_cast<double>(wins) / (n - none) : 0.0);
        // There is one mode, so the total's rate must be the same: 3 / (6 - 2) = 0.75 for WW-L-W,
        // and 0 where no match was decided.
        EXPECT_DOUBLE_EQ(report.total.winRate, mode.winRate);
        EXPECT_EQ(mode.longestWinStreak, c.longest);
        EXPECT_EQ(report.records.winStreak, c.longest);
        EXPECT_EQ(mode.currentStreak, c.current);
        int dayMatches = 0, dayNone = 0;
        // From the third match on the stamps fall after midnight, so longer cases spread over two
        // days and the day sums must still add up to n.
        for (const auto& day : report.days) {
            dayMatches += day.matches;
            dayNone += day.noResult;
        }
        EXPECT_EQ(dayMatches, n);
        EXPECT_EQ(dayNone, none);
        // Steps of 12.5 have exact binary values, so plain equality will do; nine matches run from
        // 900 to 1000, a change of 100.
        EXPECT_EQ(mode.mmrFirst, 900.0);
        EXPECT_EQ(mode.mmrLast, 900.0 + 12.5 * (n - 1));
        EXPECT_EQ(mode.mmrChange, 12.5 * (n - 1));
        ASSERT_EQ(mode.points.size(), static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            // An undecided match has win false as well, so decided is what tells it from a loss.
            EXPECT_EQ(mode.points[i].win, c.results[i] == 'W');
            EXPECT_EQ(mode.points[i].decided, c.results[i] != '-');
            EXPECT_EQ(report.matches[i].decided, c.results[i] != '-');
        }
    }
}

// Four matches over three days and two modes, and the window --since cuts from them.
TEST(ReportDays, RatingChangeAndDaysFromTheSinceDateOn) {
    TempDir folder;
    // The first two matches lie forty minutes apart on either side of midnight and so belong to
    // different days.
    writeMatch(folder.path(), duel("20261215T233000", "Alpha_Ranked", true, 900.0f), true);
    writeMatch(folder.path(), duel("20261216T001000", "Alpha_Ranked", false, 890.5f), true);
    writeMatch(folder.path(), duel("20261216T090000", "Beta", true, 500.0f));
    // 912.457 has no exact float value; the report is still expected to give the three decimals as
    // written, not the float widened to double.
    writeMatch(folder.path(), duel("20261217T180000", "Alpha_Ranked", true, 912.457f));

    struct Day {
        std::string date;
        int matches, wins, losses;
    };
    struct Case {
        std::string since;
        int alphaMatches;
        double first, last, change;
        int current;
        std::vector<Day> days;
    };
    // From 2026-12-16 on, the win at 23:30 the night before drops out, so the first rating is
    // 890.5 and the change 912.457 - 890.5 = 21.957. From the 17th on one match is left, so first
    // and last rating are the same and the change is 0.
    const Case cases[] = {
        {"",
         3,
         900.0,
         912.457,
         12.457,
         1,
         {{"2026-12-15", 1, 1, 0}, {"2026-12-16", 2, 1, 1}, {"2026-12-17", 1, 1, 0}}},
        {"2026-12-15",
         3,
         900.0,
         912.457,
         12.457,
         1,
         {{"2026-12-15", 1, 1, 0}, {"2026-12-16", 2, 1, 1}, {"2026-12-17", 1, 1, 0}}},
        {"2026-12-16",
         2,
         890.5,
         912.457,
         21.957,
         1,
         {{"2026-12-16", 2, 1, 1}, {"2026-12-17", 1, 1, 0}}},
        {"2026-12-17", 1, 912.457, 912.457, 0.0, 1, {{"2026-12-17", 1, 1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since);
        const auto report =
            reportOf(folder.path(), c.since.empty() ? ReportOptions{} : since(c.since));
        // The date narrows the figures but not this count: the four files stay counted in every
        // case.
        EXPECT_EQ(report.files, 4u);
        ASSERT_FALSE(report.modes.empty());
        const auto& alpha = report.modes[0];
        EXPECT_EQ(alpha.mode, "Alpha_Ranked");
        EXPECT_EQ(alpha.matches, c.alphaMatches);
        EXPECT_EQ(alpha.mmrFirst, c.first);
        EXPECT_EQ(alpha.mmrLast, c.last);
        // Compared exactly, so the difference has to be brought back to the decimals of the
        // ratings; subtracting doubles can leave a tail in the last digits.
        EXPECT_EQ(alpha.mmrChange, c.change) << "no float noise in the difference";
        EXPECT_EQ(alpha.currentStreak, c.current);
        ASSERT_EQ(report.days.size(), c.days.size());
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            const auto& day = report.days[i];
            EXPECT_EQ(report::formatDate(day.date), c.days[i].date);
            EXPECT_EQ(day.matches, c.days[i].matches) << c.days[i].date;
            EXPECT_EQ(day.wins, c.days[i].wins) << c.days[i].date;
            EXPECT_EQ(day.losses, c.days[i].losses) << c.days[i].date;
        }
    }

    // A window that begins after the last match leaves nothing to sum up, yet the player is still
    // named and the files are still counted.
    const auto after = reportOf(folder.path(), since("2026-12-18"));
    EXPECT_EQ(after.player, "Nova7");
    EXPECT_EQ(after.files, 4u);
    EXPECT_TRUE(after.modes.empty());
    EXPECT_TRUE(after.days.empty());
}

TEST(ReportDays, SinceChoosesAmongTheFilesItKeeps) {
    // The local player renamed: five matches under the old name, then two under the new one.
    TempDir folder;
    for (int i = 0; i < 5; ++i) {
        auto match = duel("2026120" + std::to_string(i + 1) + "T200000", "Beta", true, 500.0f);
        match.players[0].name = "OldNova";
        // A new rival each time, so that OldNova alone is in all five of the older files.
        match.players[1].name = "Rival" + std::to_string(i);
        writeMatch(folder.path(), match);
    }
    auto renamed = duel("20261210T200000", "Beta", true, 510.0f);
    writeMatch(folder.path(), renamed);
    renamed = duel("20261211T200000", "Beta", false, 505.0f);
    renamed.players[1].name = "Ava";
    writeMatch(folder.path(), renamed);

    // Over the whole season OldNova leads with five files to two. From 10 December on just the two
    // newer files are weighed, and Nova7, who is in both, is chosen.
    EXPECT_EQ(reportOf(folder.path()).player, "OldNova");
    const auto recent = reportOf(folder.path(), since("2026-12-10"));
    EXPECT_EQ(recent.player, "Nova7");
    EXPECT_NE(recent.why.find("2 of 2 from 2026-12-10 on"), std::string::npos) << recent.why;
    ASSERT_EQ(recent.modes.size(), 1u);
    EXPECT_EQ(recent.modes[0].matches, 2);
    // From 510 to 505; the older ratings of 500 lie before the window and must not serve as the
    // first one.
    EXPECT_EQ(recent.modes[0].mmrChange, -5.0);
}

TEST(ReportRatings, AMatchWithoutARatingCountsButIsNotCharted) {
    TempDir folder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Two of the player's four ratings in Alpha_Ranked are finite, 900 and 910; the NaN and the
    // infinity between them must not enter the first, last or peak rating.
    auto first = duel("20261215T100000", "Alpha_Ranked", true, 900.0f);
    first.players[1].mmr = -nan; // an opponent's rating alone changes nothing
    writeMatch(folder.path(), first);
    writeMatch(folder.path(), duel("20261215T110000", "Alpha_Ranked", false, nan));
    writeMatch(folder.path(), duel("20261215T120000", "Alpha_Ranked", true, inf));
    writeMatch(folder.path(), duel("20261215T130000", "Alpha_Ranked", false, 910.0f));
    writeMatch(folder.path(), duel("20261215T140000", "Beta", true, -inf));
    // Finite, but no float: no game wrote it.
    writeFile(folder / "gamma.csv", "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,"
                                    "Shots,Damage,MVP,Team Score,Win,MMR\n"
                                    "20261215T150000,Gamma,0,Nova7,300,1,2,3,4,0,0,1,1,1e300\n");

    const auto report = reportOf(folder.path());
    // A rating that cannot be used does not make a file unreadable, so gamma.csv with its 1e300
    // counts as a match and not as skipped.
    EXPECT_EQ(report.skipped, 0u);
    ASSERT_EQ(report.modes.size(), 3u);
    const auto& alpha = report.modes[0];
    EXPECT_EQ(alpha.matches, 4);
    EXPECT_EQ(alpha.wins, 2);
    EXPECT_EQ(alpha.mmrFirst, 900.0);
    EXPECT_EQ(alpha.mmrLast, 910.0);
    EXPECT_EQ(alpha.mmrChange, 10.0);
    EXPECT_EQ(alpha.mmrPeak, 910.0);
    EXPECT_EQ(alpha.points.size(), 4u) << "every match keeps its number on the chart";
    const auto& beta = report.modes[1];
    EXPECT_EQ(beta.matches, 1);
    // Without a usable rating the figures are empty optionals and not 0, which would read as a
    // rating.
    EXPECT_EQ(beta.mmrFirst, std::nullopt);
    EXPECT_EQ(beta.mmrChange, std::nullopt);
    EXPECT_EQ(beta.mmrPeak, std::nullopt);
    EXPECT_EQ(report.modes[2].matches, 1);
    EXPECT_EQ(report.modes[2].mmrFirst, std::nullopt);
}

// Whatever a file holds, a figure is written whole, in digits, with nothing past its end.
TEST(ReportFigures, FixedDecimalsWritesEveryDouble) {
    using limits = std::numeric_limits<double>;
    // The largest double has 309 digits before the point, so room for everyday ratings alone would
    // not hold it. At the other end tiny values round to zero, and a negative one keeps its sign,
    // as -0.0 shows.
    const struct {
        double value;
        int decimals;
        const char* text; // nothing where the digits are checked by reading them back
    } kCases[] = {
        {1e300, 2, nullptr},
        {-1e300, 2, nullptr},
        {limits::max(), 2, nullptr},
        {-limits::max(), 1, nullptr},
        {limits::infinity(), 2, "inf"},
        {-limits::infinity(), 2, "-inf"},
        {limits::quiet_NaN(), 2, "nan"},
        {1e-300, 2, "0.00"},
        {-1e-300, 1, "-0.0"},
        {limits::denorm_min(), 2, "0.00"},
        {double{std::numeric_limits<float>::max()}, 2,
         "340282346638528859811704183484516925440.00"},
        {double{std::numeric_limits<float>::lowest()}, 0,
         "-340282346638528859811704183484516925440"},
        {double{std::numeric_limits<float>::min()}, 2, "0.00"},
        {1187.4, 2, "1187.40"},
    };
    for (const auto& each : kCases) {
        SCOPED_TRACE(each.value);
        const auto text = report::fixedDecimals(each.value, each.decimals);
        if (each.text) {
            EXPECT_EQ(text, each.text);
            continue;
        }
        // Every digit of the integer part, then the decimals asked for.
        const auto point = text.find('.');
        // The minus sign takes up a character but is no digit, so the comparison subtracts 1 when
        // there is one. For 1e300 the count must be 300 + 1 = 301.
        const auto digits = (point == std::string::npos ? text.size() : point) - (text[0] == '-');
        EXPECT_EQ(digits,
                  static_cast<std::size_t>(std::floor(std::log10(std::fabs(each.value)))) + 1)
            << text;
        // The cases that get this far ask for one or two decimals, so a point has to be there to
        // count from.
        EXPECT_EQ(text.size() - point - 1, static_cast<std::size_t>(each.decimals));
        EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
        // Reading the text back must give the same double, which checks the value without spelling
        // out some 300 digits in the table.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), each.value) << text;
    }
}

// Modes sort by byte value, so beta comes after Zeta_Ranked: small letters follow the capitals.
TEST(ReportModes, SortedByNameWithPerMatchAverages) {
    TempDir folder;
    const auto match = [](std::string time, std::string mode, std::int32_t score,
                          std::int32_t goals) {
        auto made = duel(std::move(time), std::move(mode), true, 900.0f);
        made.players[0].score = score;
        made.players[0].goals = goals;
        // Assists and shots are derived from goals: the 1, 2 and 0 goals in Zeta_Ranked make 2, 4
        // and 0 assists and 2, 3 and 1 shots, with averages of 1, 2 and 2.
        made.players[0].assists = goals * 2;
        made.players[0].saves = 0;
        made.players[0].shots = goals + 1;
        return made;
    };
    writeMatch(folder.path(), match("20261215T100000", "beta", 100, 0));
    writeMatch(folder.path(), match("20261215T110000", "Zeta_Ranked", 300, 1));
    writeMatch(folder.path(), match("20261215T120000", "Alpha", 300, 1));
    writeMatch(folder.path(), match("20261215T130000", "Zeta_Ranked", 451, 2));
    writeMatch(folder.path(), match("20261215T140000", "Zeta_Ranked", 0, 0));

    const auto report = reportOf(folder.path());
    ASSERT_EQ(report.modes.size(), 3u);
    EXPECT_EQ(report.modes[0].mode, "Alpha");
    EXPECT_EQ(report.modes[1].mode, "Zeta_Ranked");
    EXPECT_EQ(report.modes[2].mode, "beta");
    const auto& zeta = report.modes[1];
    // 300 + 451 + 0 over three matches; dividing whole numbers would cut this down to 250.
    EXPECT_DOUBLE_EQ(zeta.avgScore, 751.0 / 3);
    EXPECT_DOUBLE_EQ(zeta.avgGoals, 1.0);
    EXPECT_DOUBLE_EQ(zeta.avgAssists, 2.0);
    EXPECT_DOUBLE_EQ(zeta.avgSaves, 0.0);
    EXPECT_DOUBLE_EQ(zeta.avgShots, 2.0);
}

// Who the player played with and against, over four matches (two of them in another mode).
TEST(ReportCompanions, TeammatesAndOpponentsByTeamEachNameOncePerMatch) {
    const auto match = [](std::string time, std::string mode,
                          std::vector<std::pair<std::string, std::int32_t>> players,
                          std::int32_t winningTeam) {
        MatchRows made;
        made.time = std::move(time);
        made.mode = std::move(mode);
        for (const auto& [name, team] : players) {
            made.players.push_back(player(name, team));
        }
        made.winningTeam = winningTeam;
        return made;
    };
    TempDir folder;
    // Won; two bots of one name on the other side, a name the plug-in guards with a '.
    writeMatch(folder.path(),
               match("20261215T100000", "Alpha_Ranked",
                     {{"Nova7", 0}, {"Quill", 0}, {"-Zen", 1}, {"Bot", 1}, {"Bot", 1}}, 0));
    // Lost, the player on team 1: Ava is the teammate, Quill an opponent this time.
    writeMatch(folder.path(), match("20261215T110000", "Alpha_Ranked",
                                    {{"Nova7", 1}, {"Quill", 0}, {"Ava", 1}, {"Zed", 0}}, 0));
    // Lost; one bot with the player and one against.
    writeMatch(folder.path(), match("20261216T100000", "Beta",
                                    {{"Nova7", 0}, {"Ava", 0}, {"Bot", 1}, {"Bot", 0}}, 1));
    // Won; someone else named like the player is no opponent of theirs.
    writeMatch(folder.path(), match("20261216T110000", "Beta",
                                    {{"Nova7", 0}, {"Quill", 0}, {"alpha", 1}, {"Nova7", 1}}, 0));

    // Wins and losses are the player's, in the list of opponents too: -Zen with 1, 1, 0 was met
    // once and beaten.
    struct Expected {
        std::string name;
        int matches, wins, losses;
    };
    // The lists are compared place by place, so their order is part of the check. The ASSERT on
    // the size leaves just this lambda, before an index could run past the shorter list.
    const auto check = [](const std::vector<report::Companion>& got,
                          const std::vector<Expected>& expected) {
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(got[i].name, expected[i].name);
            EXPECT_EQ(got[i].matches, expected[i].matches);
            EXPECT_EQ(got[i].wins, expected[i].wins);
            EXPECT_EQ(got[i].losses, expected[i].losses);
        }
    };
    // Bot has two rows in the first match, which still make one match, a win. In the third Bot is
    // on both sides, so that loss counts once among the teammates and once among the opponents.
    const auto report = reportOf(folder.path());
    // Nova7 has two rows in the last match. The one on team 0 stands for the player, which makes
    // Quill the teammate and alpha the opponent, and the namesake enters neither list.
    ASSERT_EQ(report.player, "Nova7");
    // Most matches first; a tie in byte order, so capitals before small letters.
    check(report.teammates, {{"Ava", 2, 0, 2}, {"Quill", 2, 2, 0}, {"Bot", 1, 0, 1}});
    // Behind Bot with two matches come four names with one each, in byte order: the minus sign,
    // then Q, Z and the small a.
    check(report.opponents, {{"Bot", 2, 1, 1},
                             {"-Zen", 1, 1, 0},
                             {"Quill", 1, 0, 1},
                             {"Zed", 1, 0, 1},
                             {"alpha", 1, 1, 0}});

    // The window cuts off the first two matches, so -Zen and Zed vanish, and of Quill there
    // remains the one win as a teammate.
    const auto recent = reportOf(folder.path(), since("2026-12-16"));
    check(recent.teammates, {{"Ava", 1, 0, 1}, {"Bot", 1, 0, 1}, {"Quill", 1, 1, 0}});
    check(recent.opponents, {{"Bot", 1, 0, 1}, {"alpha", 1, 1, 0}});
}

// The player's own figures beside each teammate: per match, over the matches with them.
TEST(ReportCompanions, ThePlayersFiguresBesideEachTeammate) {
    // Puts the player on team 0 beside the given mates, against one rival whose name contains the
    // stamp, so that no rival is in two files and the player stays the most frequent name.
    const auto match = [](std::string time, std::vector<std::string> mates, bool win,
                          std::int32_t score) {
        MatchRows made;
        made.time = std::move(time);
        made.players.push_back(player("Nova7", 0, 900.0f, score));
        // Scores of 100, 400 and 1000 give 1, 4 and 10 goals, so the goal averages can be told
        // from the score averages at sight.
        made.players[0].goals = score / 100;
        for (auto& name : mates) {
            made.players.push_back(player(std::move(name), 0));
        }
        made.players.push_back(player("Rival " + made.time, 1));
        made.winningTeam = win ? 0 : 1;
        return made;
    };
    TempDir folder;
    // Quill twice in one match: still one match of theirs.
    writeMatch(folder.path(), match("20261215T100000", {"Quill", "Quill"}, true, 100));
    writeMatch(folder.path(), match("20261215T110000", {"Quill", "Ava"}, false, 400));
    // With no teammate, this match enters the season's figures and nobody's own ones: it lifts the
    // season's average score to 500 and leaves Quill's at 250.
    writeMatch(folder.path(), match("20261215T120000", {}, true, 1000));

    const auto report = reportOf(folder.path());
    ASSERT_EQ(report.teammates.size(), 2u);
    const auto& quill = report.teammates[0];
    EXPECT_EQ(quill.name, "Quill");
    EXPECT_EQ(quill.matches, 2);
    EXPECT_EQ(quill.wins, 1);
    EXPECT_EQ(quill.losses, 1);
    // (100 + 400) / 2 = 250; counting both of Quill's rows in the first match would give (100 +
    // 100 + 400) / 3 = 200.
    EXPECT_DOUBLE_EQ(quill.own.score, 250.0);
    EXPECT_DOUBLE_EQ(quill.own.goals, 2.5);
    // Assists, saves and shots are not set by this test, so they are the same in each match and
    // their average is that same value.
    EXPECT_DOUBLE_EQ(quill.own.assists, 2.0);
    EXPECT_DOUBLE_EQ(quill.own.saves, 3.0);
    EXPECT_DOUBLE_EQ(quill.own.shots, 4.0);
    EXPECT_EQ(report.teammates[1].name, "Ava");
    EXPECT_DOUBLE_EQ(report.teammates[1].own.score, 400.0);
    // The season's own figures, for comparison.
    EXPECT_DOUBLE_EQ(report.own.score, 500.0);
    EXPECT_DOUBLE_EQ(report.own.goals, 5.0);
}

// Results by the hour and the weekday of the stamp's local time.
TEST(ReportClock, HoursAndWeekdaysOfTheStamp) {
    struct Played {
        std::string time;
        char result; // W, L, or - for a match without the player
    };
    // Slots without a match are left out of the lists, so a season played in one hour expects a
    // single entry and not 24.
    struct Slot {
        int slot, matches, wins, losses;
    };
    struct Case {
        const char* what;
        std::vector<Played> matches;
        std::vector<Slot> hours;
        std::vector<Slot> weekdays; // 0 is Monday
    };
    // 20261220 is a Sunday, so 23:59:59 falls in hour 23 of weekday 6 and the next second in hour
    // 0 of weekday 0. The lists come in slot order and not in time order, which puts the later
    // match first.
    const Case cases[] = {
        {"a second before and at midnight, Sunday into Monday",
         {{"20261220T235959", 'W'}, {"20261221T000000", 'L'}},
         {{0, 1, 0, 1}, {23, 1, 1, 0}},
         {{0, 1, 0, 1}, {6, 1, 1, 0}}},
        {"a season in one hour",
         {{"20261215T210000", 'W'}, {"20261215T212000", 'W'}, {"20261215T215959", 'L'}},
         {{21, 3, 2, 1}},
         {{1, 3, 2, 1}}},
        {"matches without the player count nowhere",
         {{"20261216T090000", '-'}, {"20261217T180000", 'L'}, {"20261219T180000", '-'}},
         {{18, 1, 0, 1}},
         {{3, 1, 0, 1}}},
        {"weeks apart, the same weekday",
         {{"20261201T080000", 'W'}, {"20261208T200000", 'W'}, {"20270105T083000", 'L'}},
         {{8, 2, 1, 1}, {20, 1, 1, 0}},
         {{1, 3, 2, 1}}},
    };
    const auto check = [](const std::vector<report::ClockSummary>& got,
                          const std::vector<Slot>& expected) {
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].slot);
            EXPECT_EQ(got[i].slot, expected[i].slot);
            EXPECT_EQ(got[i].matches, expected[i].matches);
            EXPECT_EQ(got[i].wins, expected[i].wins);
            EXPECT_EQ(got[i].losses, expected[i].losses);
            // An expected slot holds at least one match, so the divisor is not zero; two wins of
            // three give about 0.667.
            EXPECT_DOUBLE_EQ(got[i].winRate,
                             static_cast<double>(expected[i].wins) / expected[i].matches);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        for (const auto& [time, result] : c.matches) {
            auto match = duel(time, "Alpha_Ranked", result == 'W', 900.0f);
            // Renaming the player's row leaves a match in which Nova7 does not appear. The dash
            // differs here from the streak test, where the player is there but nobody wins.
            if (result == '-') {
                match.players[0].name = "Quill";
            }
            writeMatch(folder.path(), match);
        }
        ReportOptions options;
        // The name has to be given: in the third case Quill takes the player's place in two files
        // of three and would be in more files than Nova7.
        options.player = "Nova7";
        const auto report = reportOf(folder.path(), options);
        check(report.hours, c.hours);
        check(report.weekdays, c.weekdays);
        // The grid holds each match once, in its weekday's row and its hour's column.
        int inGrid = 0;
        // A match put in two cells, or in none, would make this sum differ from the total.
        for (const auto& cell : report.weekHours) {
            inGrid += cell.matches;
        }
        EXPECT_EQ(inGrid, report.total.matches);
        // With one hour and one weekday the cell is certain: 1 * 24 + 21 = 45 for a Tuesday at 21.
        // With more slots the two lists do not say which hour goes with which day.
        if (c.hours.size() == 1 && c.weekdays.size() == 1) {
            const auto& cell =
                report
                    .weekHours[static_cast<std::size_t>(c.weekdays[0].slot * 24 + c.hours[0].slot)];
            EXPECT_EQ(cell.matches, c.hours[0].matches);
            EXPECT_EQ(cell.wins, c.hours[0].wins);
        }
    }
    // Builds the first case once more to look at its cells; the report is made before the
    // temporary folder goes out of scope.
    const auto midnight = [&] {
        TempDir folder;
        for (const auto& [time, result] : cases[0].matches) {
            writeMatch(folder.path(), duel(time, "Alpha_Ranked", result == 'W', 900.0f));
        }
        return reportOf(folder.path());
    }();
    // 6 * 24 + 23 = 167 is Sunday's last hour and 0 is Monday's first, so the two matches lie at
    // opposite ends of the week.
    EXPECT_EQ(midnight.weekHours[6 * 24 + 23].wins, 1);
    EXPECT_EQ(midnight.weekHours[0].losses, 1);
}

// The best match of each figure and the longest run of wins, over every mode in stamp order.
TEST(ReportRecords, BestMatchesAndTheLongestWinStreak) {
    struct Played {
        char result;
        const char* mode;
        std::int32_t score, goals, assists, saves, shots;
    };
    // The best value and the index, in time order, of the match that must be named for it.
    struct Record {
        std::int32_t value;
        std::size_t match;
    };
    struct Case {
        const char* what;
        std::vector<Played> matches; // ten minutes apart
        Record score, goals, assists, saves, shots;
        int streak;
        // Indexes of the first and last match of the streak; they are not looked at when the
        // streak is 0.
        std::size_t from, to;
    };
    // In the first case 700 points come twice and match 1 keeps the record, while the 5 shots
    // belong to match 2. Its two wins are parted by a loss, so the streak is 1 and the earlier
    // one, from 0 to 0, stands. A best value of 0 is a record as well, held by the first match
    // that has it.
    const Case cases[] = {
        {"a record tied in two matches goes to the earlier",
         {{'W', "Alpha", 500, 1, 0, 2, 3},
          {'L', "Beta", 700, 3, 0, 2, 3},
          {'W', "Alpha", 700, 3, 0, 2, 5}},
         {700, 1},
         {3, 1},
         {0, 0},
         {2, 0},
         {5, 2},
         1,
         0,
         0},
        {"a season without a win",
         {{'L', "Alpha", 100, 0, 1, 0, 0}, {'L', "Alpha", 90, 0, 2, 0, 1}},
         {100, 0},
         {0, 0},
         {2, 1},
         {0, 0},
         {1, 1},
         0,
         0,
         0},
        {"a streak across modes, the earlier of two as long",
         {{'W', "Alpha", 1, 1, 1, 1, 1},
          {'W', "Beta", 1, 1, 1, 1, 1},
          {'L', "Alpha", 1, 1, 1, 1, 1},
          {'W', "Beta", 1, 1, 1, 1, 1},
          {'W', "Alpha", 1, 1, 1, 1, 1}},
         {1, 0},
         {1, 0},
         {1, 0},
         {1, 0},
         {1, 0},
         2,
         0,
         1},
        {"the longest streak last",
         {{'L', "Alpha", 0, 0, 0, 0, 0},
          {'W', "Alpha", 0, 0, 0, 0, 0},
          {'W', "Beta", 0, 0, 0, 0, 9}},
         {0, 0},
         {0, 0},
         {0, 0},
         {0, 0},
         {9, 2},
         2,
         1,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        std::vector<std::string> times;
        for (std::size_t i = 0; i < c.matches.size(); ++i) {
            const auto& played = c.matches[i];
            // Stamps are kept by index so that a record can be traced to its match: index 2 is
            // 20261215T222000.
            times.push_back(minutesLater(static_cast<int>(i) * 10));
            auto match = duel(times.back(), played.mode, played.result == 'W', 900.0f);
            auto& own = match.players[0];
            own.score = played.score;
            own.goals = played.goals;
            own.assists = played.assists;
            own.saves = played.saves;
            own.shots = played.shots;
            // Named so that the folder lists them newest first.
            writeFile(folder / ("match-" + std::to_string(99 - i) + ".csv"), matchFileBytes(match));
        }
        // Copied out of the temporary report, so that the addresses taken below stay valid.
        const auto records = reportOf(folder.path()).records;
        // Each optional goes in by address beside its label, which gives five tuples of one type,
        // as looping over a braced list requires.
        for (const auto& [name, got, expected] :
             {std::tuple{"score", &records.score, c.score},
              std::tuple{"goals", &records.goals, c.goals},
              std::tuple{"assists", &records.assists, c.assists},
              std::tuple{"saves", &records.saves, c.saves},
              std::tuple{"shots", &records.shots, c.shots}}) {
            SCOPED_TRACE(name);
            // Stops here if a record is missing, because the lines below dereference the optional.
            // Cases with nothing but zeros must have one too.
            ASSERT_TRUE(got->has_value());
            EXPECT_EQ((*got)->value, expected.value);
            EXPECT_EQ(report::formatStamp((*got)->time), times[expected.match]);
            EXPECT_EQ((*got)->mode, c.matches[expected.match].mode);
        }
        EXPECT_EQ(records.winStreak, c.streak);
        if (c.streak > 0) {
            EXPECT_EQ(report::formatStamp(records.winStreakFrom), times[c.from]);
            EXPECT_EQ(report::formatStamp(records.winStreakTo), times[c.to]);
        }
    }
}

TEST(ReportPeak, TheHighestRatingAndTheFirstMatchThatReachedIt) {
    struct Case {
        std::vector<float> ratings; // in time order
        double peak;
        std::size_t first; // the match that reached it first
    };
    // 925.5 is reached at indexes 1 and 2, and index 1 is named. The negative ratings catch a
    // search that takes 0 as its first best: the peak there is -3.
    const Case cases[] = {
        {{900.0f, 925.5f, 925.5f, 910.0f}, 925.5, 1},
        {{950.0f, 925.0f}, 950.0, 0},
        {{900.0f}, 900.0, 0},
        {{-5.0f, -3.0f, -4.0f, -3.0f}, -3.0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ratings));
        TempDir folder;
        std::vector<std::string> times;
        for (std::size_t i = 0; i < c.ratings.size(); ++i) {
            times.push_back(minutesLater(static_cast<int>(i) * 30));
            // Named so that the folder lists them newest first.
            writeFile(folder / ("match-" + std::to_string(99 - i) + ".csv"),
                      matchFileBytes(duel(times.back(), "Alpha_Ranked", i % 2 == 0, c.ratings[i])));
        }
        const auto report = reportOf(folder.path());
        ASSERT_EQ(report.modes.size(), 1u);
        ASSERT_TRUE(report.modes[0].mmrPeak.has_value());
        EXPECT_EQ(*report.modes[0].mmrPeak, c.peak);
        EXPECT_EQ(report::formatStamp(report.modes[0].mmrPeakTime), times[c.first]);
    }
}

// A mode's typed checkpoints stand in for its rating figures only where its files carry none.
TEST(ReportCheckpoints, StandInForTheRatingOnlyWhereNoMatchCarriesOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using report::RatingSource;
    // With only checkpoints, 900, 925.5 and 910.25 give 900 as first, 910.25 as last, a change of
    // 10.25 and the peak at 11:30. Where files have ratings, the matches at 11:00 and 12:00 carry
    // 950 and 960, so the 1200 typed at 12:30 does not become the peak, though both checkpoints
    // are still listed.
    const struct {
        const char* name;
        std::vector<float> ratings; // Nova7's, one match an hour from 20261215T100000
        const char* ratingsFile;    // after the header
        std::optional<std::uint32_t> since;
        // Empty where neither the files nor the mode's checkpoints give a rating; the peak's time
        // is then 0.
        std::optional<double> first, last, change, peak;
        MatchTime peakTime;
        RatingSource source;
        // Checkpoints listed for the mode within the window, also when the figures come from the
        // match files.
        std::size_t checkpoints;
    } cases[] = {
        {"only checkpoints",
         {nan, nan, nan},
         "20261215T093000,Alpha_Ranked,900,typed\n"
         "20261215T113000,Alpha_Ranked,925.5,typed\n"
         "20261215T123000,Alpha_Ranked,910.25,typed\n",
         {},
         900,
         910.25,
         10.25,
         925.5,
         20261215113000,
         RatingSource::checkpoints,
         3},
        {"files with ratings keep theirs",
         {nan, 950, 960},
         "20261215T093000,Alpha_Ranked,900,typed\n"
         "20261215T123000,Alpha_Ranked,1200,typed\n",
         {},
         950,
         960,
         10,
         960,
         20261215120000,
         RatingSource::matchFiles,
         2},
        {"one checkpoint",
         {nan, nan},
         "20261215T103000,Alpha_Ranked,1043.5,typed\n",
         {},
         1043.5,
         1043.5,
         0,
         1043.5,
         20261215103000,
         RatingSource::checkpoints,
         1},
        {"the first checkpoint to reach the peak",
         {nan},
         "20261215T080000,Alpha_Ranked,930,typed\n"
         "20261215T090000,Alpha_Ranked,930,typed\n",
         {},
         930,
         930,
         0,
         930,
         20261215080000,
         RatingSource::checkpoints,
         2},
        {"one taken back",
         {nan},
         "20261215T093000,Alpha_Ranked,900,typed\n"
         "20261215T113000,Alpha_Ranked,9000,typed\n"
         "20261215T113000,Alpha_Ranked,990,typed\n"
         "20261215T113000,Alpha_Ranked,990,taken back\n",
         {},
         900,
         900,
         0,
         900,
         20261215093000,
         RatingSource::checkpoints,
         1},
        {"bad lines passed over, the rest read",
         {nan},
         "20261215T093000,Alpha_Ranked,900,typed\n"
         "20261215T103000,Alpha_Ranked,1e9,typed\n"
         "not a line\n"
         "20261215T113000,Alpha_Ranked,905,typed\n",
         {},
         900,
         905,
         5,
         905,
         20261215113000,
         RatingSource::checkpoints,
         2},
        {"another mode's checkpoints count nothing",
         {nan},
         "20261215T093000,Beta,900,typed\n",
         {},
         {},
         {},
         {},
         {},
         0,
         RatingSource::matchFiles,
         0},
        {"only checkpoints from the since date on",
         {nan, nan},
         "20261214T093000,Alpha_Ranked,800,typed\n"
         "20261215T093000,Alpha_Ranked,850,typed\n",
         20261215,
         850,
         850,
         0,
         850,
         20261215093000,
         RatingSource::checkpoints,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The season is filled in memory, one file's bytes at a time, so no folder is needed; the
        // file name is made from the stamp.
        report::Season season;
        for (std::size_t i = 0; i < c.ratings.size(); ++i) {
            const auto time = "20261215T" + std::to_string(10 + i) + "0000";
            ASSERT_TRUE(season.add(time + ".csv",
                                   matchFileBytes(duel(time, "Alpha_Ranked", true, c.ratings[i]))));
        }
        // Checkpoints must be set before buildReport() reads the season. With bad lines, the 1e9
        // and the text that is no line are passed over and two checkpoints remain; with one taken
        // back, 900 is what is left.
        season.setCheckpoints(
            parseRatings(std::string("Timestamp,Game mode,MMR,Source\n") + c.ratingsFile)
                .checkpoints);
        ReportOptions options;
        // A day as a number, YYYYMMDD: from 20261215 on the checkpoint of the 14th drops out,
        // which leaves 850 as first, last and peak.
        options.since = c.since;
        const auto report = report::buildReport(season, options);
        ASSERT_TRUE(report);
        // A checkpoint in Beta does not create a mode by itself, so Alpha_Ranked stays the one
        // mode in the report.
        ASSERT_EQ(report->modes.size(), 1u);
        const auto& mode = report->modes[0];
        EXPECT_EQ(mode.mmrFirst, c.first);
        EXPECT_EQ(mode.mmrLast, c.last);
        EXPECT_EQ(mode.mmrChange, c.change);
        EXPECT_EQ(mode.mmrPeak, c.peak);
        EXPECT_EQ(mode.mmrPeakTime, c.peakTime);
        EXPECT_EQ(mode.ratingSource, c.source);
        EXPECT_EQ(mode.checkpoints.size(), c.checkpoints);
        EXPECT_EQ(mode.points.size(), c.ratings.size()) << "no match gains a made-up rating";
        for (std::size_t i = 0; i < mode.points.size(); ++i) {
            // Compared through isnan because NaN is not equal to itself; a checkpoint filled into
            // a match would turn a gap into a number and fail here.
            EXPECT_EQ(std::isnan(mode.points[i].mmr), std::isnan(c.ratings[i]));
        }
    }
}

} // namespace
} // namespace scorvane::test
