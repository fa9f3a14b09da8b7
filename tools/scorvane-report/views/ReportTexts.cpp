/*
 * Turns the report's figures into the words and table cells its views show, so that the same
 * figure reads alike wherever it appears. The small formatters come first and the row builders use
 * them; a dash stands for a value that is absent. Cells are plain text, and a view that writes
 * markup escapes them itself. Rows and headers are built separately and match by position alone,
 * so a new column has to be added to both.
 */
#include "ReportTexts.h"

#include "DisplayWidth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace scorvane::report {

// Only a rise needs its sign added here; zero gets none.
std::string signedRating(double value) {
    return (value > 0 ? "+" : "") + formatRating(value);
}

// The mark tells ratings typed in by the player from those read out of match files: "850" becomes
// "850 typed".
std::string ratingFigure(std::string text, RatingSource source) {
    if (source == RatingSource::checkpoints) {
        text += " typed";
    }
    return text;
}

// One mode with typed ratings is enough for the note. An empty list gives nothing, as none_of
// holds for it.
std::optional<std::string> typedNote(const std::vector<ModeSummary>& modes) {
    if (std::none_of(modes.begin(), modes.end(), [](const ModeSummary& mode) {
            return mode.ratingSource == RatingSource::checkpoints;
        })) {
        return std::nullopt;
    }
    return "MMR typed: no match file of the mode carries a rating, so the figures come from the "
           "ratings you typed in (ratings.csv); nothing between two of them is estimated.";
}

std::string twoDecimals(double value) {
    return fixedDecimals(value, 2);
}

// The sign is chosen before rounding. No change at all gets a plus only when the caller asks for
// it.
std::string twoDecimalChange(double change, bool plusWhenLevel) {
    return (change > 0 || (plusWhenLevel && change == 0) ? "+" : "") + twoDecimals(change);
}

// Takes a fraction, not a percentage: 0.5 gives "50.0%".
std::string percent(double rate) {
    return fixedDecimals(rate * 100.0, 1) + "%";
}

// The sign of the run tells wins from losses: 3 gives "W3", -2 gives "L2".
std::string streak(int run) {
    if (run == 0) {
        return "-";
    }
    // Appended rather than "W" + text: GCC 12 at -O3 takes that insert for an overlapping copy.
    std::string text(1, run > 0 ? 'W' : 'L');
    text += std::to_string(std::abs(run));
    return text;
}

// The time is one decimal number, with the date in front of six digits of clock. A clock of 142507
// gives 14 by / 10000, 25 by / 100 % 100 and 07 by % 100.
std::string clockTime(MatchTime time, bool seconds) {
    const auto date = static_cast<std::uint32_t>(time / 1000000);
    const auto clock = time % 1000000;
    const auto two = [](MatchTime n) {
        return std::string{char('0' + n / 10), char('0' + n % 10)};
    };
    return formatDate(date) + " " + two(clock / 10000) + ":" + two(clock / 100 % 100) +
           (seconds ? ":" + two(clock % 100) : "");
}

// Monday is 0. A number outside 0 to 6 gives "?" and never reads past the names.
std::string weekdayName(int weekday) {
    static constexpr const char* kNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                             "Friday", "Saturday", "Sunday"};
    return weekday >= 0 && weekday < 7 ? kNames[weekday] : "?";
}

// Expects an hour from 0 to 23. The remainder takes the last one over midnight: 23 gives
// "23:00-00:00".
std::string hourSpan(int hour) {
    const auto two = [](int n) { return std::string{char('0' + n / 10), char('0' + n % 10)}; };
    return two(hour) + ":00-" + two((hour + 1) % 24) + ":00";
}

// Only the dates are compared, so a streak within one day shows that day once, whatever its times.
std::string winStreakDays(const Records& records) {
    if (records.winStreak == 0) {
        return "-";
    }
    const auto from = static_cast<std::uint32_t>(records.winStreakFrom / 1000000);
    const auto to = static_cast<std::uint32_t>(records.winStreakTo / 1000000);
    return from == to ? formatDate(from) : formatDate(from) + " to " + formatDate(to);
}

std::string bestLine(const Report& report) {
    // Fewer matches say more about luck than about the time of day.
    constexpr int kEnough = 10;
    const auto best = [](const std::vector<ClockSummary>& slots) {
        const ClockSummary* found = nullptr;
        for (const auto& slot : slots) {
            // The higher win rate wins, and on a tie the slot with more matches: 60% of 25 beats
            // 60% of 10. If both are equal the earlier slot stays, as the comparisons are strict.
            if (slot.matches >= kEnough &&
                (!found || slot.winRate > found->winRate ||
                 (slot.winRate == found->winRate && slot.matches > found->matches))) {
                found = &slot;
            }
        }
        // Points into the report's own list, or is null when no slot has enough matches.
        return found;
    };
    const auto shown = [](const ClockSummary& slot) {
        return " (" + std::to_string(std::lround(slot.winRate * 100.0)) + "% of " +
               std::to_string(slot.matches) + ")";
    };
    // Hour and weekday are judged apart, and either may be missing. With neither, the line stays
    // empty, without the "Best:" in front.
    std::string line;
    if (const auto* hour = best(report.hours)) {
        line = hourSpan(hour->slot) + shown(*hour);
    }
    if (const auto* weekday = best(report.weekdays)) {
        line += (line.empty() ? "" : ", ") + weekdayName(weekday->slot) + shown(*weekday);
    }
    return line.empty() ? line : "Best: " + line;
}

std::string modeName(const ModeSummary& mode) {
    return modeName(mode.mode);
}

// Matches without a mode still form a group, which needs a name that can be read.
std::string modeName(std::string_view mode) {
    return mode.empty() ? "(no game mode)" : std::string(mode);
}

// Works in two passes, since a column's width is known only once all its cells are measured. The
// header sets the number of columns: a row may be shorter but not longer, as widths has no entry
// beyond it.
void appendTable(std::string& out, const Row& header, const std::vector<Row>& rows) {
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
            // The padding is counted in display width, not bytes, so names with wide or multi-byte
            // characters still line up.
            const std::string pad(widths[column] - displayWidth(row[column]), ' ');
            if (column > 0) {
                text += "  ";
            }
            text += column == 0 ? row[column] + pad : pad + row[column];
        }
        // A short row or an empty last cell would otherwise leave padding at the line's end.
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

// The column may be at most the header's length, and rows going under this header need addNoResult
// with the same one.
Row withNoResult(Row header, std::size_t column) {
    header.insert(header.begin() + static_cast<std::ptrdiff_t>(column), "No result");
    return header;
}

void addNoResult(std::vector<Row>& rows, const std::vector<int>& counts, std::size_t column) {
    // Row i takes count i. Rows beyond the counts would stay a cell short, so callers fill both
    // lists in the same loop.
    for (std::size_t i = 0; i < rows.size() && i < counts.size(); ++i) {
        rows[i].insert(rows[i].begin() + static_cast<std::ptrdiff_t>(column),
                       std::to_string(counts[i]));
    }
}

// The cells must keep the order of kModeHeader. Each rating is tested by itself, and the peak's
// time is read only if there is a peak.
Row modeRow(const ModeSummary& mode, std::string name) {
    return {std::move(name),
            std::to_string(mode.matches),
            std::to_string(mode.wins),
            std::to_string(mode.losses),
            percent(mode.winRate),
            std::to_string(mode.mvps),
            std::to_string(mode.longestWinStreak),
            streak(mode.currentStreak),
            mode.mmrFirst ? ratingFigure(formatRating(*mode.mmrFirst), mode.ratingSource) : "-",
            mode.mmrLast ? ratingFigure(formatRating(*mode.mmrLast), mode.ratingSource) : "-",
            mode.mmrChange ? ratingFigure(signedRating(*mode.mmrChange), mode.ratingSource) : "-",
            mode.mmrPeak ? ratingFigure(formatRating(*mode.mmrPeak), mode.ratingSource) : "-",
            mode.mmrPeak ? clockTime(mode.mmrPeakTime, false) : "-",
            fixedDecimals(mode.avgScore, 1),
            fixedDecimals(mode.avgGoals, 2),
            fixedDecimals(mode.avgAssists, 2),
            fixedDecimals(mode.avgSaves, 2),
            fixedDecimals(mode.avgShots, 2)};
}

std::vector<std::string> headlineFacts(const SeasonTotal& total) {
    const auto count = [](std::int64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    // The number of matches is tested first, so an empty season gives 0.0% and no division by
    // zero.
    std::vector<std::string> facts = {
        std::to_string(total.wins) + "-" + std::to_string(total.losses) + " in " +
            count(total.matches, "match", "matches") +
            (total.noResult > 0 ? ", " + std::to_string(total.noResult) + " without a result" : ""),
        percent(total.winRate) + " won",
        count(total.mvps, "MVP", "MVPs") + " (" +
            percent(total.matches > 0 ? total.mvps / static_cast<double>(total.matches) : 0.0) +
            ")"};
    // With 12 goals from 48 shots this reads "0.25 goals per shot (12 of 48)". Without shots there
    // is no ratio, and the goals are only counted.
    facts.push_back(total.shots > 0 ? fixedDecimals(static_cast<double>(total.goals) /
                                                        static_cast<double>(total.shots),
                                                    2) +
                                          " goals per shot (" + std::to_string(total.goals) +
                                          " of " + std::to_string(total.shots) + ")"
                                    : count(total.goals, "goal", "goals") + ", no shots");
    return facts;
}

Row dayRow(const DaySummary& day) {
    return {formatDate(day.date), std::to_string(day.matches), std::to_string(day.wins),
            std::to_string(day.losses)};
}

Row companionHeader(const char* side, bool noResult) {
    const Row header = {side, "Matches", "Wins", "Losses", "Win rate"};
    return noResult ? withNoResult(header) : header;
}

// The caller's text function prepares each name for its own kind of output. The win rate is worked
// out from wins and losses alone, so matches without a result are not passed into it.
std::vector<Row> companionRows(const std::vector<Companion>& companions, std::size_t shown,
                               std::string (*text)(std::string_view), bool noResult) {
    std::vector<Row> rows;
    std::vector<int> counts;
    for (std::size_t i = 0; i < companions.size() && i < shown; ++i) {
        const auto& companion = companions[i];
        rows.push_back({text(companion.name), std::to_string(companion.matches),
                        std::to_string(companion.wins), std::to_string(companion.losses),
                        percent(winRateOf(companion.wins, companion.losses))});
        counts.push_back(companion.noResult);
    }
    if (noResult) {
        addNoResult(rows, counts);
    }
    return rows;
}

// With 23 companions and 20 shown it says "and 3 more"; when all fit it is empty, which callers
// can test.
std::string moreLine(const std::vector<Companion>& companions, std::size_t shown,
                     const char* plural) {
    if (companions.size() <= shown) {
        return "";
    }
    return "and " + std::to_string(companions.size() - shown) + " more " + plural +
           " (--json lists them all)";
}

// Files read and skipped are stated even at zero; copies and unreadable folders appear only when
// there are some. The text has no full stop, so a view can add its own.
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

} // namespace scorvane::report
