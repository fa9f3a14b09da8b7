/*
 * Turns a finished Report into output for different readers: an aligned table and a width-limited
 * summary for a terminal, an HTML page with inline charts, and JSON; it also words the message for
 * a player without matches. The table and the page share their row builders and headline facts, so
 * both give the same figures. Escaping depends on the output: terminal names pass through
 * terminalText before they are measured and padded, page cells stay raw until appendHtmlTable
 * escapes them, and JSON strings are left to the library. Helpers append to a string their caller
 * owns or return a new value; no state is kept between calls.
 */
#include "Render.h"

#include "DisplayWidth.h"
#include "ValueAxis.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace scorvane::report {
namespace {

// htmlText writes this for a byte that starts no well-formed sequence and for a control character
// other than tab and newline.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The length of the well-formed UTF-8 sequence at text[at], or 0 when there is none.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    // Without the cast a plain char may be signed, and a byte such as 0xC3 would compare as
    // negative. There is no bounds check here: callers pass at below text.size(), and later bytes
    // are read only once the length test has passed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed second bytes: no overlong forms, no
                                           // surrogates, nothing past U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would spell a character that fits in two bytes: E0
        // 80 80 is rejected here as an overlong form.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        // ED A0 80 would be U+D800, the first surrogate, so after 0xED the second byte stops at
        // 0x9F.
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        // F4 8F BF BF is U+10FFFF, the last code point; F4 90 would already lie past it.
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Left over are 0x80 to 0xBF, which can only continue a sequence, 0xC0 and 0xC1, which
        // could only start overlong forms, and 0xF5 upwards, which would pass U+10FFFF.
        return 0;
    }
    // The length test has to come first: a sequence cut off by the end of the text is refused
    // before byte(1) is read.
    if (at + length > text.size() || byte(1) < low || byte(1) > high) {
        return 0;
    }
    // The second byte was checked against its own range above; the third and fourth need only the
    // 10xxxxxx pattern.
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// C0 and C1 controls and DEL; a terminal acts on each of them.
bool isControl(std::string_view text, std::size_t at, std::size_t length) {
    // Expects the length utf8Length gave for the same position, and not 0, so a two-byte sequence
    // is known to have its second byte.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length == 1) {
        return lead < 0x20 || lead == 0x7F;
    }
    // The C1 controls U+0080 to U+009F are encoded as C2 80 to C2 9F. C2 A0, the no-break space,
    // is the first one past them and counts as text.
    return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

// Only a rise gets a sign put in front; zero and falls are left as formatRating writes them.
std::string signedRating(double value) {
    return (value > 0 ? "+" : "") + formatRating(value);
}

// Takes a fraction, not a percentage: 0.625 gives 62.5%.
std::string percent(double rate) {
    return fixedDecimals(rate * 100.0, 1) + "%";
}

// The sign of run tells the kind and its size the length: 3 gives W3, -2 gives L2, and 0, no run
// at all, gives a dash.
std::string streak(int run) {
    if (run == 0) {
        return "-";
    }
    return (run > 0 ? "W" : "L") + std::to_string(std::abs(run));
}

// YYYY-MM-DD hh:mm:ss, or without the seconds where room is short.
std::string clockTime(MatchTime time, bool seconds = true) {
    // A MatchTime is one decimal number with the date in front and six clock digits behind, so
    // dividing by 1000000 splits the two. A remainder of 180502 is then taken apart as 18, 1805 %
    // 100 = 5 and 2, which reads 18:05:02.
    const auto date = static_cast<std::uint32_t>(time / 1000000);
    const auto clock = time % 1000000;
    // Builds both digits by hand to keep the leading zero, and so holds for 0 to 99 only.
    const auto two = [](MatchTime n) {
        return std::string{char('0' + n / 10), char('0' + n % 10)};
    };
    return formatDate(date) + " " + two(clock / 10000) + ":" + two(clock / 100 % 100) +
           (seconds ? ":" + two(clock % 100) : "");
}

// The plug-in writes an empty game mode when the game names no playlist.
std::string modeName(const ModeSummary& mode) {
    return mode.mode.empty() ? "(no game mode)" : mode.mode;
}

using Row = std::vector<std::string>;

// Columns as wide as their widest cell; the first one left-aligned, numbers right-aligned.
void appendTable(std::string& out, const Row& header, const std::vector<Row>& rows) {
    // There is one width per header cell, so a row must not have more cells than the header. Cells
    // have to be in their final, cleaned form, because their width is measured here and again when
    // they are padded.
    std::vector<std::size_t> widths(header.size(), 0);
    const auto measure = [&](const Row& row) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], displayWidth(row[column]));
        }
    };
    measure(header);
    std::for_each(rows.begin(), rows.end(), measure);
    const auto line = [&](const Row& row) {
        std::string text;
        for (std::size_t column = 0; column < row.size(); ++column) {
            // The subtraction is unsigned and cannot wrap, since widths holds the largest
            // displayWidth of this column, this very cell included. Counting columns instead of
            // bytes keeps names with accents or wide characters aligned.
            const std::string pad(widths[column] - displayWidth(row[column]), ' ');
            if (column > 0) {
                text += "  ";
            }
            text += column == 0 ? row[column] + pad : pad + row[column];
        }
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        out += text + "\n";
    };
    line(header);
    for (const auto& row : rows) {
        line(row);
    }
}

// The order is that of the cells in modeRow; a column added, moved or removed here has to change
// there too, or figures end up under the wrong title.
const Row kModeHeader = {"Game mode", "Matches", "Wins",      "Losses",   "Win rate", "MVPs",
                         "Best run",  "Streak",  "MMR first", "MMR last", "Change",   "MMR peak",
                         "Peak at",   "Score",   "Goals",     "Assists",  "Saves",    "Shots"};

// The name comes from the caller because the two outputs need it in different forms: renderTable
// hands over cleaned terminal text, renderHtml the raw name that appendHtmlTable escapes later. A
// missing rating shows as a dash, and the peak's time is used only when there is a peak.
Row modeRow(const ModeSummary& mode, std::string name) {
    return {std::move(name),
            std::to_string(mode.matches),
            std::to_string(mode.wins),
            std::to_string(mode.losses),
            percent(mode.winRate),
            std::to_string(mode.mvps),
            std::to_string(mode.longestWinStreak),
            streak(mode.currentStreak),
            mode.mmrFirst ? formatRating(*mode.mmrFirst) : "-",
            mode.mmrLast ? formatRating(*mode.mmrLast) : "-",
            mode.mmrChange ? signedRating(*mode.mmrChange) : "-",
            mode.mmrPeak ? formatRating(*mode.mmrPeak) : "-",
            mode.mmrPeak ? clockTime(mode.mmrPeakTime, false) : "-",
            fixedDecimals(mode.avgScore, 1),
            fixedDecimals(mode.avgGoals, 2),
            fixedDecimals(mode.avgAssists, 2),
            fixedDecimals(mode.avgSaves, 2),
            fixedDecimals(mode.avgShots, 2)};
}

// Goes into the page without escaping as well as into the terminal table, so it must stay free of
// characters HTML gives a meaning to.
constexpr std::string_view kAveragesNote =
    "Best run: longest win streak. Score, Goals, Assists, Saves, Shots: per match.";

// The season in a few figures, each one a label with its number that reads on its own.
std::vector<std::string> headlineFacts(const SeasonTotal& total) {
    // The singular is for exactly 1; 0 takes the plural, as in "0 matches".
    const auto count = [](std::int64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    // With 12 wins, 8 losses, 3 MVPs and a win rate of 0.6 this gives "12-8 in 20 matches", "60.0%
    // won" and "3 MVPs (15.0%)". The test on total.matches keeps an empty season from dividing by
    // zero.
    std::vector<std::string> facts = {
        std::to_string(total.wins) + "-" + std::to_string(total.losses) + " in " +
            count(total.matches, "match", "matches"),
        percent(total.winRate) + " won",
        count(total.mvps, "MVP", "MVPs") + " (" +
            percent(total.matches > 0 ? total.mvps / static_cast<double>(total.matches) : 0.0) +
            ")"};
    // 9 goals from 30 shots read "0.30 goals per shot (9 of 30)". Without a shot there is no ratio
    // to form, so the goals are merely counted.
    facts.push_back(total.shots > 0 ? fixedDecimals(static_cast<double>(total.goals) /
                                                        static_cast<double>(total.shots),
                                                    2) +
                                          " goals per shot (" + std::to_string(total.goals) +
                                          " of " + std::to_string(total.shots) + ")"
                                    : count(total.goals, "goal", "goals") + ", no shots");
    return facts;
}

// text is empty only before the first fact, which is how that one gets the title and the later
// ones a comma.
std::string headlineText(const SeasonTotal& total) {
    std::string text;
    for (const auto& fact : headlineFacts(total)) {
        text += (text.empty() ? "Season: " : ", ") + fact;
    }
    return text;
}

// Same order as the cells dayRow returns.
const Row kDayHeader = {"Date", "Matches", "Wins", "Losses"};

Row dayRow(const DaySummary& day) {
    return {formatDate(day.date), std::to_string(day.matches), std::to_string(day.wins),
            std::to_string(day.losses)};
}

// The first few of the player's teammates or opponents; the JSON has them all.
constexpr std::size_t kCompanionsInTable = 10;
// Passed both to companionRows and to moreLine; the two calls must use the same number, or the
// count of those left out would not match the table.
constexpr std::size_t kCompanionsOnPage = 20;

// The five titles match the cells companionRows builds; side names the first column.
Row companionHeader(const char* side) {
    return {side, "Matches", "Wins", "Losses", "Win rate"};
}

// Takes the first entries in the order the report holds them, without sorting. text prepares the
// name for its output: terminalText for the terminal, a plain copy for the page, whose cells are
// escaped later. The win rate divides by the companion's matches, so an entry is expected to have
// at least one.
std::vector<Row> companionRows(const std::vector<Companion>& companions, std::size_t shown,
                               std::string (*text)(std::string_view)) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < companions.size() && i < shown; ++i) {
        const auto& companion = companions[i];
        rows.push_back({text(companion.name), std::to_string(companion.matches),
                        std::to_string(companion.wins), std::to_string(companion.losses),
                        percent(static_cast<double>(companion.wins) / companion.matches)});
    }
    return rows;
}

// What the shortened list leaves out, or nothing.
std::string moreLine(const std::vector<Companion>& companions, std::size_t shown,
                     const char* plural) {
    // A list exactly as long as the table leaves nothing out, and past this test the unsigned
    // subtraction cannot wrap. 25 teammates with 20 shown give "and 5 more teammates".
    if (companions.size() <= shown) {
        return "";
    }
    return "and " + std::to_string(companions.size() - shown) + " more " + plural +
           " (--json lists them all)";
}

// The counts of files read and skipped are given even when zero; copies, unreadable folders and
// the starting date appear only when there are some. The line has no full stop or line end, so
// each output can finish it in its own way.
std::string filesLine(const Report& report) {
    std::string text = std::to_string(report.files) + " match file" +
                       (report.files == 1 ? "" : "s") + " read, " + std::to_string(report.skipped) +
                       " skipped";
    if (report.copies > 0) {
        text += ", " + std::to_string(report.copies) + (report.copies == 1 ? " copy" : " copies");
    }
    if (report.skippedFolders > 0) {
        text += ", " + std::to_string(report.skippedFolders) + " folder" +
                (report.skippedFolders == 1 ? "" : "s") + " not readable";
    }
    if (report.since) {
        text += "; matches from " + formatDate(*report.since) + " on";
    }
    return text;
}

// A label on the match axis: the match's number, under its date when it is the day's label.
struct MatchLabel {
    std::size_t index;
    bool dated;
};

// The matches that label the match axis: the first match of each day, far enough from the
// label before it to be read, then the last match. Each day is dated once, so the last match
// shows its date only when its day has no label yet.
std::vector<MatchLabel> matchLabels(const std::vector<MatchPoint>& points,
                                    const std::function<double(std::size_t)>& x, double gap) {
    // Dropping the six clock digits leaves the date, so two matches of one day compare equal
    // whatever their time.
    const auto day = [&](std::size_t index) { return points[index].time / 1000000; };
    std::vector<MatchLabel> labels;
    // The distance is taken to the last label actually placed, not to the previous day, so a run
    // of crowded days is thinned out until there is room again.
    const auto fits = [&](std::size_t index) {
        return labels.empty() || x(index) - x(labels.back().index) >= gap;
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Only a day's first match is tried. When that one is too close to the label before it,
        // the whole day stays undated, even if a later match of the same day would have had room.
        if ((i == 0 || day(i) != day(i - 1)) && fits(i)) {
            labels.push_back({i, true});
        }
    }
    // The last label ends at its match instead of centring on it, so it needs more room.
    const std::size_t last = points.size() - 1;
    // The label before is centred and reaches half a gap to the right, while the last one reaches
    // a full gap to the left: with a gap of 96 they need 144 between them. Match 0 is always
    // labelled, so labels.back() exists here; without any points the size test stops first and the
    // list stays empty.
    if (points.size() > 1 && labels.back().index != last &&
        x(last) - x(labels.back().index) >= 1.5 * gap) {
        labels.push_back({last, day(labels.back().index) != day(last)});
    }
    return labels;
}

// A chart's drawing: one for a window, one for a phone, so that on either its text is drawn
// at about the size it is written in.
struct ChartSize {
    // Becomes a class of the svg element, by which kStyle shows one drawing and hides the other.
    const char* kind;
    // In the units of the viewBox, not screen pixels. The last four are the margins around the
    // plot, which hold the tick labels and the axis titles.
    double width, height, left, right, top, bottom;
};
// The wide plot is 960 - 76 - 20 = 864 by 300 - 16 - 70 = 214 units, the narrow one 276 by 194.
constexpr ChartSize kWideChart{"wide", 960, 300, 76, 20, 16, 70};
constexpr ChartSize kNarrowChart{"narrow", 360, 280, 72, 12, 16, 70};

// The rating over one game mode's matches, as an inline SVG line chart. Its width follows the
// page; the drawing is scaled.
void appendChart(std::string& out, const std::string& player, const ModeSummary& mode,
                 const ChartSize& size) {
    const double kWidth = size.width, kHeight = size.height;
    const double kLeft = size.left, kRight = size.right, kTop = size.top, kBottom = size.bottom;
    const double kPlotWidth = kWidth - kLeft - kRight, kPlotHeight = kHeight - kTop - kBottom;
    // Wide enough for a date and its match number.
    constexpr double kLabelGap = 96;
    const auto& points = mode.points;
    // The first rating sets both bounds. Starting from these zeros instead would stretch the axis
    // down to 0 and flatten the line.
    double low = 0, high = 0;
    bool anyRating = false;
    for (const auto& point : points) {
        if (isRating(point.mmr)) {
            low = anyRating ? std::min(low, point.mmr) : point.mmr;
            high = anyRating ? std::max(high, point.mmr) : point.mmr;
            anyRating = true;
        }
    }
    // y divides by the distance between axis.top and axis.bottom, so the axis has to span more
    // than nothing even when all ratings are equal.
    const ValueAxis axis = valueAxis(low, high);
    constexpr double kInset = 12; // keeps the first and last point off the axes
    // Spreads the matches evenly by number, not by time. In the wide chart three matches land at
    // 88, 508 and 928. A single match goes to the middle, as the formula would divide by size - 1
    // = 0.
    const std::function<double(std::size_t)> x = [&](std::size_t index) {
        return points.size() == 1 ? kLeft + kPlotWidth / 2
                                  : kLeft + kInset +
                                        (kPlotWidth - 2 * kInset) * static_cast<double>(index) /
                                            static_cast<double>(points.size() - 1);
    };
    // SVG counts y downwards, so the axis's top value maps to the plot's upper edge. In the wide
    // chart, on an axis from 600 to 700, a rating of 650 lies at 16 + 0.5 * 214 = 123.
    const auto y = [&](double value) {
        return kTop + (axis.top - value) / (axis.top - axis.bottom) * kPlotHeight;
    };
    const auto at = [](double value) { return fixedDecimals(value, 1); };

    // Escaped once here and then used in both the aria-label attribute and the title element.
    // player therefore has to arrive raw; an escaped name would show its entities.
    const std::string title = "MMR of " + htmlText(player) + " in " + htmlText(modeName(mode)) +
                              " over " + std::to_string(points.size()) + " match" +
                              (points.size() == 1 ? "" : "es");
    out += "<svg class=\"mmr-chart " + std::string(size.kind) + "\" role=\"img\" aria-label=\"" +
           title + "\" viewBox=\"0 0 " + at(kWidth) + " " + at(kHeight) + "\" width=\"" +
           at(kWidth) + "\" height=\"" + at(kHeight) + "\">\n<title>" + title + "</title>\n";
    // SVG paints in document order, so the background comes first, then grid, axes and line, with
    // the points last and on top.
    out += "<rect class=\"plot\" x=\"" + at(kLeft) + "\" y=\"" + at(kTop) + "\" width=\"" +
           at(kPlotWidth) + "\" height=\"" + at(kPlotHeight) + "\"/>\n";

    for (const double tick : axis.ticks) {
        const auto tickY = at(y(tick));
        out += "<line class=\"grid\" x1=\"" + at(kLeft) + "\" y1=\"" + tickY + "\" x2=\"" +
               at(kLeft + kPlotWidth) + "\" y2=\"" + tickY + "\"/>\n";
        out += "<text class=\"tick rating-tick\" x=\"" + at(kLeft - 8) + "\" y=\"" + tickY +
               "\" text-anchor=\"end\" dominant-baseline=\"middle\">" +
               fixedDecimals(tick, axis.decimals) + "</text>\n";
    }
    for (const auto [index, dated] : matchLabels(points, x, kLabelGap)) {
        // In the wide chart the last of several matches is at 928, and 928 + 48 passes the width
        // of 960, so its label ends at the match instead of being centred.
        const auto tickX = at(x(index));
        // A label centred on the last match would run off the chart's right edge.
        const char* anchor = x(index) + kLabelGap / 2 > kWidth ? "end" : "middle";
        out += "<line class=\"axis\" x1=\"" + tickX + "\" y1=\"" + at(kTop + kPlotHeight) +
               "\" x2=\"" + tickX + "\" y2=\"" + at(kTop + kPlotHeight + 5) + "\"/>\n";
        // The number is set 16 units below the text's own baseline, so it stays at the same height
        // when the date above it is left empty. Matches are numbered from 1, while index counts
        // from 0.
        out += "<text class=\"tick match-tick\" x=\"" + tickX + "\" y=\"" +
               at(kTop + kPlotHeight + 20) + "\" text-anchor=\"" + anchor + "\">" +
               (dated ? formatDate(static_cast<std::uint32_t>(points[index].time / 1000000)) : "") +
               "<tspan class=\"match-number\" x=\"" + tickX + "\" dy=\"16\">#" +
               std::to_string(index + 1) + "</tspan></text>\n";
    }
    out += "<line class=\"axis\" x1=\"" + at(kLeft) + "\" y1=\"" + at(kTop + kPlotHeight) +
           "\" x2=\"" + at(kLeft + kPlotWidth) + "\" y2=\"" + at(kTop + kPlotHeight) + "\"/>\n";
    out += "<line class=\"axis\" x1=\"" + at(kLeft) + "\" y1=\"" + at(kTop) + "\" x2=\"" +
           at(kLeft) + "\" y2=\"" + at(kTop + kPlotHeight) + "\"/>\n";
    out += "<text class=\"axis-title\" x=\"" + at(kLeft + kPlotWidth / 2) + "\" y=\"" +
           at(kHeight - 8) + "\" text-anchor=\"middle\">Match, in time order</text>\n";
    // After the turn by -90 degrees the text's x axis runs up the page, so the middle of the plot
    // is a negative x (-123 in the wide chart) and y is the distance from the left edge.
    out += "<text class=\"axis-title\" transform=\"rotate(-90)\" x=\"" +
           at(-(kTop + kPlotHeight / 2)) + "\" y=\"18\" text-anchor=\"middle\">MMR</text>\n";

    // A rating that is not a number has no place on the line; its match keeps its number.
    std::string line;
    // Leaving a match out does not break the line: its rated neighbours are joined directly across
    // the empty place.
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (isRating(points[i].mmr)) {
            line += (line.empty() ? "" : " ") + at(x(i)) + "," + at(y(points[i].mmr));
        }
    }
    out += "<polyline class=\"line\" points=\"" + line + "\"/>\n";
    // With a single rating the polyline has no segment to draw, and the circle alone shows it. The
    // title inside each circle is what browsers show as a tooltip.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& point = points[i];
        if (!isRating(point.mmr)) {
            continue;
        }
        const char* result = point.win ? "win" : "loss";
        out += "<circle class=\"point " + std::string(result) + "\" cx=\"" + at(x(i)) + "\" cy=\"" +
               at(y(point.mmr)) + "\" r=\"4\"><title>Match " + std::to_string(i + 1) + ", " +
               clockTime(point.time) + ": " + result + ", MMR " + formatRating(point.mmr) +
               "</title></circle>\n";
    }
    out += "</svg>\n";
}

// A name in a narrow column breaks after each '_' (Standard_ / Ranked) before anywhere else.
std::string breakableName(std::string_view name) {
    // Escaping has to come before the breaks go in, or the inserted tags would themselves be
    // escaped and shown as text.
    std::string text = htmlText(name);
    // The search resumes just after the underscore. Neither the inserted tag nor the entities
    // htmlText writes contain one, so nothing is handled twice.
    for (auto at = text.find('_'); at != std::string::npos; at = text.find('_', at + 1)) {
        text.insert(at + 1, "<wbr>");
    }
    return text;
}

// Cells must be raw text, since both branches below escape them; text escaped beforehand would
// show its entities. kind goes into the class attribute as it is, so it has to be a plain word.
void appendHtmlTable(std::string& out, const char* kind, const Row& header,
                     const std::vector<Row>& rows) {
    out += "<table class=\"" + std::string(kind) + "\">\n<thead><tr>";
    for (const auto& cell : header) {
        out += "<th scope=\"col\">" + htmlText(cell) + "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    for (const auto& row : rows) {
        out += "<tr>";
        for (std::size_t column = 0; column < row.size(); ++column) {
            // The first cell is a row header: kStyle picks it out by its scope to align it left
            // and let long names wrap.
            out += column == 0 ? "<th scope=\"row\">" + breakableName(row[column]) + "</th>"
                               : "<td>" + htmlText(row[column]) + "</td>";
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
.mmr-chart{display:block;width:100%;height:auto;background:#fff;border:1px solid #d8dde6}.mmr-chart.narrow{display:none}
.mmr-chart .plot{fill:#fff}.mmr-chart .grid{stroke:#e4e8ee}.mmr-chart .axis{stroke:#596273}
.mmr-chart .tick{font-size:15px;fill:#3d4656}.mmr-chart .match-number{font-size:13px;fill:#596273}
.mmr-chart .axis-title{font-size:15px;fill:#1d2330}
.mmr-chart .line{fill:none;stroke:#3b6fd4;stroke-width:2}
.mmr-chart .point.win{fill:#2f8f4e}.mmr-chart .point.loss{fill:#c8413a}
@media (max-width:40rem){body{margin:1rem auto;padding:0 .6rem}h1{font-size:1.35rem}table{font-size:.85rem}th[scope=row]{min-width:8rem;max-width:10rem}.mmr-chart.wide{display:none}.mmr-chart.narrow{display:block}}
)";

// One side of the player's companions as a titled table of the first few.
void appendCompanions(std::string& out, const char* title, const char* side, const char* plural,
                      const std::vector<Companion>& companions) {
    // title goes into the markup unescaped, and plural serves both as the table's class and as the
    // word in moreLine, so the callers pass fixed words.
    out += "<section>\n<h3>" + std::string(title) + "</h3>\n";
    // The page keeps the heading and says so when a side is empty, whereas renderTable leaves the
    // whole table out.
    if (companions.empty()) {
        out += "<p class=\"note\">None.</p>\n</section>\n";
        return;
    }
    out += "<div class=\"table-scroll\">\n";
    appendHtmlTable(out, plural, companionHeader(side),
                    companionRows(companions, kCompanionsOnPage,
                                  [](std::string_view name) { return std::string(name); }));
    out += "</div>\n";
    if (const auto more = moreLine(companions, kCompanionsOnPage, plural); !more.empty()) {
        out += "<p class=\"note\">" + htmlText(more) + ".</p>\n";
    }
    out += "</section>\n";
}

} // namespace

// Makes any bytes fit for element content and for quoted attributes, which is why both kinds of
// quote are escaped too.
std::string htmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(text, at);
        // A byte that starts nothing well-formed is replaced alone and reading resumes at the
        // next, so the bytes 41 FF 42 become A, U+FFFD, B. Tab and newline stay, being plain white
        // space in HTML.
        if (length == 0 || (isControl(text, at, length) && text[at] != '\t' && text[at] != '\n')) {
            out += kReplacement;
            at += length == 0 ? 1 : length;
            continue;
        }
        // Looking at the first byte is enough: the special characters are ASCII, and longer
        // sequences start at 0xC2 or above. Those reach the default case, which copies the whole
        // sequence.
        switch (text[at]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

// Stricter than htmlText: tab and newline are replaced as well, because either would upset the
// columns or start a line of its own. An escape character turns into a question mark, so a name
// cannot move the cursor or change colours.
std::string terminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(text, at);
        if (length == 0 || isControl(text, at, length)) {
            out += '?';
            at += length == 0 ? 1 : length;
            continue;
        }
        out.append(text, at, length);
        at += length;
    }
    return out;
}

std::string renderTable(const Report& report) {
    std::string out = "Player: " + terminalText(report.player) + " (" + terminalText(report.why) +
                      ")\n" + filesLine(report) + "\n\n";
    // Without game modes there is nothing to tabulate, so the text ends after the player and the
    // count of files.
    if (report.modes.empty()) {
        return out + "No matches of " + terminalText(report.player) + ".\n";
    }
    out += headlineText(report.total) + "\n\n";
    std::vector<Row> modes;
    for (const auto& mode : report.modes) {
        // Cleaned before it reaches appendTable, because a replaced character can differ in width
        // from what was there.
        modes.push_back(modeRow(mode, terminalText(modeName(mode))));
    }
    appendTable(out, kModeHeader, modes);
    out += std::string(kAveragesNote) + "\n";
    std::vector<Row> days;
    for (const auto& day : report.days) {
        days.push_back(dayRow(day));
    }
    out += "\n";
    appendTable(out, kDayHeader, days);
    // The tuples hold pointers, as an initializer list copies its elements and would otherwise
    // copy both lists.
    for (const auto& [side, plural, companions] :
         {std::tuple{"Teammate", "teammates", &report.teammates},
          std::tuple{"Opponent", "opponents", &report.opponents}}) {
        if (companions->empty()) {
            continue;
        }
        out += "\n";
        appendTable(out, companionHeader(side),
                    companionRows(*companions, kCompanionsInTable, terminalText));
        if (const auto more = moreLine(*companions, kCompanionsInTable, plural); !more.empty()) {
            out += more + "\n";
        }
    }
    return out;
}

namespace {

// Words in lines of at most width columns, each line after the first indented; a word wider
// than that has a line of its own.
void appendWrapped(std::string& out, const std::vector<std::string>& words, std::size_t width,
                   std::size_t indent = 2) {
    std::size_t column = 0;
    for (const auto& word : words) {
        const auto wide = displayWidth(word);
        // The 1 is the space before the word: at column 15 with a width of 20, a word of 4 still
        // fits and one of 5 moves down. The test for column > 0 keeps an overlong first word from
        // leaving an empty line above it.
        if (column > 0 && column + 1 + wide > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += wide;
    }
    out += "\n";
}

// Splits at spaces and drops empty pieces, so doubled, leading or trailing spaces yield no empty
// words. A search that finds no further space is clipped to the end of the text, and end + 1 then
// ends the loop; empty text gives an empty list.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> split;
    for (std::size_t at = 0; at <= text.size();) {
        const auto end = std::min(text.find(' ', at), text.size());
        if (end > at) {
            split.emplace_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
    return split;
}

// The text cut to at most width columns, ending in "..." when cut.
std::string shortened(std::string_view text, std::size_t width) {
    if (displayWidth(text) <= width) {
        return std::string(text);
    }
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        // A malformed byte counts as one byte long; with a length of 0 the loop would never move
        // on.
        const std::size_t length = std::max<std::size_t>(utf8Length(text, at), 1);
        // Keeps three columns for the dots and adds whole sequences only, so a character is not
        // cut in two. "Scoreboard" at width 8 keeps five letters and becomes "Score...".
        if (displayWidth(kept) + displayWidth(text.substr(at, length)) + 3 > width) {
            break;
        }
        kept.append(text, at, length);
        at += length;
    }
    return kept + "...";
}

} // namespace

std::string renderSummary(const Report& report, std::size_t width) {
    std::string out;
    // Only the reason is split into words. The name is put in afterwards as a single word, so a
    // name with spaces is not broken over two lines, and it is cut to half the width to leave room
    // beside it.
    auto playerLine = words(terminalText(report.why));
    playerLine.insert(playerLine.begin(),
                      {"Player:", shortened(terminalText(report.player), width / 2)});
    // Index 2 is the reason's first word, behind the two entries just inserted, so the reason must
    // hold at least one. The bracket closes on the last word, which is the same one when there is
    // only one.
    playerLine[2].insert(0, "(");
    playerLine.back() += ")";
    appendWrapped(out, playerLine, width);
    appendWrapped(out, words(filesLine(report)), width);
    out += "\n";
    if (report.modes.empty()) {
        return out + "No matches of " + terminalText(report.player) + ".\n";
    }
    // Each fact is handed to appendWrapped as one word although it contains spaces, so lines break
    // between facts and not inside them.
    auto facts = headlineFacts(report.total);
    facts.front().insert(0, "Season: ");
    // The comma is attached to the fact before it and thus stays at the line's end; the last fact
    // gets none.
    for (std::size_t i = 0; i + 1 < facts.size(); ++i) {
        facts[i] += ",";
    }
    appendWrapped(out, facts, width);
    out += "\n";
    // A shorter choice than kModeHeader, with its own rows below in the same order; "MMR now" is
    // the last rating of the mode.
    const Row header = {"Game mode", "Matches", "W-L", "Win rate", "MMR now", "Change"};
    std::vector<Row> rows;
    for (const auto& mode : report.modes) {
        rows.push_back({terminalText(modeName(mode)), std::to_string(mode.matches),
                        std::to_string(mode.wins) + "-" + std::to_string(mode.losses),
                        percent(mode.winRate), mode.mmrLast ? formatRating(*mode.mmrLast) : "-",
                        mode.mmrChange ? signedRating(*mode.mmrChange) : "-"});
    }
    // The figures keep their width; names are cut to the room left.
    std::size_t figures = 0;
    for (std::size_t column = 1; column < header.size(); ++column) {
        std::size_t widest = displayWidth(header[column]);
        for (const auto& row : rows) {
            widest = std::max(widest, displayWidth(row[column]));
        }
        // The 2 is the gap appendTable puts before every column but the first; the two have to
        // agree for the table to fit the width.
        figures += 2 + widest;
    }
    // The comparison comes first because the unsigned difference would wrap. If the figures take
    // 42 columns, a width of 80 leaves 38 for names; a width of 50 would leave 8, which is raised
    // to 12, and the table then runs 4 columns over.
    const auto room = std::max<std::size_t>(width > figures ? width - figures : 0, 12);
    for (auto& row : rows) {
        row[0] = shortened(row[0], room);
    }
    appendTable(out, header, rows);
    return out;
}

namespace {

// Keeps the key in the output with a null, so a mode without ratings has the same keys as the
// others.
nlohmann::ordered_json numberOrNull(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

// Gives the report's values unrounded and unshortened: rates stay fractions, names are neither
// cleaned nor cut, and the companion lists are complete.
std::string renderJson(const Report& report) {
    // Ordered, so the keys read in a sensible order rather than alphabetically.
    nlohmann::ordered_json out;
    out["player"] = report.player;
    out["player_reason"] = report.why;
    out["files"] = report.files;
    out["skipped"] = report.skipped;
    out["copies"] = report.copies;
    out["skipped_folders"] = report.skippedFolders;
    const auto& total = report.total;
    // The library reads a braced list of pairs that each begin with a string as an object, not as
    // an array; the same holds for the entries below.
    out["total"] = {{"matches", total.matches},  {"wins", total.wins}, {"losses", total.losses},
                    {"win_rate", total.winRate}, {"mvps", total.mvps}, {"goals", total.goals},
                    {"shots", total.shots}};
    // Set before the loop so that a report without modes has an empty array here, not a missing
    // key.
    out["modes"] = nlohmann::ordered_json::array();
    for (const auto& mode : report.modes) {
        out["modes"].push_back(
            {{"mode", mode.mode},
             {"matches", mode.matches},
             {"wins", mode.wins},
             {"losses", mode.losses},
             {"win_rate", mode.winRate},
             {"mvps", mode.mvps},
             {"longest_win_streak", mode.longestWinStreak},
             {"current_streak", mode.currentStreak},
             {"mmr_first", numberOrNull(mode.mmrFirst)},
             {"mmr_last", numberOrNull(mode.mmrLast)},
             {"mmr_change", numberOrNull(mode.mmrChange)},
             {"mmr_peak", numberOrNull(mode.mmrPeak)},
             {"mmr_peak_stamp", mode.mmrPeak ? nlohmann::ordered_json(formatStamp(mode.mmrPeakTime))
                                             : nlohmann::ordered_json()},
             {"avg",
              {{"score", mode.avgScore},
               {"goals", mode.avgGoals},
               {"assists", mode.avgAssists},
               {"saves", mode.avgSaves},
               {"shots", mode.avgShots}}}});
    }
    out["days"] = nlohmann::ordered_json::array();
    for (const auto& day : report.days) {
        out["days"].push_back({{"date", formatDate(day.date)},
                               {"matches", day.matches},
                               {"wins", day.wins},
                               {"losses", day.losses}});
    }
    for (const auto& [key, companions] :
         {std::pair{"teammates", &report.teammates}, std::pair{"opponents", &report.opponents}}) {
        // list refers into out, and a key added to ordered JSON can move the values already there.
        // It is used only until the next round adds its own key.
        auto& list = out[key] = nlohmann::ordered_json::array();
        for (const auto& companion : *companions) {
            list.push_back({{"name", companion.name},
                            {"matches", companion.matches},
                            {"wins", companion.wins},
                            {"losses", companion.losses}});
        }
    }
    // Names are whatever bytes the game gave; broken UTF-8 becomes U+FFFD instead of failing.
    return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string renderHtml(const Report& report) {
    const auto player = htmlText(report.player);
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Even a name that slipped past escaping could run or fetch nothing.
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // The style has to be inline, because the policy above admits no stylesheet, script or image
    // from elsewhere; whatever the page is to load later needs a change there too.
    out += "<title>Scorvane report: " + player + "</title>\n<style>\n" + std::string(kStyle) +
           "</style>\n</head>\n<body>\n<h1>Scorvane report</h1>\n";
    out += "<p class=\"summary\">Player <strong class=\"player\">" + player + "</strong> (" +
           htmlText(report.why) + ").<br>" + htmlText(filesLine(report)) + ".</p>\n";
    if (report.modes.empty()) {
        out += "<p>No matches of " + player + ".</p>\n";
    } else {
        std::vector<Row> modes;
        for (const auto& mode : report.modes) {
            // The name goes in raw, unlike in renderTable, because appendHtmlTable escapes it.
            modes.push_back(modeRow(mode, modeName(mode)));
        }
        out += "<p class=\"headline\"><span class=\"headline-title\">Season</span>";
        // Each fact has its own span, which kStyle keeps on one line, so a narrow window breaks
        // between facts.
        for (const auto& fact : headlineFacts(report.total)) {
            out += " <span class=\"fact\">" + htmlText(fact) + "</span>";
        }
        out += "</p>\n<h2>Game modes</h2>\n<div class=\"table-scroll\">\n";
        appendHtmlTable(out, "modes", kModeHeader, modes);
        out += "</div>\n<p class=\"note\">" + std::string(kAveragesNote) +
               "</p>\n<h2>Rating over the matches</h2>\n";
        for (const auto& mode : report.modes) {
            out += "<figure class=\"chart\">\n<figcaption>" + htmlText(modeName(mode)) +
                   "</figcaption>\n";
            // A mode without a first rating is taken to have none at all, so appendChart is called
            // only where there should be a line to draw.
            if (!mode.mmrFirst) {
                out += "<p class=\"note\">No match of this game mode has a rating.</p>\n";
            } else {
                out += "<div class=\"chart-scroll\">\n";
                // Both drawings are always in the page; the media query in kStyle shows one of
                // them according to the window's width.
                appendChart(out, report.player, mode, kWideChart);
                appendChart(out, report.player, mode, kNarrowChart);
                out += "</div>\n";
            }
            out += "</figure>\n";
        }
        std::vector<Row> days;
        for (const auto& day : report.days) {
            days.push_back(dayRow(day));
        }
        out += "<h2>Days</h2>\n<div class=\"table-scroll\">\n";
        appendHtmlTable(out, "days", kDayHeader, days);
        out += "</div>\n<h2>Played with and against</h2>\n<div class=\"companions\">\n";
        appendCompanions(out, "Teammates", "Teammate", "teammates", report.teammates);
        appendCompanions(out, "Opponents", "Opponent", "opponents", report.opponents);
        out += "</div>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

// Words a message for the terminal, without a line end. The names are cleaned because they come
// from match files, and the same options are passed on to namesByFileCount.
std::string noMatchesOf(const std::string& player, const Season& season,
                        const ReportOptions& options) {
    constexpr std::size_t kShown = 5;
    const auto names = namesByFileCount(season, options);
    std::string text = "no matches of " + terminalText(player) +
                       (options.since ? " from " + formatDate(*options.since) + " on" : "") +
                       "; the names in the most match files: ";
    // Relies on the order namesByFileCount returns and takes the first five; with seven names the
    // text ends in ", and 2 more".
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
        text += (i > 0 ? ", " : "") + terminalText(names[i].name) + " (" +
                std::to_string(names[i].files) + ")";
    }
    if (names.size() > kShown) {
        text += ", and " + std::to_string(names.size() - kShown) + " more";
    }
    return text;
}

} // namespace scorvane::report
