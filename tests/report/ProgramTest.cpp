#include "BackgroundProcess.h"
#include "BuiltFiles.h"
#include "Files.h"
#include "LineEnds.h"
#include "MatchFiles.h"
#include "Process.h"
#include "TempDir.h"
#include "Text.h"
#include "matchfile/CsvReader.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#if !defined(_WIN32)
# include <unistd.h>
#endif

namespace scorvane::test {
namespace {

using nlohmann::json;

ProcessResult report(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), reportProgram());
    auto result = runProcess(arguments);
    result.out = lineEndsChecked(result.out);
    result.err = lineEndsChecked(result.err);
    return result;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

const std::string kHeader =
    "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,Team Score,Win,"
    "MMR\n";

TEST(ReportProgram, JsonOfAMixedSeason) {
    const std::string smith = "Smith, \"J\"";
    // Goals are the score's hundreds; a rival's MVP flag is not the player's.
    const auto match = [&](std::string time, std::string mode, bool win, float mmr,
                           std::int32_t score, std::int32_t mvp) {
        MatchRows made;
        made.time = std::move(time);
        made.mode = std::move(mode);
        made.players = {player("Quill " + made.time, 1), player(smith, 0, mmr, score),
                        player("-Zen " + made.time, 1)};
        made.players[0].mvp = 1;
        made.players[1].mvp = mvp;
        made.players[1].goals = score / 100;
        made.winningTeam = win ? 0 : 1;
        return made;
    };
    TempDir folder;
    writeMatch(folder.path(), match("20261215T203000", "Alpha_Ranked", true, 912.457f, 452, 1),
               true);
    writeMatch(folder.path(), match("20261215T210000", "Alpha_Ranked", false, 905.0f, 210, 0),
               true);
    writeMatch(folder.path(), match("20261216T100000", "Alpha_Ranked", true, 920.25f, 101, 1));
    auto windows = match("20261216T110000", "Beta", false, 600.0f, 50, 0);
    windows.crlf = true;
    writeMatch(folder.path(), windows);
    writeFile(folder / "broken.csv", "Date,Result\n2026-12-15,W\n");
    writeMatch(folder / "copy", windows, true); // the same match again: passed over

    const auto result = report({"--json", folder.path().string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(lines(result.err),
              (std::vector<std::string>{"scorvane-report: skipped " + (folder / "broken.csv") +
                                        ": not a match file: the first line is not the match file "
                                        "header"}));
    json expected = {
        {"player", smith},
        {"player_reason", "the name in the most match files: 4 of 4"},
        {"files", 4},
        {"skipped", 1},
        {"copies", 1},
        {"skipped_folders", 0},
        {"total",
         {{"matches", 4},
          {"wins", 2},
          {"losses", 2},
          {"no_result", 0},
          {"win_rate", 0.5},
          {"mvps", 2},
          {"goals", 7},
          {"shots", 16}}},
        {"modes",
         {{{"mode", "Alpha_Ranked"},
           {"matches", 3},
           {"wins", 2},
           {"losses", 1},
           {"no_result", 0},
           {"win_rate", 2.0 / 3.0},
           {"mvps", 2},
           {"longest_win_streak", 1},
           {"current_streak", 1},
           {"mmr_first", 912.457},
           {"mmr_last", 920.25},
           {"mmr_change", 7.793},
           {"mmr_peak", 920.25},
           {"mmr_peak_stamp", "20261216T100000"},
           {"mmr_source", "match files"},
           {"checkpoints", json::array()},
           {"avg",
            {{"score", 763.0 / 3.0},
             {"goals", 7.0 / 3.0},
             {"assists", 2.0},
             {"saves", 3.0},
             {"shots", 4.0}}}},
          {{"mode", "Beta"},
           {"matches", 1},
           {"wins", 0},
           {"losses", 1},
           {"no_result", 0},
           {"win_rate", 0.0},
           {"mvps", 0},
           {"longest_win_streak", 0},
           {"current_streak", -1},
           {"mmr_first", 600.0},
           {"mmr_last", 600.0},
           {"mmr_change", 0.0},
           {"mmr_peak", 600.0},
           {"mmr_peak_stamp", "20261216T110000"},
           {"mmr_source", "match files"},
           {"checkpoints", json::array()},
           {"avg",
            {{"score", 50.0}, {"goals", 0.0}, {"assists", 2.0}, {"saves", 3.0}, {"shots", 4.0}}}}}},
        {"days",
         {{{"date", "2026-12-15"}, {"matches", 2}, {"wins", 1}, {"losses", 1}, {"no_result", 0}},
          {{"date", "2026-12-16"}, {"matches", 2}, {"wins", 1}, {"losses", 1}, {"no_result", 0}}}},
        // 2026-12-15 is a Tuesday.
        {"hours",
         {{{"hour", 10},
           {"matches", 1},
           {"wins", 1},
           {"losses", 0},
           {"no_result", 0},
           {"win_rate", 1.0}},
          {{"hour", 11},
           {"matches", 1},
           {"wins", 0},
           {"losses", 1},
           {"no_result", 0},
           {"win_rate", 0.0}},
          {{"hour", 20},
           {"matches", 1},
           {"wins", 1},
           {"losses", 0},
           {"no_result", 0},
           {"win_rate", 1.0}},
          {{"hour", 21},
           {"matches", 1},
           {"wins", 0},
           {"losses", 1},
           {"no_result", 0},
           {"win_rate", 0.0}}}},
        {"weekdays",
         {{{"weekday", "Tuesday"},
           {"matches", 2},
           {"wins", 1},
           {"losses", 1},
           {"no_result", 0},
           {"win_rate", 0.5}},
          {{"weekday", "Wednesday"},
           {"matches", 2},
           {"wins", 1},
           {"losses", 1},
           {"no_result", 0},
           {"win_rate", 0.5}}}},
        {"teammates", json::array()},
        {"opponents", json::array()},
        {"records",
         {{"score", {{"value", 452}, {"stamp", "20261215T203000"}, {"mode", "Alpha_Ranked"}}},
          {"goals", {{"value", 4}, {"stamp", "20261215T203000"}, {"mode", "Alpha_Ranked"}}},
          // Every match ties: the first.
          {"assists", {{"value", 2}, {"stamp", "20261215T203000"}, {"mode", "Alpha_Ranked"}}},
          {"saves", {{"value", 3}, {"stamp", "20261215T203000"}, {"mode", "Alpha_Ranked"}}},
          {"shots", {{"value", 4}, {"stamp", "20261215T203000"}, {"mode", "Alpha_Ranked"}}},
          {"win_streak", {{"value", 1}, {"from", "20261215T203000"}, {"to", "20261215T203000"}}}}},
    };
    // Two new opponents a match, one match each: in byte order, '-' before 'Q'.
    for (const auto* prefix : {"-Zen ", "Quill "}) {
        for (const auto& [time, win] : {std::pair{"20261215T203000", true},
                                        {"20261215T210000", false},
                                        {"20261216T100000", true},
                                        {"20261216T110000", false}}) {
            expected["opponents"].push_back({{"name", prefix + std::string(time)},
                                             {"matches", 1},
                                             {"wins", win ? 1 : 0},
                                             {"losses", win ? 0 : 1},
                                             {"no_result", 0}});
        }
    }
    EXPECT_EQ(json::parse(result.out), expected) << result.out;
}

// A match without a winner (every row Win 0) counts as a match, neither won nor lost, and
// leaves the run of wins as it was.
TEST(ReportProgram, JsonCountsAMatchWithoutAWinnerApart) {
    TempDir folder;
    const char* times[] = {"20261215T200000", "20261215T203000", "20261215T210000"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto made = duel(times[i], "Alpha_Ranked", true, 900.0f);
        made.winningTeam = i == 1 ? -1 : 0;
        writeMatch(folder.path(), made, true);
    }
    const auto result = report({"--json", "--player", "Nova7", folder.path().string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto out = json::parse(result.out);
    EXPECT_EQ(out["total"]["matches"], 3);
    EXPECT_EQ(out["total"]["wins"], 2);
    EXPECT_EQ(out["total"]["losses"], 0);
    EXPECT_EQ(out["total"]["no_result"], 1);
    EXPECT_EQ(out["total"]["win_rate"], 1.0);
    EXPECT_EQ(out["modes"][0]["no_result"], 1);
    EXPECT_EQ(out["modes"][0]["longest_win_streak"], 2);
    EXPECT_EQ(out["modes"][0]["current_streak"], 2);
    EXPECT_EQ(out["days"][0]["no_result"], 1);
    EXPECT_EQ(out["hours"][1]["no_result"], 0);
    EXPECT_EQ(out["records"]["win_streak"],
              json({{"value", 2}, {"from", times[0]}, {"to", times[2]}}));
    EXPECT_EQ(out["opponents"][1]["no_result"], 1) << out["opponents"].dump();

    // The tables count it in a column of its own, which a season without one does not have.
    const auto table = report({"--player", "Nova7", folder.path().string()});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    for (const char* shown : {"2-0 in 3 matches, 1 without a result, 100.0% won",
                              "Game mode     Matches  Wins  Losses  No result  Win rate",
                              "Alpha_Ranked        3     2       0          1    100.0%",
                              "Date        Matches  Wins  Losses  No result\n",
                              "2026-12-15        3     2       0          1\n",
                              "Opponent               Matches  Wins  Losses  No result  "
                              "Win rate\n",
                              "Rival 20261215T203000        1     0       0          1      "
                              "0.0%\n"}) {
        EXPECT_NE(table.out.find(shown), std::string::npos) << shown << "\n" << table.out;
    }
}

// A season without a win has no streak to date; a window without matches has no records.
TEST(ReportProgram, JsonRecordsWithoutAWinOrAMatch) {
    TempDir folder;
    writeMatch(folder.path(), duel("20261215T235959", "Beta", false, 500.0f));
    writeMatch(folder.path(), duel("20261216T000000", "Beta", false, 490.0f));
    const json noStreak = {{"value", 0}, {"from", nullptr}, {"to", nullptr}};

    const auto lost = report({"--json", folder.path().string()});
    ASSERT_EQ(lost.exitCode, 0) << lost.err;
    const auto out = json::parse(lost.out);
    EXPECT_EQ(out["records"]["win_streak"], noStreak);
    EXPECT_EQ(out["records"]["score"],
              json({{"value", 300}, {"stamp", "20261215T235959"}, {"mode", "Beta"}}));
    EXPECT_EQ(out["hours"].size(), 2u);
    EXPECT_EQ(out["hours"][0]["hour"], 0);
    EXPECT_EQ(out["weekdays"][0]["weekday"], "Tuesday");
    EXPECT_EQ(out["weekdays"][1]["weekday"], "Wednesday");

    const auto none = report({"--json", "--since", "2026-12-17", folder.path().string()});
    ASSERT_EQ(none.exitCode, 0) << none.err;
    const auto empty = json::parse(none.out);
    EXPECT_EQ(empty["hours"], json::array());
    EXPECT_EQ(empty["weekdays"], json::array());
    for (const char* figure : {"score", "goals", "assists", "saves", "shots"}) {
        EXPECT_EQ(empty["records"][figure], nullptr) << figure;
    }
    EXPECT_EQ(empty["records"]["win_streak"], noStreak);
}

std::vector<std::vector<std::string>> readCsv(const std::string& bytes) {
    CsvReader reader;
    reader.start(bytes);
    std::vector<std::vector<std::string>> records;
    while (reader.next()) {
        auto& record = records.emplace_back();
        for (std::size_t i = 0; i < reader.size(); ++i) {
            record.emplace_back(reader.field(i));
        }
    }
    EXPECT_FALSE(reader.error().has_value()) << *reader.error();
    return records;
}

TEST(ReportProgram, SheetOfTheMatchesReadsBack) {
    const std::string smith = "Smith, \"J\"";
    TempDir folder;
    auto first = duel("20261215T100000", "Alpha_Ranked", true, 900.0f);
    // Two players of one name count once; names keep the order of the file.
    first.players = {player("Nova7", 0, 900.0f), player("-Zen", 1), player(smith, 0),
                     player("-Zen", 1), player("Ava", 0)};
    first.players[0].mvp = 1;
    writeMatch(folder.path(), first);
    writeMatch(folder.path(), duel("20261215T110000", "=Beta", false, 500.0f));
    writeMatch(folder.path(), duel("20261216T090000", "Alpha_Ranked", true, 912.457f), true);
    writeMatch(folder.path(), duel("20261216T100000", "Alpha_Ranked", false, 905.0f), true);
    auto level = duel("20261216T110000", "Alpha_Ranked", false, 905.0f);
    level.winningTeam = -1;
    writeMatch(folder.path(), level, true);

    using Rows = std::vector<std::vector<std::string>>;
    const std::vector<std::string> header = {"Timestamp",  "Game mode", "Win",        "No result",
                                             "Score",      "Goals",     "Assists",    "Saves",
                                             "Shots",      "MVP",       "Team Score", "MMR",
                                             "MMR change", "Teammates", "Opponents",  "File"};
    const auto row = [](std::string time, std::string mode, std::string win, std::string mvp,
                        std::string mmr, std::string change, std::string mates,
                        std::string opponents, std::string file) {
        const std::string none = win == "-" ? "1" : "0";
        return std::vector<std::string>{time,   mode,  win == "-" ? "0" : win,
                                        none,   "300", "1",
                                        "2",    "3",   "4",
                                        mvp,    "0",   mmr,
                                        change, mates, opponents,
                                        file};
    };
    const auto alpha = [](const std::string& time, bool win) {
        return time.substr(0, 4) + "-" + time.substr(4, 2) + "-" + time.substr(6, 2) +
               "/Alpha_Ranked/" + time + "_Alpha_Ranked_" + (win ? "WIN" : "LOSS") + "_0-0.csv";
    };
    const Rows all = {
        header,
        row("20261215T100000", "Alpha_Ranked", "1", "1", "900", "", "Smith, \"J\"; Ava", "'-Zen",
            "20261215T100000_Alpha_Ranked_WIN_0-0.csv"),
        row("20261215T110000", "'=Beta", "0", "0", "500", "", "", "Rival 20261215T110000",
            "20261215T110000_=Beta_LOSS_0-0.csv"),
        row("20261216T090000", "Alpha_Ranked", "1", "0", "912.457", "12.457", "",
            "Rival 20261216T090000", alpha("20261216T090000", true)),
        row("20261216T100000", "Alpha_Ranked", "0", "0", "905", "-7.457", "",
            "Rival 20261216T100000", alpha("20261216T100000", false)),
        // No winner: "-" stands for Win 0 and No result 1.
        row("20261216T110000", "Alpha_Ranked", "-", "0", "905", "0", "", "Rival 20261216T110000",
            alpha("20261216T110000", false)),
    };
    // From a date on, a mode's first match there has no change.
    Rows recent = {all[0], all[3], all[4], all[5]};
    recent[1][12] = "";

    struct Case {
        std::vector<std::string> options;
        Rows rows;
    };
    for (const auto& c : {Case{{}, all}, Case{{"--since", "2026-12-16"}, recent}}) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        TempDir out;
        auto arguments = c.options;
        arguments.insert(arguments.end(), {"--sheet", out / "season.csv", folder.path().string()});
        const auto result = report(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const auto bytes = readFile(out / "season.csv");
        ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << "a byte-order mark for Excel";
        EXPECT_EQ(readCsv(bytes), c.rows) << bytes;
#ifdef _WIN32
        EXPECT_EQ(bytes.find("\r\n"), bytes.find('\n') - 1) << "lines end as in match files";
#else
        EXPECT_EQ(bytes.find('\r'), std::string::npos) << "lines end as in match files";
#endif
    }
}

// Windows user folders are often named outside the ANSI code page, and the module there ends
// its lines in CR LF, inside quoted names too.
TEST(ReportProgram, CrLfSeasonInAFolderNamedOutsideTheAnsiCodePage) {
    TempDir root;
    const auto folder = root.path() / std::filesystem::path(u8"J\u00fcrgen") /
                        std::filesystem::path(u8"\u65e5\u672c\u8a9e stats");
    const std::string doubles = "Doubles, \"Ranked\"";
    struct Played {
        const char* time;
        std::string mode;
        bool win;
        float mmr;
        bool dated;
    };
    for (const auto& played : {Played{"20261215T203000", doubles, true, 1000.5f, false},
                               Played{"20261215T210000", doubles, false, 990.25f, true},
                               Played{"20261216T100000", "Duel", true, 700.0f, true}}) {
        auto match = duel(played.time, played.mode, played.win, played.mmr);
        match.players[1].name = std::string("two\nlines ") + played.time;
        match.crlf = true;
        writeMatch(folder, match, played.dated);
    }
    writeFile(folder / "notes.csv", "Date,Note\r\n2026-12-15,practice\r\n");

    const auto result = report({"--json", utf8(folder)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(lines(result.err),
              (std::vector<std::string>{"scorvane-report: skipped " + utf8(folder / "notes.csv") +
                                        ": not a match file: the first line is not the match file "
                                        "header"}));
    // The season's figures are those of the mixed season above: here the files are counted and
    // the names read back whole.
    const auto out = json::parse(result.out);
    EXPECT_EQ(out["player"], "Nova7");
    EXPECT_EQ(out["files"], 3);
    EXPECT_EQ(out["skipped"], 1);
    // The rating ends each line, right before its CR LF.
    using Mode = std::tuple<std::string, int, double>;
    std::vector<Mode> modes;
    for (const auto& mode : out["modes"]) {
        modes.emplace_back(mode["mode"], mode["matches"], mode["mmr_last"]);
    }
    EXPECT_EQ(modes, (std::vector<Mode>{{doubles, 2, 990.25}, {"Duel", 1, 700.0}}));
    // CR LF inside a quoted name is the name's own, as a Windows stream wrote it.
    std::vector<std::string> opponents;
    for (const auto& opponent : out["opponents"]) {
        opponents.push_back(opponent["name"]);
    }
    EXPECT_EQ(opponents, (std::vector<std::string>{"two\r\nlines 20261215T203000",
                                                   "two\r\nlines 20261215T210000",
                                                   "two\r\nlines 20261216T100000"}));

    // The page goes to a path named outside the code page too.
    const auto page = folder / std::filesystem::path(u8"s\u00e4son.html");
    const auto withPage = report({"--html", utf8(page), utf8(folder)});
    ASSERT_EQ(withPage.exitCode, 0) << withPage.err;
    EXPECT_NE(readFile(page).find("Duel"), std::string::npos);
}

#if !defined(_WIN32)
// xdg-open starts the browser; a stand-in on PATH notes the page it was given and ends with
// the status asked for.
TEST(ReportProgram, OpenHandsThePageToTheBrowserAndCarriesOnWithout) {
    TempDir folder;
    writeMatch(folder.path(), duel("20261215T120000", "Alpha_Ranked", true, 900.0f));
    TempDir browser;
    TempDir nothing;
    const auto opened = browser / "opened";
    writeFile(browser / "xdg-open",
              "#!/bin/sh\nprintf %s \"$1\" > '" + opened + "'\nexit $OPEN_STATUS\n");
    std::filesystem::permissions(browser / "xdg-open", std::filesystem::perms::owner_all);
    const auto page = folder / "page.html";
    // xdg-open may stay as long as the browser it starts: the program waits this long for it to
    // fail, then goes on as if it had not.
    const auto programsWait = std::chrono::seconds(5);

    struct Case {
        std::string path;
        std::string status;
        std::string err;
    };
    const Case cases[] = {
        {browser.path().string(), "0", ""},
        {browser.path().string(), "3", // no program for the file
         "scorvane-report: no program is set to open .html files; open " + page + " yourself\n"},
        {browser.path().string(), "4",
         "scorvane-report: cannot open " + page + " in a browser: xdg-open failed with status 4\n"},
        {nothing.path().string(), "0",
         "scorvane-report: cannot open " + page +
             " in a browser: xdg-open cannot be started: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.status);
        std::filesystem::remove(opened);
        std::filesystem::remove(page);
        const auto start = std::chrono::steady_clock::now();
        const auto result =
            runProcess({reportProgram(), "--html", page, "--open", folder.path().string()}, "",
                       {"PATH=" + c.path, "OPEN_STATUS=" + c.status});
        const bool withinTheWait = std::chrono::steady_clock::now() - start < programsWait;
        EXPECT_EQ(result.exitCode, 0);
        if (withinTheWait) {
            EXPECT_EQ(result.err, c.err);
        } else {
            // A machine so busy that the stand-in may have outlived the wait: then its failure
            // goes unsaid, as a browser's that is still running.
            EXPECT_TRUE(result.err == c.err || result.err.empty()) << result.err;
        }
        EXPECT_EQ(result.out.rfind("Player: Nova7", 0), 0u) << result.out;
        EXPECT_NE(readFile(page).find("Alpha_Ranked"), std::string::npos);
        if (c.path == browser.path().string()) {
            // The program need not wait for the browser: its note may come later.
            ASSERT_TRUE(BackgroundProcess::waitFor([&] {
                return std::filesystem::exists(opened) && readFile(opened) == page;
            })) << "the stand-in was not given "
                << page;
        } else {
            EXPECT_FALSE(std::filesystem::exists(opened));
        }
    }
}

// In a terminal narrower than the tables the report is a summary that fits it; a wide one, or
// output to a pipe, gets the tables.
TEST(ReportProgram, ANarrowTerminalGetsASummary) {
    if (::access("/usr/bin/script", X_OK) != 0) {
        GTEST_SKIP() << "no script (util-linux) to run the program in a terminal";
    }
    TempDir folder;
    for (int i = 0; i < 6; ++i) {
        auto match = duel("2026121" + std::to_string(i) + "T200000",
                          i < 3 ? "Standard_Ranked" : std::string(100, 'M'), i % 2 == 0,
                          1234.5f + static_cast<float>(i));
        match.players[0].mvp = i % 3 == 0;
        writeMatch(folder.path(), match);
    }
    const auto page = folder / "season.html";
    struct Case {
        int columns;
        bool summary;
    };
    for (const auto& c : {Case{80, true}, Case{100, true}, Case{400, false}}) {
        SCOPED_TRACE(c.columns);
        const auto result =
            runProcess({"script", "-qec",
                        "stty cols " + std::to_string(c.columns) + "; exec '" + reportProgram() +
                            "' --html '" + page + "' '" + folder.path().string() + "'",
                        "/dev/null"});
        ASSERT_EQ(result.exitCode, 0) << result.out;
        std::string out = result.out;
        out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
        // The page's path is as long as the folder's name, whatever the console.
        std::size_t widest = 0;
        for (const auto& line : lines(out)) {
            if (!line.starts_with("The full tables and the charts: ")) {
                widest = std::max(widest, line.size());
            }
        }
        EXPECT_EQ(out.find("--json"), std::string::npos) << out;
        for (const char* part : {"Season: 3-3 in 6 matches, 50.0% won, 2 MVPs (33.3%),",
                                 "0.25 goals per shot (6 of 24)\n"}) {
            EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
        }
        if (c.summary) {
            EXPECT_LE(widest, 80u) << out;
            for (const char* part :
                 {"\nStandard_Ranked ", " 3  2-1     66.7%   1236.5      +2\n", "\nMMMMMMMMMM"}) {
                EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
            }
            EXPECT_NE(out.find("\nThe full tables and the charts: " + page + "\n"),
                      std::string::npos)
                << out;
        } else {
            EXPECT_GT(widest, 80u);
            EXPECT_NE(out.find("\nDate        Matches  Wins  Losses\n"), std::string::npos) << out;
        }
    }
}
#endif

#if !defined(_WIN32)
// A sheet sent to a pipe is never read first, which would wait for ever: it comes after the
// report, as a sheet to a file does.
TEST(ReportProgram, SheetToAPipeFollowsTheReport) {
    TempDir folder;
    writeMatch(folder.path(), duel("20261215T120000", "Alpha_Ranked", true, 900.0f));
    TempDir out;
    const auto reference = report({"--sheet", out / "sheet.csv", folder.path().string()});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    const auto sheet = readFile(out / "sheet.csv");

    // Each program under timeout, so that a hang fails the case and leaves nothing running.
    struct Case {
        const char* script; // $0 the program, $1 the folder, $2 what the pipe's reader keeps
        std::string kept;
    };
    const Case cases[] = {
        {"timeout 60 \"$0\" --sheet /dev/stdout \"$1\" | cat > \"$2\"", reference.out + sheet},
        {"mkfifo \"$2.fifo\" || exit 1; timeout 60 cat \"$2.fifo\" > \"$2\" & "
         "timeout 60 \"$0\" --sheet \"$2.fifo\" \"$1\" > /dev/null && wait",
         sheet},
        {"timeout 60 \"$0\" --sheet >(cat > \"$2\") \"$1\" > /dev/null", sheet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir pipe;
        const auto kept = pipe / "kept";
        BackgroundProcess shell(
            {"/bin/bash", "-c", c.script, reportProgram(), folder.path().string(), kept});
        EXPECT_EQ(shell.wait(std::chrono::seconds(90)), 0) << shell.err();
        // A process substitution's reader may still be writing when the shell is done.
        EXPECT_TRUE(BackgroundProcess::waitFor([&] {
            return std::filesystem::exists(kept) && readFile(kept) == c.kept;
        })) << (std::filesystem::exists(kept) ? readFile(kept) : "nothing kept");
    }
}
#endif

TEST(ReportProgram, SkipsEachKindOfForeignFileWithOneLineAndGoesOn) {
    struct Bad {
        std::string name;
        std::string bytes;
        std::string reason;
    };
    const std::string row = "20261215T203000,Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,3,1,912.457\n";
    const Bad bad[] = {
        {"empty.csv", "", "empty file"},
        {"other-header.csv", "Name,Goals\nNova7,2\n", "not a match file"},
        {"unclosed-quote.csv", kHeader + "20261215T203000,\"Alpha_Ranked,0,Nova7\n",
         "broken quoting"},
        {"stray-quote.csv", kHeader + "20261215T203000,Alpha\"Ranked,0,Nova7,1,1,1,1,1,1,1,1,1,9\n",
         "broken quoting"},
        {"short-row.csv", kHeader + row + "20261215T203000,Alpha_Ranked,1,Quill,210\n",
         "row 3 has 5 fields, expected 14"},
        {"long-row.csv", kHeader + "x," + row, "row 2 has 15 fields, expected 14"},
        {"year-one.csv", kHeader + "00010101T100000,Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,3,1,9\n",
         "Timestamp \"00010101T100000\" is not YYYYMMDDThhmmss of a year from 1970 to 9999"},
        {"bad-number.csv",
         kHeader + "20261215T203000,Alpha_Ranked,0,Nova7,lots,2,1,3,5,1,1,3,1,9\n",
         "Score \"lots\" is not a whole number"},
    };
    TempDir folder;
    writeMatch(folder.path(), duel("20261215T120000", "Alpha_Ranked", true, 900.0f), true);
    for (const auto& b : bad) {
        writeFile(folder / b.name, b.bytes);
    }

    const auto result = report({"--json", folder.path().string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto out = json::parse(result.out);
    EXPECT_EQ(out["files"], 1);
    EXPECT_EQ(out["skipped"], std::size(bad));
    EXPECT_EQ(out["modes"][0]["matches"], 1) << "the good file is still reported";

    const auto errors = lines(result.err);
    ASSERT_EQ(errors.size(), std::size(bad)) << result.err;
    for (const auto& b : bad) {
        const auto prefix = "scorvane-report: skipped " + (folder / b.name) + ": ";
        const auto line = std::find_if(errors.begin(), errors.end(), [&](const std::string& l) {
            return l.rfind(prefix, 0) == 0;
        });
        ASSERT_NE(line, errors.end()) << b.name << "\n" << result.err;
        EXPECT_NE(line->find(b.reason), std::string::npos) << *line;
    }
}

TEST(ReportProgram, ExitStatusForBadUsageAndBadFolders) {
    TempDir folder;
    const auto matchFile =
        writeMatch(folder.path(), duel("20261215T120000", "Alpha_Ranked", true, 900.0f));
    const auto matchBytes = readFile(matchFile);
    TempDir empty;
    TempDir noMatches;
    writeFile(noMatches / "notes.txt", "hello\n");
    TempDir onlyForeign;
    writeFile(onlyForeign / "other.csv", "a,b\n1,2\n");
    const auto good = folder.path().string();
    TempDir tie; // Nova7 and the rival are each in the one file
    writeMatch(tie.path(), duel("20261215T120000", "Duel", true, 900.0f));
    // Ways to reach the match file under another name.
    TempDir links;
    std::filesystem::create_hard_link(matchFile, links / "hard.html");
    const auto matchName = utf8(matchFile);
    const auto linkName = links / "link.html";
    const auto pageOverLink = links / "page.html";
#if !defined(_WIN32)
    std::filesystem::create_symlink(matchFile, linkName);
    std::filesystem::create_symlink(matchFile, links / "page.html.new");
#endif

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err; // a part of standard error
    };
    TempDir typed;
    const auto typedRatings = typed / "ratings.csv";
    writeFile(typedRatings, "Timestamp,Game mode,MMR,Source\n20261215T120000,Duel,900,typed\n");
    std::vector<Case> cases = {
        {{}, 2, "no FOLDER given"},
        {{good, good}, 2, "more than one FOLDER"},
        {{"--bogus", good}, 2, "unknown option --bogus"},
        {{good, "--player"}, 2, "--player needs a value"},
        {{"--since", "2026-13-01", good}, 2, "--since takes a date as YYYY-MM-DD"},
        {{"--since=15.12.2026", good}, 2, "--since takes a date"},
        {{"--html=", good}, 2, "--html needs a file name"},
        {{"--open", good}, 2, "--open needs --html FILE"},
        {{empty / "missing"}, 2, "no such folder"},
        {{empty.path().string()}, 2, "no match files (.csv) below"},
        {{noMatches.path().string()}, 2, "no match files (.csv) below"},
        {{onlyForeign.path().string()}, 2, "could be read as a match file"},
        {{"--since", "0999-12-31", good}, 2, "YYYY-MM-DD of a year from 1970 to 9999, not"},
        {{"--since=1969-12-31", good}, 2, "of a year from 1970 to 9999, not 1969-12-31"},
        {{"--html", folder / "20261215T120000_Alpha_Ranked_WIN_1-0.CSV", good},
         2,
         "a page does not go in a .csv file"},
        // Windows drops the dots and spaces that end a name.
        {{"--html", folder / "s/x.csv.", good},
         2,
         "a page does not go in a .csv file, which may be a match file (Windows opens it as " +
             utf8(folder.path() / "s" / "x.csv") + ")"},
        {{"--html", empty / "x.csv ", good}, 2, "a page does not go in a .csv file"},
        {{"--html", empty / "x.csv . .", good}, 2, "a page does not go in a .csv file"},
        {{"--watch", "--overlay", empty / "x.CSV.", good}, 2, "a page does not go in a .csv"},
        // Windows itself opens the trimmed name, so there the file is read as the match it is.
        {{"--sheet", matchName + ".", good},
         2,
#if defined(_WIN32)
         "is a match file; write the sheet to another file"},
#else
         "--sheet " + matchName + ". is opened on Windows as " + matchName +
             ", which is a match file; write the sheet to another file"},
#endif
        {{"--sheet", matchName + " . ", good}, 2, "is a match file"},
        // A match file under another name.
        {{"--html", links / "hard.html", good}, 2, "hard.html is a match file; write the page"},
        {{"--watch", "--overlay", links / "hard.html", good}, 2, "hard.html is a match file"},
        // The ratings typed in are no sheet's to replace.
        {{"--sheet", typedRatings, good}, 2, "ratings.csv is the ratings file; write the sheet"},
        {{"--html", good, good}, 2, "is a folder"},
        {{"--html", empty / "no-such-folder/page.html", good},
         1,
         "cannot write the page " + (empty / "no-such-folder/page.html") +
             ": No such file or directory"},
        {{"--sheet=", good}, 2, "--sheet needs a file name"},
        {{"--sheet", empty / "no-such-folder/sheet.csv", good},
         1,
         "cannot write the sheet " + (empty / "no-such-folder/sheet.csv") +
             ": No such file or directory"},
        {{"--sheet", good, good}, 2, "--sheet " + good + " is a folder"},
        {{"--sheet", matchFile.string(), good},
         2,
         "is a match file; write the sheet to another file"},
        {{"--player", "Nova", good},
         2,
         "no matches of Nova; the names in the most match files: Nova7 (1), Rival "
         "20261215T120000 (1)\n"},
        {{"--player", "Nova7", "--since", "2026-12-16", good}, 2, "no matches of Nova7 from"},
        {{"--player", "--json", good},
         2,
         "no matches of --json;"}, // a name may look like an option
        {{"--since=2026-12-15", "--player=Nova7", "--json", "--", good}, 0, ""},
        {{"--watch", "--since=2026-12-15", good}, 2, "--watch takes none of"},
        {{"--watch", "--html=page.html", good}, 2, "--watch takes none of"},
        {{"--watch", "--sheet=sheet.csv", good}, 2, "--watch takes none of"},
        {{"--overlay=live.html", good}, 2, "go with --watch"},
        {{"--watch", "--session-start=20261215", good}, 2, "takes a time as YYYYMMDDThhmmss"},
        {{"--watch", "--session-start=20261231T246000", good}, 2, "YYYYMMDDThhmmss"},
        {{"--watch", "--overlay", folder / "a.CSV", good}, 2, "a page does not go in a .csv"},
        {{"--watch", "--overlay", empty.path().string(), good}, 2, "is a folder"},
        {{"--watch", empty / "missing"}, 2, "no such folder"},
        {{"--watch", empty.path().string()}, 2, "name the player with --player NAME"},
        {{"--watch", tie.path().string()}, 2, "name the player to watch with --player NAME"},
    };
#if !defined(_WIN32) // Windows takes the ".." from the text alone, and finds the folder
    cases.push_back({{utf8(folder.path() / "nothing-here" / "..")}, 2, "no such folder"});
    // Links: refused where they lead to a match file, replaced, never written through.
    cases.push_back({{"--html", linkName, good}, 2, "link.html is a link to a match file"});
    cases.push_back({{"--watch", "--overlay", linkName, good}, 2, "is a link to a match file"});
    cases.push_back({{"--sheet", linkName, good}, 2, "is a link to a match file"});
    cases.push_back({{"--html", pageOverLink, good}, 0, ""});
#endif
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& argument : c.arguments) {
            shown += " " + argument;
        }
        SCOPED_TRACE(shown);
        const auto result = report(c.arguments);
        EXPECT_EQ(result.exitCode, c.status) << result.err;
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        }
        if (c.status != 2) {
            EXPECT_NE(result.out.find("Nova7"), std::string::npos) << "the report is printed";
        }
        if (c.status == 2 && c.err.find("FOLDER") != std::string::npos) {
            EXPECT_NE(result.err.find("usage: scorvane-report"), std::string::npos);
        }
    }

    EXPECT_EQ(listTree(folder.path()).size(), 1u) << "a refused page changes nothing";
    EXPECT_EQ(readFile(matchFile), matchBytes) << "a refused sheet changes nothing";
#if defined(_WIN32)
    EXPECT_EQ(listTree(links.path()), (std::vector<std::string>{"hard.html"}));
#else
    EXPECT_EQ(listTree(links.path()),
              (std::vector<std::string>{"hard.html", "link.html", "page.html"}));
    EXPECT_TRUE(std::filesystem::is_symlink(linkName));
    EXPECT_NE(readFile(pageOverLink).find("<html"), std::string::npos);
#endif
    EXPECT_TRUE(listTree(empty.path()).empty());

    const auto help = report({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: scorvane-report [--player NAME]", 0), 0u) << help.out;
}

// The refusals above start --watch: were one of them not refused, the watch would run until
// stopped. The run then fails the test when its time is up, instead of holding the suite.
TEST(ReportProgram, AWatchThatIsNotRefusedFailsTheTestWhenItsTimeIsUp) {
    TempDir folder;
    writeMatch(folder.path(), duel("20261215T120000", "Alpha_Ranked", true, 900.0f));
    ::testing::TestPartResultArray failures;
    ProcessResult result;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        result = runProcess({reportProgram(), "--watch", "--player=Nova7", folder.path().string()},
                            "", {}, std::chrono::seconds(2));
    }
    EXPECT_EQ(result.exitCode, -1);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("still ran after 2000 ms"),
              std::string::npos)
        << failures.GetTestPartResult(0).message();
}

TEST(ReportProgram, FoldersThatCannotBeListedAreNamedAndTheWalkGoesOn) {
#if defined(_WIN32)
    GTEST_SKIP() << "folder rights here are POSIX modes";
#else
    // Root reads every folder: the program runs as nobody instead.
    std::vector<std::string> asUser;
    if (::geteuid() == 0) {
        if (!std::filesystem::exists("/usr/bin/setpriv")) {
            GTEST_SKIP() << "running as root, and no setpriv (util-linux) to drop the rights";
        }
        asUser = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), reportProgram());
        arguments.insert(arguments.begin(), asUser.begin(), asUser.end());
        return runProcess(arguments);
    };
    using std::filesystem::perms;
    TempDir folder;
    writeMatch(folder.path(), duel("20261215T120000", "Alpha_Ranked", true, 900.0f), true);
    writeMatch(folder.path(), duel("20261216T120000", "Alpha_Ranked", true, 910.0f), true);
    std::filesystem::permissions(folder / "2026-12-16", perms::none);

    const auto asJson = run({"--json", folder.path().string()});
    const auto table = run({folder.path().string()});
    std::filesystem::permissions(folder.path(), perms::none);
    const auto closed = run({folder.path().string()});
    std::filesystem::permissions(folder.path(), perms::owner_all);
    std::filesystem::permissions(folder / "2026-12-16", perms::owner_all);

    const auto skippedLine = "scorvane-report: skipped folder " + (folder / "2026-12-16") +
                             ": cannot be listed: Permission denied\n";
    EXPECT_EQ(asJson.exitCode, 0) << asJson.err;
    EXPECT_EQ(asJson.err, skippedLine);
    const auto out = json::parse(asJson.out);
    EXPECT_EQ(out["files"], 1);
    EXPECT_EQ(out["skipped_folders"], 1);
    EXPECT_EQ(table.err, skippedLine);
    EXPECT_NE(table.out.find("\n1 match file read, 0 skipped, 1 folder not readable\n"),
              std::string::npos)
        << table.out;
    EXPECT_EQ(closed.exitCode, 2);
    EXPECT_EQ(closed.err,
              "scorvane-report: cannot read " + folder.path().string() + ": Permission denied\n");
#endif
}

TEST(ReportProgram, PlainTables) {
    TempDir folder;
    writeMatch(folder.path(), duel("20261215T203000", "Alpha_Ranked", true, 912.457f), true);
    auto mvp = duel("20261215T213000", "Alpha_Ranked", true, 925.0f);
    mvp.players[0].mvp = 1;
    writeMatch(folder.path(), mvp, true);
    writeMatch(folder.path(), duel("20261216T100000", "Alpha_Ranked", false, 915.5f));
    writeMatch(folder.path(), duel("20261216T120000", "Beta", true, 1e6f));
    // Copies of one match, renamed and in a folder of their own.
    const auto copied =
        writeMatch(folder.path(), duel("20261216T120000", "Beta", true, 1e6f), true);
    std::filesystem::rename(copied, copied.parent_path() / "copy of it.csv");
    writeMatch(folder / "old", duel("20261216T100000", "Alpha_Ranked", false, 915.5f));

    const auto result = report({folder.path().string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "Player: Nova7 (the name in the most match files: 4 of 4)\n"
              "4 match files read, 0 skipped, 2 copies\n"
              "\n"
              "Season: 3-1 in 4 matches, 75.0% won, 1 MVP (25.0%), "
              "0.25 goals per shot (4 of 16)\n"
              "\n"
              "Game mode     Matches  Wins  Losses  Win rate  MVPs  Best run  Streak  "
              "MMR first  MMR last  Change  MMR peak           Peak at  "
              "Score  Goals  Assists  Saves  Shots\n"
              "Alpha_Ranked        3     2       1     66.7%     1         2      L1    "
              "912.457     915.5  +3.043       925  2026-12-15 21:30  "
              "300.0   1.00     2.00   3.00   4.00\n"
              "Beta                1     1       0    100.0%     0         1      W1    "
              "  1e+06     1e+06       0     1e+06  2026-12-16 12:00  "
              "300.0   1.00     2.00   3.00   4.00\n"
              "Best run: longest win streak. Score, Goals, Assists, Saves, Shots: per match.\n"
              "\n"
              "Date        Matches  Wins  Losses\n"
              "2026-12-15        2     2       0\n"
              "2026-12-16        2     1       1\n"
              "\n"
              "Opponent               Matches  Wins  Losses  Win rate\n"
              "Rival 20261215T203000        1     1       0    100.0%\n"
              "Rival 20261215T213000        1     1       0    100.0%\n"
              "Rival 20261216T100000        1     0       1      0.0%\n"
              "Rival 20261216T120000        1     1       0    100.0%\n");
}

TEST(ReportProgram, TheTableShowsTenTeammatesAndCountsTheRest) {
    TempDir folder;
    for (int i = 0; i < 12; ++i) {
        auto match = duel("202612" + std::to_string(10 + i) + "T200000", "Beta", true, 500.0f);
        // Mate 00 plays every match, the others one each.
        match.players.push_back(
            player("Mate " + std::string(i < 10 ? "0" : "") + std::to_string(i)));
        match.players.push_back(player("Mate 00"));
        writeMatch(folder.path(), match);
    }
    const auto result = report({"--player", "Nova7", folder.path().string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto out = lines(result.out);
    const auto header = std::find_if(out.begin(), out.end(), [](const std::string& line) {
        return line.rfind("Teammate ", 0) == 0;
    });
    ASSERT_GE(out.end() - header, 12) << result.out;
    EXPECT_EQ(header[1], "Mate 00        12    12       0    100.0%");
    EXPECT_EQ(header[2].substr(0, 7), "Mate 01");
    EXPECT_EQ(header[10].substr(0, 7), "Mate 09");
    EXPECT_EQ(header[11], "and 2 more teammates (--json lists them all)");
    EXPECT_EQ(json::parse(report({"--json", folder.path().string()}).out)["teammates"].size(), 12u);
}

TEST(ReportProgram, WideNamesKeepTheColumnsInLine) {
    struct Case {
        std::string mode;
        std::size_t columns; // on a terminal
    };
    const Case cases[] = {
        {"Alpha", 5},
        {"Cafe\u0301", 4},         // a combining accent takes no column
        {"Rocket\U0001F680", 8},   // an emoji takes two
        {"\u30E9\u30F3\u30AF", 6}, // Japanese
        {"\u6392\u4F4D\u8D5B", 6}, // Chinese
        {"\uD55C\uAD6D", 4},       // Korean
    };
    TempDir folder;
    int minute = 10;
    for (const auto& c : cases) {
        writeMatch(folder.path(),
                   duel("20261215T10" + std::to_string(minute++) + "00", c.mode, true, 900.0f));
    }
    const auto result = report({folder.path().string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // "Game mode" is the widest first cell: nine columns, then two between the columns and
    // the match count right-aligned under "Matches".
    for (const auto& c : cases) {
        const auto line = c.mode + std::string(9 - c.columns + 2 + 6, ' ') + "1  ";
        EXPECT_NE(result.out.find("\n" + line), std::string::npos) << c.mode << "\n" << result.out;
    }
}

TEST(ReportProgram, RatingsThatAreNotNumbersStayOutOfTheFigures) {
    TempDir folder;
    writeMatch(folder.path(), duel("20261215T100000", "Alpha", true, 900.0f));
    writeMatch(folder.path(),
               duel("20261215T110000", "Alpha", false, std::numeric_limits<float>::quiet_NaN()));
    writeMatch(folder.path(),
               duel("20261215T120000", "Beta", true, -std::numeric_limits<float>::infinity()));
    const auto page = folder / "page.html";

    const auto asJson = report({"--json", folder.path().string()});
    const auto table = report({"--html", page, folder.path().string()});

    ASSERT_EQ(asJson.exitCode, 0) << asJson.err;
    const auto out = json::parse(asJson.out);
    EXPECT_EQ(out["files"], 3);
    EXPECT_EQ(out["modes"][0]["matches"], 2);
    EXPECT_EQ(out["modes"][0]["mmr_last"], 900.0);
    EXPECT_EQ(out["modes"][1]["wins"], 1);
    for (const char* key : {"mmr_first", "mmr_last", "mmr_change"}) {
        EXPECT_TRUE(out["modes"][1][key].is_null()) << key;
    }
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("W1" + std::string(10, ' ') + "-" + std::string(9, ' ') + "-" +
                             std::string(7, ' ') + "-"),
              std::string::npos)
        << table.out;
    const auto html = readFile(page);
    EXPECT_NE(html.find("No match of this game mode has a rating."), std::string::npos);
    EXPECT_EQ(occurrences(html, "<circle"), 2u) << "Alpha's chart has one dot in each drawing";
    for (const char* text : {"nan", "inf", "NaN"}) {
        EXPECT_EQ(html.find(std::string("MMR ") + text), std::string::npos) << text;
    }
}

TEST(ReportProgram, TypedRatingsStandInForOnlineMatchesAndSayWhereTheyComeFrom) {
    TempDir folder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    writeMatch(folder.path(), duel("20261215T100000", "Online", true, nan));
    writeMatch(folder.path(), duel("20261215T110000", "Online", false, nan));
    writeMatch(folder.path(), duel("20261215T120000", "Offline", true, 700.0f));
    writeFile(folder / "ratings.csv", "Timestamp,Game mode,MMR,Source\n"
                                      "20261215T093000,Online,1000,typed\n"
                                      "20261215T103000,Online,1012.5,typed\n"
                                      "20261215T103000,Online,1e9,typed\n"
                                      "20261215T113000,Online,1004,typed\n"
                                      "20261215T113000,Offline,2000,typed\n");
    const auto page = folder / "page.html";

    const auto asJson = report({"--json", folder.path().string()});
    const auto table = report({"--html", page, folder.path().string()});

    ASSERT_EQ(asJson.exitCode, 0) << asJson.err;
    EXPECT_EQ(asJson.err, "scorvane-report: skipped " + (folder / "ratings.csv") +
                              " line 4: MMR is not a rating from 0 to 3000 with at most two "
                              "decimals\n");
    const auto out = json::parse(asJson.out);
    EXPECT_EQ(out["files"], 3) << "ratings.csv is no match file";
    EXPECT_EQ(out["skipped"], 0);
    const auto& offline = out["modes"][0];
    EXPECT_EQ(offline["mmr_source"], "match files");
    EXPECT_EQ(offline["mmr_last"], 700.0) << "a checkpoint never replaces a file's rating";
    EXPECT_EQ(offline["checkpoints"].size(), 1u);
    const auto& online = out["modes"][1];
    EXPECT_EQ(online["mmr_source"], "typed checkpoints");
    EXPECT_EQ(online["mmr_first"], 1000.0);
    EXPECT_EQ(online["mmr_last"], 1004.0);
    EXPECT_EQ(online["mmr_change"], 4.0);
    EXPECT_EQ(online["mmr_peak"], 1012.5);
    EXPECT_EQ(online["mmr_peak_stamp"], "20261215T103000");
    EXPECT_EQ(online["checkpoints"], json::parse(R"([{"stamp": "20261215T093000", "mmr": 1000.0},
                              {"stamp": "20261215T103000", "mmr": 1012.5},
                              {"stamp": "20261215T113000", "mmr": 1004.0}])"));

    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("1000 typed  1004 typed  +4 typed  1012.5 typed"), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("MMR typed: "), std::string::npos) << table.out;
    const auto html = readFile(page);
    EXPECT_EQ(occurrences(html, "<polygon class=\"checkpoint\""), 6u)
        << "three checkpoints in each drawing";
    EXPECT_EQ(occurrences(html, "<polyline class=\"checkpoint-line\""), 2u);
    EXPECT_EQ(occurrences(html, "<circle"), 2u) << "only Offline's one rated match is a dot";
    EXPECT_NE(html.find("the diamonds are the ratings you typed in"), std::string::npos);
}

TEST(ReportProgram, NamesCannotSteerTheTerminalOrBreakTheJson) {
    TempDir folder;
    const std::string sneaky = "\x1b[31mRed\x07 caf\xff \xc2\x9b"
                               "2J";
    for (const auto& time : {"20261215T100000", "20261215T110000"}) {
        auto match = duel(time, "Alpha_Ranked", true, 900.0f);
        match.players[0].name = sneaky;
        writeMatch(folder.path(), match);
    }

    const auto table = report({folder.path().string()});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(table.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(table.out.find('\x07'), std::string::npos);
    EXPECT_EQ(table.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(table.out.find("Player: ?[31mRed? caf? ?2J ("), std::string::npos) << table.out;

    const auto asJson = report({"--json", folder.path().string()});
    ASSERT_EQ(asJson.exitCode, 0) << asJson.err;
    EXPECT_EQ(json::parse(asJson.out)["player"], "\x1b[31mRed\x07 caf\xEF\xBF\xBD \xc2\x9b"
                                                 "2J");
}

} // namespace
} // namespace scorvane::test
