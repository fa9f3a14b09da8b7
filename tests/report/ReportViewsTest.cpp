/*
 * Checks the HTML page, the plain-text views and the rating form by searching what they render for
 * exact fragments. The first two tests write match files into a temporary folder and build the
 * report from them, so reading and counting are covered along with the drawing. The headline,
 * chart and summary tests fill a report::Report by hand and call a renderer directly, which lets
 * them use figures that need not add up. Small lambdas cut a table, row, cell or label out of the
 * page by its markup, so a changed class name or attribute order fails here even when the page
 * looks the same. The tests share no state.
 */
#include "scorvane-report/views/DisplayWidth.h"
#include "scorvane-report/views/Page.h"
#include "scorvane-report/views/RatingForm.h"
#include "scorvane-report/views/ReportTexts.h"
#include "scorvane-report/views/Summary.h"
#include "scorvane-report/views/TextTables.h"
#include "season/Report.h"

#include "MatchFiles.h"
#include "SeasonReports.h"
#include "TempDir.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace scorvane::test {
namespace {

using report::ReportOptions;

// The page lists the first twenty of each side, most matches first and then by name, and says
// how many more the JSON has.
TEST(ReportCompanions, ThePageShowsTheFirstTwentyOfEachSide) {
    // Gives the names from the stem plus last down to the stem plus A, both ends included: 'V'
    // makes 22 names and 'U' makes 21, each more than the twenty the page lists.
    const auto named = [](const char* stem, char last) {
        std::vector<std::string> names;
        for (char letter = last; letter >= 'A'; --letter) { // written against the page's order
            names.push_back(stem + std::string(1, letter));
        }
        return names;
    };
    // Nova7 and the mates go on team 0 and the foes on team 1; that number alone decides in which
    // of the two tables a name is expected.
    const auto match = [](std::string time, const std::vector<std::string>& mates,
                          const std::vector<std::string>& foes) {
        MatchRows made;
        made.time = std::move(time);
        made.players.push_back(player("Nova7", 0));
        for (const auto& name : mates) {
            made.players.push_back(player(name, 0));
        }
        for (const auto& name : foes) {
            made.players.push_back(player(name, 1));
        }
        return made;
    };
    TempDir folder;
    writeMatch(folder.path(), match("20261215T100000", named("Mate", 'V'), named("Foe", 'U')));
    // These four names now have two matches against one for the others, so they must move to the
    // top. The mates are again given against name order, so the tie between them has to be sorted
    // too.
    writeMatch(folder.path(), match("20261215T110000", {"MateU", "MateK", "MateC"}, {"FoeU"}));
    ReportOptions options;
    // MateC, MateK, MateU and FoeU are in both files as well, so the number of files alone would
    // not single out Nova7.
    options.player = "Nova7";
    const auto page = report::renderHtml(reportOf(folder.path(), options));

    // Collects the row headings of one table in page order. When no heading is left, find gives
    // npos, which is never less than end, so the loop also stops if the table is the last one or
    // is not there at all.
    const auto rowsOf = [&page](const std::string& table) {
        std::vector<std::string> names;
        const auto start = page.find("<table class=\"" + table + "\">");
        const auto end = page.find("</table>", start);
        const std::string open = "<th scope=\"row\">";
        for (auto at = page.find(open, start); at < end; at = page.find(open, at)) {
            // Steps past the tag to the name itself; the next search starts from here and so
            // cannot find the same heading again.
            at += open.size();
            names.push_back(page.substr(at, page.find("</th>", at) - at));
        }
        return names;
    };
    // Three mates with two matches come first, then seventeen of the rest from MateA on. MateT and
    // MateV fall off the end, which are the 2 more of the last check.
    EXPECT_EQ(
        rowsOf("teammates"),
        (std::vector<std::string>{"MateC", "MateK", "MateU", "MateA", "MateB", "MateD", "MateE",
                                  "MateF", "MateG", "MateH", "MateI", "MateJ", "MateL", "MateM",
                                  "MateN", "MateO", "MateP", "MateQ", "MateR", "MateS"}));
    EXPECT_EQ(rowsOf("opponents"),
              (std::vector<std::string>{"FoeU", "FoeA", "FoeB", "FoeC", "FoeD", "FoeE", "FoeF",
                                        "FoeG", "FoeH", "FoeI", "FoeJ", "FoeK", "FoeL", "FoeM",
                                        "FoeN", "FoeO", "FoeP", "FoeQ", "FoeR", "FoeS"}));
    EXPECT_NE(page.find("and 2 more teammates (--json lists them all)."), std::string::npos);
}

// What the page shows of the records, the teammates and the week, from a season of four
// matches: Tuesday 23:59:59 won and 2026-12-16 00:00:00 won with Quill, then on Thursday one
// lost and one without a winner.
TEST(ReportPageContents, RecordsTeammatesAndTheWeek) {
    TempDir folder;
    const struct {
        const char* time;
        char result; // W, L, or - for no winner
        std::int32_t goals;
        bool quill;
    } kMatches[] = {{"20261215T235959", 'W', 1, true},
                    {"20261216T000000", 'W', 3, true},
                    {"20261217T200000", 'L', 3, false},
                    {"20261217T201500", '-', 0, false}};
    for (const auto& m : kMatches) {
        auto match = duel(m.time, "Alpha_Ranked", m.result == 'W', 900.0f);
        // duel is told only won or not, so a match without a winner is made as a lost one and then
        // has its winning team taken away.
        if (m.result == '-') {
            match.winningTeam = -1;
        }
        match.players[0].goals = m.goals;
        // Quill joins team 0 in the first two matches only, so the teammate's averages differ from
        // the season's: goals are (1 + 3) / 2 = 2.00 with Quill against (1 + 3 + 3 + 0) / 4 = 1.75
        // overall.
        if (m.quill) {
            match.players.push_back(player("Quill", 0));
        }
        writeMatch(folder.path(), match);
    }
    const auto page = report::renderHtml(reportOf(folder.path()));
    // Returns one table without its closing tag. An ASSERT cannot be used in a lambda that returns
    // a value, so EXPECT notes which table is missing before substr throws on the npos start.
    const auto table = [&page](const std::string& kind) {
        const auto start = page.find("<table class=\"" + kind + "\">");
        EXPECT_NE(start, std::string::npos) << kind;
        return page.substr(start, page.find("</table>", start) - start);
    };
    const auto records = table("records");
    // Three goals were scored on the 16th and again on the 17th; the record keeps the earlier
    // match. The streak runs over midnight, from the 15th to the 16th, and ends with Thursday's
    // loss.
    for (const char* row : {
             "<th scope=\"row\">Goals</th><td>3</td><td class=\"words\">2026-12-16 00:00</td>"
             "<td>Alpha_Ranked</td>",
             "<th scope=\"row\">Win streak</th><td>2</td><td class=\"words\">2026-12-15 to "
             "2026-12-16</td><td>any</td>",
         }) {
        EXPECT_NE(records.find(row), std::string::npos) << row << "\n" << records;
    }
    const auto teammates = table("teammates");
    for (const char* part : {"<th scope=\"col\">Your goals (season 1.75)</th>",
                             "<th scope=\"col\">Your score (season 300.0)</th>",
                             "<td>100.0%</td><td>2.00</td><td>3.00</td><td>300.0</td>"}) {
        EXPECT_NE(teammates.find(part), std::string::npos) << part << "\n" << teammates;
    }
    // The averages of the player's own goals and score belong to the teammates table alone.
    EXPECT_EQ(table("opponents").find("Your"), std::string::npos);

    // Every table counts the match without a winner apart, after the losses.
    for (const char* kind : {"modes", "days", "hours", "weekdays", "teammates", "opponents"}) {
        const auto shown = table(kind);
        EXPECT_NE(shown.find("<th scope=\"col\">Losses</th><th scope=\"col\">No result</th>"),
                  std::string::npos)
            << kind << "\n"
            << shown;
    }
    // The cells run matches, wins, losses, no result, win rate. The rate leaves out the match
    // without a winner: 2 of 3 is 66.7%, not 2 of 4, and with no decided match at all it reads
    // 0.0%. The mode name carries a break point after its underscore here, unlike in the records
    // table. The first entry spells out std::pair so that the braces after it have a type to take.
    for (const auto& [kind, row] : {
             std::pair{"modes", "<th scope=\"row\">Alpha_<wbr>Ranked</th><td>4</td><td>2</td>"
                                "<td>1</td><td>1</td><td>66.7%</td>"},
             {"days", "<th scope=\"row\">2026-12-17</th><td>2</td><td>0</td><td>1</td><td>1</td>"},
             {"days", "<th scope=\"row\">2026-12-16</th><td>1</td><td>1</td><td>0</td><td>0</td>"},
             {"hours", "<th scope=\"row\">20:00-21:00</th><td>2</td><td>0</td><td>1</td><td>1</td>"
                       "<td>0.0%</td>"},
             {"opponents", "<th scope=\"row\">Rival 20261217T201500</th><td>1</td><td>0</td>"
                           "<td>0</td><td>1</td><td>0.0%</td>"},
         }) {
        EXPECT_NE(table(kind).find(row), std::string::npos) << row << "\n" << table(kind);
    }

    // Seven weekdays of 24 hours; the cells played are filled and coloured, the rest plain.
    const auto week = table("week");
    // One heading row and seven days.
    EXPECT_EQ(occurrences(week, "<tr>"), 8u);
    // Four matches fill three cells, as the two on Thursday fall in the same hour: 168 - 3 = 165
    // stay empty.
    EXPECT_EQ(occurrences(week, "<td></td>"), 7u * 24 - 3);
    // The closing quote is part of the search, so it finds the day's own title and not that of a
    // cell, which goes on with the hours.
    const auto row = [&week](const char* day) {
        const auto start = week.find("title=\"" + std::string(day) + "\"");
        return week.substr(start, week.find("</tr>", start) - start);
    };
    // Hour 0 is the first cell of the row, so hour n is reached after n further steps. Searching
    // for the tag without its end matches both plain cells and those with a class.
    const auto cell = [](const std::string& cells, std::size_t hour) {
        std::size_t at = cells.find("<td");
        for (std::size_t i = 0; i < hour; ++i) {
            at = cells.find("<td", at + 1);
        }
        return cells.substr(at, cells.find("</td>", at) - at);
    };
    // A second before midnight and midnight itself must land in different days and hours: the last
    // cell of Tuesday and the first of Wednesday.
    EXPECT_EQ(cell(row("Tuesday"), 23),
              "<td class=\"r10\" title=\"Tuesday 23:00-00:00: 1 match, 1-0, 100.0% won\">1");
    EXPECT_EQ(cell(row("Wednesday"), 0),
              "<td class=\"r10\" title=\"Wednesday 00:00-01:00: 1 match, 1-0, 100.0% won\">1");
    EXPECT_EQ(cell(row("Thursday"), 20),
              "<td class=\"r0\" title=\"Thursday 20:00-21:00: 2 matches, "
              "0-1 (1 no result), 0.0% won\">2");
    EXPECT_NE(table("hours").find("<th scope=\"row\">23:00-00:00</th><td>1</td>"),
              std::string::npos);
    EXPECT_NE(table("weekdays")
                  .find("<th scope=\"row\">Thursday</th><td>2</td><td>0</td>"
                        "<td>1</td><td>1</td><td>0.0%</td>"),
              std::string::npos);
}

// The season line of the text report: counts in words, rates of the matches, goals per shot.
TEST(ReportHeadline, ReadsAsWords) {
    struct Case {
        report::SeasonTotal total;
        std::string line;
    };
    // The totals are matches, wins, losses, win rate, MVPs, goals and shots. 37 of 280 is 13.2%
    // and 112 of 360 is 0.31. The second case has one of each and no shots, so it needs the
    // singular forms and a wording that does not divide by zero.
    const Case cases[] = {
        {{280, 142, 138, 142.0 / 280, 37, 112, 360},
         "Season: 142-138 in 280 matches, 50.7% won, 37 MVPs (13.2%), 0.31 goals per shot "
         "(112 of 360)"},
        {{1, 0, 1, 0.0, 1, 1, 0},
         "Season: 0-1 in 1 match, 0.0% won, 1 MVP (100.0%), 1 goal, no shots"},
        {{2, 2, 0, 1.0, 0, 0, 3},
         "Season: 2-0 in 2 matches, 100.0% won, 0 MVPs (0.0%), 0.00 goals per shot (0 of 3)"},
    };
    for (const auto& c : cases) {
        report::Report shown;
        shown.player = "Nova7";
        shown.total = c.total;
        // The expected text runs on into the heading of the mode table, so the report gets one
        // blank mode.
        shown.modes.push_back({});
        const auto text = report::renderTable(shown);
        EXPECT_NE(text.find("\n\n" + c.line + "\n\nGame mode"), std::string::npos) << text;
    }
}

// The match axis of a chart: a date under each day's first match where there is room for it,
// and the last match's number, under its date only when that day has no label yet.
TEST(ReportChart, EachDayIsDatedOnce) {
    struct Case {
        const char* name;
        std::vector<unsigned> matchesPerDay; // from 2026-12-01 on, a day apart
        std::vector<std::string> labels;     // date or nothing, then the match number
    };
    // In the first case the days begin at matches 1, 2, 10, 11 and 12. Match 2 is 52.5 px after a
    // label and 11 is 52.5 px after the one at 10, so both go without; 12 is 105 px from 10 and
    // fits. In the last case day three begins at 14, too close to 13, so match 16 carries its
    // date.
    const Case cases[] = {
        // 17 matches are 52.5 px apart and a label takes 96 px: a day whose first match follows
        // the label before it closely has no label.
        {"days of one and many matches, labels with many, one and no matches between them",
         {1, 8, 1, 1, 6},
         {"2026-12-01 #1", "2026-12-03 #10", "2026-12-05 #12", " #17"}},
        {"one day", {12}, {"2026-12-01 #1", " #12"}},
        {"the last match alone on its day", {9, 1}, {"2026-12-01 #1", "2026-12-02 #10"}},
        {"the last day's first match crowded out: its last match is dated",
         {12, 1, 3},
         {"2026-12-01 #1", "2026-12-02 #13", "2026-12-03 #16"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report::ModeSummary mode;
        mode.mode = "Rumble";
        mode.mmrFirst = 900.0;
        for (std::size_t day = 0; day < c.matchesPerDay.size(); ++day) {
            for (unsigned match = 0; match < c.matchesPerDay[day]; ++match) {
                // Builds the time as the digits of date and clock: day 0, match 1 gives
                // 20261201100100, a minute after 10:00:00. Matches of a day must stay below 60 and
                // days below 32 for this to remain a real time.
                const auto time = (20261201 + day) * 1000000ull + 100000 + 100 * match;
                mode.points.push_back({time, true, 900.0 + match});
            }
        }
        report::Report shown;
        shown.player = "Nova7";
        shown.modes.push_back(mode);
        // The window's drawing; the phone's has its own room.
        const auto html = report::renderHtml(shown);
        const auto page = html.substr(0, html.find("</svg>"));
        std::vector<std::string> labels;
        for (auto at = page.find("class=\"tick match-tick\""); at != std::string::npos;
             at = page.find("class=\"tick match-tick\"", at + 1)) {
            // The date is the text right after the tick's tag, and the number is the next text
            // that starts with #; the + 2 skips the quote and bracket but keeps the #. A tick
            // without a date gives an empty first part, hence the leading space in " #17".
            const auto date = page.find('>', at) + 1;
            const auto number = page.find("\">#", date) + 2;
            labels.push_back(page.substr(date, page.find('<', date) - date) + " " +
                             page.substr(number, page.find('<', number) - number));
        }
        EXPECT_EQ(labels, c.labels);
    }
}

// The summary for a narrow console: however long the names and large the figures, every line
// keeps to the width, and the figures stay whole.
TEST(ReportSummary, KeepsToTheWidth) {
    report::Report shown;
    // The name is wider than the narrower of the two widths, and the reason below is wider than
    // both, so neither fits on a line uncut.
    shown.player = std::string(70, 'N');
    shown.why = "the name in the most match files: 280 of 280; tied with 2 other names, first in "
                "name order; --player picks another";
    shown.files = 280;
    shown.total = {280, 142, 138, 142.0 / 280, 37, 112, 360};
    // The last name has 21 wide characters, which take 42 columns but 63 bytes in UTF-8. That is
    // why lines are measured below with displayWidth and not by their length.
    const std::vector<std::string> names = {"Standard_Ranked", std::string(90, 'M'),
                                            "\u6392\u4F4D\u8D5B\u6392\u4F4D\u8D5B\u6392\u4F4D"
                                            "\u8D5B\u6392\u4F4D\u8D5B\u6392\u4F4D\u8D5B\u6392"
                                            "\u4F4D\u8D5B\u6392\u4F4D\u8D5B"};
    for (const auto& name : names) {
        report::ModeSummary mode;
        mode.mode = name;
        mode.matches = 1000;
        mode.wins = 501;
        mode.losses = 499;
        mode.winRate = 0.501;
        mode.mmrLast = -1234.56;
        mode.mmrChange = -1234.56;
        shown.modes.push_back(mode);
    }
    // A season with matches without a winner counts them too, and still keeps to the width.
    struct Case {
        int noResult;
        const char* modeLine;
    };
    for (const auto& c : {Case{0, "1000  501-499     50.1%  -1234.56  -1234.56\n"},
                          Case{12, "  501-499-12     50.1%  -1234.56  -1234.56\n"}}) {
        for (auto& mode : shown.modes) {
            mode.noResult = c.noResult;
        }
        // The season's count is the sum over the three modes, 36 when each has 12.
        shown.total.noResult = c.noResult * static_cast<int>(shown.modes.size());
        for (const std::size_t width : {80u, 60u}) {
            SCOPED_TRACE(::testing::Message() << width << " columns, " << c.noResult);
            const auto text = report::renderSummary(shown, width);
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                EXPECT_LE(report::displayWidth(line), width) << line;
            }
            // Long names are looked for only by their beginning, since they may be cut or wrapped,
            // while the figures must be there in full.
            for (const char* part :
                 {"Season: 142-138 in 280 matches,", "37 MVPs (13.2%)",
                  "0.31 goals per shot (112 of 360)", "\nStandard_", c.modeLine, "\nMMMMM"}) {
                EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
            }
            // The heading names the third figure only when there is a match without a winner to
            // count.
            EXPECT_EQ(text.find("W-L-N") != std::string::npos, c.noResult > 0) << text;
            EXPECT_EQ(text.find("--json"), std::string::npos);
        }
    }
}

// The summary's best hour and weekday: the highest win rate of those with ten matches or more,
// the more matches on a tie.
TEST(ReportSummary, BestHourAndWeekdayOfTenMatchesOrMore) {
    using Slots = std::vector<report::ClockSummary>;
    struct Case {
        const char* what;
        Slots hours, weekdays;
        std::string line;
    };
    // Each slot is its number, matches, wins, losses and win rate. Hours count from 0 to 23 and
    // weekdays from Monday as 0, so 5 is Saturday and 6 is Sunday. Nine matches at 100% stay out
    // while ten are enough; 20 of 31 is 64.5% and is shown as 65%.
    const Case cases[] = {
        {"none has ten", {{21, 9, 9, 0, 1.0}}, {{5, 9, 9, 0, 1.0}}, ""},
        {"the few with a higher rate are passed over",
         {{9, 5, 5, 0, 1.0}, {21, 31, 20, 11, 20.0 / 31}, {22, 10, 5, 5, 0.5}},
         {{5, 9, 9, 0, 1.0}},
         "Best: 21:00-22:00 (65% of 31)"},
        {"a weekday alone", {}, {{5, 44, 27, 17, 27.0 / 44}}, "Best: Saturday (61% of 44)"},
        {"ties go to the more matches; the last hour ends at midnight",
         {{2, 10, 5, 5, 0.5}, {23, 12, 6, 6, 0.5}},
         {{0, 10, 10, 0, 1.0}, {6, 20, 20, 0, 1.0}},
         "Best: 23:00-00:00 (50% of 12), Sunday (100% of 20)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        report::Report shown;
        shown.player = "Nova7";
        shown.modes.push_back({});
        shown.hours = c.hours;
        shown.weekdays = c.weekdays;
        EXPECT_EQ(report::bestLine(shown), c.line);
        const auto summary = report::renderSummary(shown, 80);
        const auto table = report::renderTable(shown);
        // With nothing to name, the whole line must go, its heading included.
        if (c.line.empty()) {
            EXPECT_EQ(summary.find("Best:"), std::string::npos) << summary;
            EXPECT_EQ(table.find("Best:"), std::string::npos) << table;
        } else {
            EXPECT_NE(summary.find("\n" + c.line + "\n\n"), std::string::npos) << summary;
            EXPECT_NE(table.find("\n" + c.line + "\n\n"), std::string::npos) << table;
        }
    }
}

// The mode names go into the form both as attribute values and as text, so quotes and angle
// brackets have to be escaped. The token is put in a data attribute, from where the form's script
// reads it and sends it as a request header.
TEST(RatingForm, OffersTheModesGivenInTheirOrderEscapedWithTheToken) {
    const auto form = report::renderRatingForm({"Duel", "<b>\"Hoops\"</b>", ""}, "a1b2");
    EXPECT_NE(form.find("data-token=\"a1b2\""), std::string::npos);
    const auto duel = form.find("<option value=\"Duel\">Duel</option>");
    const auto hoops = form.find("<option value=\"&lt;b&gt;&quot;Hoops&quot;&lt;/b&gt;\">");
    // Both must be found before they are compared: npos is the largest value, so a missing second
    // option would pass the order check.
    ASSERT_NE(duel, std::string::npos) << form;
    ASSERT_NE(hoops, std::string::npos) << form;
    EXPECT_LT(duel, hoops) << "in the order given: the latest played first";
    EXPECT_EQ(form.find("<b>"), std::string::npos);
    EXPECT_NE(form.find("type=\"number\" min=\"0\" max=\"3000\" step=\"0.01\""), std::string::npos);
    EXPECT_NE(form.find("'X-Scorvane-Token': form.dataset.token"), std::string::npos);
}

} // namespace
} // namespace scorvane::test
