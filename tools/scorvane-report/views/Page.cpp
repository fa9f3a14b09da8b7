/*
 * Builds the season report as one HTML string, and the JSON rows the served form of that page asks
 * for later. renderHtml appends the parts in reading order to a single string; seasonRowsJson
 * takes its rows from the same dayTable and companionTable, so rows loaded by a click have the
 * cells and order of those already shown. Cells stay plain text until appendHtmlTable escapes them
 * or the page's script sets them with textContent. A part's name ties it together: it is the
 * table's class, the button's data-part and the name in the address the script fetches.
 */
#include "Page.h"

#include "Chart.h"
#include "ReportTexts.h"
#include "SafeText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace scorvane::report {
namespace {

// Holds for a file and for the served page alike. Served, the first click on a companion table
// therefore asks from row 20, and the answer brings up to kRowsPerAnswer more.
constexpr std::size_t kCompanionsOnPage = 20;

// A name in a narrow column breaks after each '_' (Standard_ / Ranked) before anywhere else.
std::string breakableName(std::string_view name) {
    // Escaping comes first: done after the loop, it would turn the inserted tags into visible
    // text.
    std::string text = htmlText(name);
    // The search goes on just behind the underscore, at the inserted tag, which holds no
    // underscore itself, so the loop ends. Standard_Ranked becomes Standard_<wbr>Ranked.
    for (auto at = text.find('_'); at != std::string::npos; at = text.find('_', at + 1)) {
        text.insert(at + 1, "<wbr>");
    }
    return text;
}

// Takes plain text and escapes each cell here, so callers must not escape theirs first. The kind
// goes into the class attribute as it is and has to be a fixed word; for a part that loads more
// rows it must equal the part's name, as the script finds the table body by it.
void appendHtmlTable(std::string& out, const char* kind, const Row& header,
                     const std::vector<Row>& rows) {
    // The iterator appends to the string and keeps no position in it, so writes through it and
    // plain += can take turns.
    auto to = std::back_inserter(out);
    fmt::format_to(to, "<table class=\"{}\">\n<thead><tr>", kind);
    for (const auto& cell : header) {
        fmt::format_to(to, R"(<th scope="col">{}</th>)", htmlText(cell));
    }
    out += "</tr></thead>\n<tbody>\n";
    for (const auto& row : rows) {
        out += "<tr>";
        for (std::size_t column = 0; column < row.size(); ++column) {
            // A date and its time (or two dates) may go on two lines in a crowded table.
            const bool words = row[column].find(' ') != std::string::npos;
            // The first cell names its row and becomes a row header, which the style aligns left
            // and lets wrap. The script builds later rows the same way, a th and then td cells.
            if (column == 0) {
                fmt::format_to(to, R"(<th scope="row">{}</th>)", breakableName(row[column]));
            } else {
                fmt::format_to(to, "<td{}>{}</td>", words ? R"( class="words")" : "",
                               htmlText(row[column]));
            }
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
}

// Long names wrap rather than widen the page; tables too wide for a window scroll in their own
// box; charts take the page's width, drawn again for a phone so their text stays readable.
constexpr std::string_view kStyle =
    R"(body{font-family:system-ui,sans-serif;margin:1.5rem auto;max-width:84rem;padding:0 1rem;color:#1d2330;background:#fafbfc;overflow-wrap:break-word}
h1{font-size:1.6rem}h2{font-size:1.2rem;margin-top:2rem}
.table-scroll,.chart-scroll{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;margin:.5rem 0;font-size:.88rem;font-variant-numeric:tabular-nums}
th,td{padding:.3rem .32rem;border-bottom:1px solid #d8dde6;text-align:right;white-space:nowrap}
thead th{background:#eef1f5;white-space:normal;vertical-align:bottom}
thead th:first-child{text-align:left}
th[scope=row]{text-align:left;font-weight:600;white-space:normal;overflow-wrap:anywhere;min-width:9rem;max-width:16rem}
.companions{display:flex;flex-wrap:wrap;gap:0 2.5rem}.companions section{min-width:0;max-width:100%}
.note{font-size:.9rem;color:#596273}
.headline{font-size:1.15rem;line-height:1.6}.headline-title{font-weight:700;margin-right:.4rem}
.headline .fact{white-space:nowrap;margin-right:1.1rem}
figure{margin:1rem 0 2rem}figcaption{font-weight:600;margin-bottom:.3rem}
.mmr-chart{display:block;box-sizing:border-box;width:100%;height:auto;background:#fff;border:1px solid #d8dde6}.mmr-chart.narrow{display:none}
td.words{white-space:normal}
.card{display:inline-block;max-width:100%;box-sizing:border-box;background:#fff;border:1px solid #d8dde6;border-radius:6px;padding:.2rem .8rem}
table.week{table-layout:fixed;width:100%;max-width:64rem;border-collapse:separate;border-spacing:2px;font-size:.75rem}
table.week th,table.week td{padding:0;height:1.7rem;border:0;text-align:center;min-width:0;max-width:none;overflow-wrap:normal}
table.week thead th{background:none;font-weight:400;color:#596273;vertical-align:middle}
table.week tr>:first-child{width:2.6rem;text-align:left}
table.week td{background:#f3f4f6}
.r0,.r1,.r2{color:#fff}.r8,.r9,.r10{color:#fff}
table.week .r0{background:#c8413a}table.week .r1{background:#d25f57}table.week .r2{background:#dc7d76}table.week .r3{background:#e69c97}table.week .r4{background:#f0bcb8}table.week .r5{background:#e4e6ea}table.week .r6{background:#b9dcc3}table.week .r7{background:#95c9a4}table.week .r8{background:#70b585}table.week .r9{background:#4ca267}table.week .r10{background:#2f8f4e}
.mmr-chart .plot{fill:#fff}.mmr-chart .grid{stroke:#e4e8ee}.mmr-chart .axis{stroke:#596273}
.mmr-chart .tick{font-size:15px;fill:#3d4656}.mmr-chart .match-number{font-size:13px;fill:#596273}
.mmr-chart .axis-title{font-size:15px;fill:#1d2330}
.mmr-chart .line{fill:none;stroke:#3b6fd4;stroke-width:2}
.mmr-chart .point.win{fill:#2f8f4e}.mmr-chart .point.loss{fill:#c8413a}.mmr-chart .point.none{fill:#8a8f98}
.mmr-chart .checkpoint-line{fill:none;stroke:#7a4fc4;stroke-width:2;stroke-dasharray:6 4}.mmr-chart .checkpoint{fill:#7a4fc4}
@media (max-width:40rem){body{margin:1rem auto;padding:0 .6rem}h1{font-size:1.35rem}table{font-size:.85rem}th[scope=row]{min-width:8rem;max-width:10rem}.mmr-chart.wide{display:none}.mmr-chart.narrow{display:block}table.week{font-size:.55rem;border-spacing:1px}table.week tr>:first-child{width:1.9rem}table.week td.many{font-size:.42rem}table.week .minor{visibility:hidden}}
)";

// Rows from..from+count of one side of the player's companions; beside teammates, the player's
// own figures with each.
std::vector<Row> companionTable(const std::vector<Companion>& companions, std::size_t from,
                                std::size_t count, const OwnAverages* season) {
    // A start past the end is pulled back to the end and gives no rows. With 250 companions, from
    // 200 and count 200, the part is rows 200 to 249.
    from = std::min(from, companions.size());
    const auto end =
        companions.begin() + static_cast<std::ptrdiff_t>(std::min(companions.size(), from + count));
    const std::vector<Companion> part(companions.begin() + static_cast<std::ptrdiff_t>(from), end);
    // The names are passed on unchanged, not escaped, because the rows go either to
    // appendHtmlTable, which escapes them, or into JSON. The part is already cut to size, so its
    // own size is the limit.
    auto rows = companionRows(
        part, part.size(), [](std::string_view name) { return std::string(name); }, true);
    // These cells go behind those from companionRows, in the order goals, saves, score.
    // appendCompanions adds its header cells in the same order; change one and the other must
    // follow. A null season, as for opponents, leaves them out.
    if (season) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (const auto& [figure, decimals] :
                 {std::pair{&OwnAverages::goals, 2}, std::pair{&OwnAverages::saves, 2},
                  std::pair{&OwnAverages::score, 1}}) {
                rows[i].push_back(fixedDecimals(part[i].own.*figure, decimals));
            }
        }
    }
    return rows;
}

// The days as the page lists them: in date order in a file, newest first where served.
std::vector<Row> dayTable(const Report& report, std::size_t from, std::size_t count, PageUse use) {
    std::vector<Row> rows;
    std::vector<int> noResult;
    const auto& days = report.days;
    // The size is tested before the sum, so a very large from, which a query can hold, ends the
    // loop at once and gives an empty table.
    for (std::size_t at = from; at < days.size() && at < from + count; ++at) {
        // Served, the index counts back from the last day: of 100 days, row 0 is days[99] and row
        // 30 is days[69].
        const auto& day = use == PageUse::served ? days[days.size() - 1 - at] : days[at];
        rows.push_back(dayRow(day));
        noResult.push_back(day.noResult);
    }
    // The counts were gathered in step with the rows, after any reversal, so each stays with its
    // own day.
    addNoResult(rows, noResult);
    return rows;
}

// Where served, the next rows of a part are a click away.
void appendMore(std::string& out, const char* part, std::size_t shown, std::size_t all,
                const char* plural) {
    // The number of rows shown is also the index of the next one, so it serves as data-from. With
    // 45 rows and 30 shown, the button reads "15 more" and asks from 30. When everything is shown
    // there is no button.
    if (shown < all) {
        fmt::format_to(std::back_inserter(out),
                       "<p><button type=\"button\" class=\"more\" data-part=\"{}\" "
                       "data-from=\"{}\">{} more {}</button></p>\n",
                       part, shown, all - shown, plural);
    }
}

// One side of the player's companions as a titled table of the first few; beside teammates,
// the player's own figures with them, and over the season in the header.
void appendCompanions(std::string& out, const char* title, const char* side, const char* plural,
                      const std::vector<Companion>& companions, const OwnAverages* season,
                      PageUse use) {
    fmt::format_to(std::back_inserter(out), "<section>\n<h3>{}</h3>\n", title);
    // The section is closed here too, since the early return skips the closing tag at the end.
    if (companions.empty()) {
        out += "<p class=\"note\">None.</p>\n</section>\n";
        return;
    }
    out += "<div class=\"table-scroll\">\n";
    auto header = companionHeader(side, true);
    // The season's average stands in the heading so that each row's figure can be compared with
    // it.
    if (season) {
        for (const auto& [what, figure, decimals] : {std::tuple{"goals", &OwnAverages::goals, 2},
                                                     std::tuple{"saves", &OwnAverages::saves, 2},
                                                     std::tuple{"score", &OwnAverages::score, 1}}) {
            header.push_back(
                fmt::format("Your {} (season {})", what, fixedDecimals(season->*figure, decimals)));
        }
    }
    appendHtmlTable(out, plural, header, companionTable(companions, 0, kCompanionsOnPage, season));
    out += "</div>\n";
    // The served page loads the remaining rows by a button; a file has no script, so it only says
    // how many were left out. The count is capped at the list's size, so a short list gets no
    // button.
    if (use == PageUse::served) {
        appendMore(out, plural, std::min(companions.size(), kCompanionsOnPage), companions.size(),
                   plural);
    } else if (const auto more = moreLine(companions, kCompanionsOnPage, plural); !more.empty()) {
        out += "<p class=\"note\">" + htmlText(more) + ".</p>\n";
    }
    out += "</section>\n";
}

// Asks this server for the next rows of a part and sets them as text.
constexpr std::string_view kMoreRows = R"(<script>
document.addEventListener('click', function (event) {
  var button = event.target.closest('button.more');
  if (!button) { return; }
  button.disabled = true;
  fetch('/season/' + button.dataset.part + '.json?from=' + button.dataset.from, { cache: 'no-store' })
    .then(function (response) { return response.ok ? response.json() : Promise.reject(new Error(String(response.status))); })
    .then(function (answer) {
      var body = document.querySelector('table.' + button.dataset.part + ' tbody');
      answer.rows.forEach(function (cells) {
        var row = document.createElement('tr');
        cells.forEach(function (cell, at) {
          var box = document.createElement(at ? 'td' : 'th');
          if (!at) { box.scope = 'row'; }
          box.textContent = cell;
          row.appendChild(box);
        });
        body.appendChild(row);
      });
      if (answer.next === null) { button.remove(); return; }
      button.dataset.from = answer.next;
      button.disabled = false;
    })
    .catch(function () { button.disabled = false; button.textContent = 'Not loaded: try again'; });
});
</script>
)";

// The player's best match of each figure and longest run of wins.
void appendRecords(std::string& out, const Records& records) {
    std::vector<Row> rows;
    for (const auto& [what, record] :
         {std::pair{"Score", &records.score}, std::pair{"Goals", &records.goals},
          std::pair{"Assists", &records.assists}, std::pair{"Saves", &records.saves},
          std::pair{"Shots", &records.shots}}) {
        // A figure without a record gets no row, while the win streak below always has one.
        if (*record) {
            rows.push_back({what, std::to_string((*record)->value),
                            clockTime((*record)->time, false), modeName((*record)->mode)});
        }
    }
    // A streak is not tied to one game mode, hence "any". Without a win, the days and the mode are
    // both a dash.
    rows.push_back({"Win streak", std::to_string(records.winStreak), winStreakDays(records),
                    records.winStreak > 0 ? "any" : "-"});
    out += "<h2>Records</h2>\n<div class=\"card\">\n<div class=\"table-scroll\">\n";
    appendHtmlTable(out, "records", {"Record", "Best", "When", "Game mode"}, rows);
    out += "</div>\n</div>\n";
}

// Weekdays down, hours across: each cell the matches played then, coloured by their win rate.
void appendWeek(std::string& out, const Report& report) {
    // On a phone every third hour is labelled.
    constexpr int kLabelEvery = 3;
    // The style fixes the table's layout and hides the labels marked minor on a narrow screen,
    // leaving 0, 3, 6 and so on. They are hidden, not removed, so the columns stay in place.
    auto to = std::back_inserter(out);
    out += "<table class=\"week\">\n<thead><tr><th scope=\"col\"></th>";
    for (int hour = 0; hour < 24; ++hour) {
        fmt::format_to(to, R"(<th scope="col"{}>{}</th>)",
                       hour % kLabelEvery ? R"( class="minor")" : "", hour);
    }
    out += "</tr></thead>\n<tbody>\n";
    for (int weekday = 0; weekday < 7; ++weekday) {
        const auto name = weekdayName(weekday);
        fmt::format_to(to, R"(<tr><th scope="row" title="{}">{}</th>)", name, name.substr(0, 3));
        for (int hour = 0; hour < 24; ++hour) {
            // The grid is one flat run of 7 times 24 cells, Monday first: Wednesday at 15 is 2 *
            // 24 + 15 = 63.
            const auto& cell = report.weekHours[static_cast<std::size_t>(weekday * 24 + hour)];
            // An empty cell keeps its place in the row; without it the later hours would move
            // left. It gets no shade, so that no matches does not look like no wins.
            if (cell.matches == 0) {
                out += "<td></td>";
                continue;
            }
            // The win rate is rounded to one of eleven steps, r0 to r10, each with a colour in
            // kStyle: 0.64 gives r6. A rate outside 0 to 1 would name a class that has no colour.
            const auto shade = std::lround(cell.winRate * 10);
            // Counts of three digits are marked "many", which gets smaller type on a phone. The
            // title holds only fixed names and numbers, so it needs no escaping.
            fmt::format_to(to, R"(<td class="r{}{}" title="{} {}: {} {}, {}-{}{}, {} won">{}</td>)",
                           shade, cell.matches >= 100 ? " many" : "", name, hourSpan(hour),
                           cell.matches, cell.matches == 1 ? "match" : "matches", cell.wins,
                           cell.losses,
                           cell.noResult > 0 ? fmt::format(" ({} no result)", cell.noResult) : "",
                           percent(cell.winRate), cell.matches);
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
}

// One table serves both the hours and the weekdays; the flag decides whether a slot's number is
// written as a span of an hour or as a day's name.
void appendClockTable(std::string& out, const char* title, const char* kind, const char* first,
                      const std::vector<ClockSummary>& slots, bool hours) {
    std::vector<Row> rows;
    std::vector<int> counts;
    for (const auto& slot : slots) {
        rows.push_back({hours ? hourSpan(slot.slot) : weekdayName(slot.slot),
                        std::to_string(slot.matches), std::to_string(slot.wins),
                        std::to_string(slot.losses), percent(slot.winRate)});
        counts.push_back(slot.noResult);
    }
    // The rows are built without this column and the header gets it through withNoResult. Both
    // calls must use the same position, or the figures stand under the wrong headings.
    addNoResult(rows, counts);
    fmt::format_to(std::back_inserter(out),
                   "<section>\n<h3>{}</h3>\n<div class=\"table-scroll\">\n", title);
    appendHtmlTable(out, kind, withNoResult({first, "Matches", "Wins", "Losses", "Win rate"}),
                    rows);
    out += "</div>\n</section>\n";
}

} // namespace

// PageUse changes the content policy, the order and number of the days, what follows a shortened
// companion table, and whether the script is added. The rest is the same in both forms.
std::string renderHtml(const Report& report, PageUse use) {
    // Escaped once for the title, the summary and the line of an empty report. The charts are
    // given report.player as it stands.
    const auto player = htmlText(report.player);
    const bool served = use == PageUse::served;
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Even a name that slipped past escaping could run or fetch nothing; served, the page's
    // own script may ask its server alone, as the server's policy says too.
    out += served ? "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                    "style-src 'unsafe-inline'; script-src 'unsafe-inline'; connect-src 'self'\">\n"
                  : "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                    "style-src 'unsafe-inline'\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    auto to = std::back_inserter(out);
    // The style is passed as an argument, not written into the format string, where fmt would read
    // its braces as fields to fill.
    fmt::format_to(to,
                   "<title>Scorvane report: {}</title>\n<style>\n{}</style>\n</head>\n<body>\n"
                   "<h1>Scorvane report</h1>\n",
                   player, kStyle);
    fmt::format_to(
        to,
        R"(<p class="summary">Player <strong class="player">{}</strong> ({}).<br>{}.</p>)"
        "\n",
        player, htmlText(report.why), htmlText(filesLine(report)));
    // Without a game mode there is nothing to tabulate, so the page ends after one line; the
    // headline, records and charts are all left out.
    if (report.modes.empty()) {
        fmt::format_to(to, "<p>No matches of {}.</p>\n", player);
    } else {
        // Every table of the page counts the matches without a result, even none, as the
        // JSON does.
        std::vector<Row> modes;
        std::vector<int> counts;
        for (const auto& mode : report.modes) {
            modes.push_back(modeRow(mode, modeName(mode)));
            counts.push_back(mode.noResult);
        }
        addNoResult(modes, counts);
        out += "<p class=\"headline\"><span class=\"headline-title\">Season</span>";
        for (const auto& fact : headlineFacts(report.total)) {
            out += " <span class=\"fact\">" + htmlText(fact) + "</span>";
        }
        out += "</p>\n<h2>Game modes</h2>\n<div class=\"table-scroll\">\n";
        appendHtmlTable(out, "modes", withNoResult(kModeHeader), modes);
        out += "</div>\n<p class=\"note\">" + std::string(kAveragesNote) + "</p>\n";
        if (const auto note = typedNote(report.modes)) {
            out += "<p class=\"note typed\">" + htmlText(*note) + "</p>\n";
        }
        appendRecords(out, report.records);
        out += "<h2>Rating over the matches</h2>\n";
        for (const auto& mode : report.modes) {
            fmt::format_to(to, "<figure class=\"chart\">\n<figcaption>{}</figcaption>\n",
                           htmlText(modeName(mode)));
            // The first rating decides whether there is anything to draw. A mode without one keeps
            // its figure and caption, with a note in place of the chart.
            if (!mode.mmrFirst) {
                out += "<p class=\"note\">No match of this game mode has a rating.</p>\n";
            } else {
                if (mode.ratingSource == RatingSource::checkpoints) {
                    out +=
                        "<p class=\"note typed\">No match of this game mode has a rating: the "
                        "diamonds are the ratings you typed in, joined only to each other.</p>\n";
                }
                out += "<div class=\"chart-scroll\">\n";
                // Both drawings are put in the page and the style shows one of them by the
                // window's width, so a file can adapt without a script.
                appendChart(out, report.player, mode, kWideChart);
                appendChart(out, report.player, mode, kNarrowChart);
                out += "</div>\n";
            }
            out += "</figure>\n";
        }
        // A file lists all days; the served page starts with the newest 30. The heading below
        // states the order that dayTable used.
        const auto days = dayTable(report, 0, served ? kRowsAtFirst : report.days.size(), use);
        out += served ? "<h2>Days, newest first</h2>\n" : "<h2>Days</h2>\n";
        out += "<div class=\"table-scroll\">\n";
        appendHtmlTable(out, "days", withNoResult(kDayHeader), days);
        out += "</div>\n";
        if (served) {
            // The size of the table just built, not kRowsAtFirst, is the next start: with 12 days
            // it is 12 of 12, and no button appears.
            appendMore(out, "days", days.size(), report.days.size(), "days");
        }
        out += "<h2>When you play</h2>\n<p class=\"note\">Matches by weekday and "
               "hour of the day, coloured by win rate from red (none won) to green (all "
               "won).</p>\n";
        appendWeek(out, report);
        out += "<div class=\"companions\">\n";
        appendClockTable(out, "Hours", "hours", "Hour", report.hours, true);
        appendClockTable(out, "Weekdays", "weekdays", "Weekday", report.weekdays, false);
        out += "</div>\n<h2>Played with and against</h2>\n<div class=\"companions\">\n";
        // Only teammates get the player's own averages; the null pointer for opponents leaves out
        // those columns in both the header and the rows.
        appendCompanions(out, "Teammates", "Teammate", "teammates", report.teammates, &report.own,
                         use);
        appendCompanions(out, "Opponents", "Opponent", "opponents", report.opponents, nullptr, use);
        out += "</div>\n";
    }
    // Added even to a page without matches. It listens on the whole document, so one listener
    // serves the buttons of all parts.
    if (served) {
        out += kMoreRows;
    }
    out += "</body>\n</html>\n";
    return out;
}

std::optional<std::size_t> readRowsFrom(std::optional<std::string_view> from, std::string& error) {
    if (!from) {
        return 0;
    }
    std::size_t row = 0;
    // from_chars skips no spaces and takes no sign for an unsigned number, and it stops at the
    // first character that is not a digit. So "12a" fails by its end, a number too large by its
    // error, and "007" by its leading zero, while "0" alone passes.
    const auto [end, failure] = std::from_chars(from->data(), from->data() + from->size(), row);
    if (from->empty() || failure != std::errc() || end != from->data() + from->size() ||
        (from->size() > 1 && from->front() == '0')) {
        error = "from is a row's number, 0 or more, not \"" + std::string(*from) + "\"";
        return std::nullopt;
    }
    return row;
}

std::string seasonRowsJson(const Report& report, SeasonPart part, std::size_t from) {
    // The days are asked for as served, newest first, since from counts rows in that order.
    // Teammates bring the season's averages along so that their rows have the extra columns of the
    // page's table.
    const auto rows = part == SeasonPart::days
                          ? dayTable(report, from, kRowsPerAnswer, PageUse::served)
                      : part == SeasonPart::teammates
                          ? companionTable(report.teammates, from, kRowsPerAnswer, &report.own)
                          : companionTable(report.opponents, from, kRowsPerAnswer, nullptr);
    const auto all = part == SeasonPart::days        ? report.days.size()
                     : part == SeasonPart::teammates ? report.teammates.size()
                                                     : report.opponents.size();
    nlohmann::ordered_json out;
    out["rows"] = rows;
    // With 450 days and from 30, the answers give next as 230, then 430, then null after the last
    // 20 rows. A start past the end yields no rows and null, which makes the script remove the
    // button.
    const auto next = from + rows.size();
    out["next"] = next < all ? nlohmann::ordered_json(next) : nlohmann::ordered_json(nullptr);
    // Names may hold bytes that are not valid UTF-8. With the default handler dump would throw on
    // them; here they are replaced and the answer still goes out.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace scorvane::report
