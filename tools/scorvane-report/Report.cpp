/*
 * Turns the matches of a season into one player's figures, in total per game mode and per day.
 * buildReport first settles who the player is, then gathers one entry per match of that player,
 * sorts the entries by mode and time, and walks them once. That walk adds each match to its day
 * and hands each finished run of one mode to summarize. Dates are whole numbers of the form
 * YYYYMMDD, so comparing them as numbers compares them in time. Entries point into the season's
 * own files and rows, which must stay unchanged meanwhile.
 */
#include "Report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace scorvane::report {
namespace {

// The stamp holds date and time as decimal digits, so dropping the last six leaves the date:
// 20240309204512 becomes 20240309.
std::uint32_t dateOf(MatchTime time) {
    return static_cast<std::uint32_t>(time / 1000000);
}

// One match of the reported player.
struct Entry {
    MatchTime time;
    const SeasonFile* file;
    const PlayerStats* stats;
};

// Expects at least one entry, all of one mode and in time order: the averages divide by the number
// of matches, front() and back() need a point, and the streaks and the rating change follow the
// order.
ModeSummary summarize(std::string_view mode, const std::vector<Entry>& entries) {
    ModeSummary summary;
    summary.mode = mode;
    std::int64_t score = 0, goals = 0, assists = 0, saves = 0, shots = 0;
    int run = 0;
    for (const auto& entry : entries) {
        const auto& stats = *entry.stats;
        ++summary.matches;
        if (stats.win) {
            ++summary.wins;
            // The sign of run tells wins from losses, and a change of result restarts it at 1 or
            // -1: win, win, loss, loss, loss gives 1, 2, -1, -2, -3.
            run = run > 0 ? run + 1 : 1;
            summary.longestWinStreak = std::max(summary.longestWinStreak, run);
        } else {
            ++summary.losses;
            run = run < 0 ? run - 1 : -1;
        }
        score += stats.score;
        goals += stats.goals;
        assists += stats.assists;
        saves += stats.saves;
        shots += stats.shots;
        summary.points.push_back({entry.time, stats.win, stats.mmr});
    }
    const auto matches = static_cast<double>(summary.matches);
    summary.currentStreak = run;
    summary.winRate = summary.wins / matches;
    summary.mmrFirst = summary.points.front().mmr;
    summary.mmrLast = summary.points.back().mmr;
    // Ratings are written with six significant digits; rounding drops the float noise of the
    // difference (987.25 - 912.457 gives 74.793, not 74.79300000000001).
    // Adding 0 turns a rounded -0 into 0.
    summary.mmrChange = std::round((summary.mmrLast - summary.mmrFirst) * 1e6) / 1e6 + 0.0;
    summary.avgScore = static_cast<double>(score) / matches;
    summary.avgGoals = static_cast<double>(goals) / matches;
    summary.avgAssists = static_cast<double>(assists) / matches;
    summary.avgSaves = static_cast<double>(saves) / matches;
    summary.avgShots = static_cast<double>(shots) / matches;
    return summary;
}

} // namespace

std::optional<std::uint32_t> parseDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7) {
            continue;
        }
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    // Digits in the right places do not yet make a date: 2024-02-30 arrives here as 20240230,
    // splits into 2024, 2 and 30, and is refused by ok().
    const std::chrono::year_month_day day{std::chrono::year{static_cast<int>(value / 10000)},
                                          std::chrono::month{value / 100 % 100},
                                          std::chrono::day{value % 100}};
    if (!day.ok()) {
        return std::nullopt;
    }
    return value;
}

std::string formatDate(std::uint32_t date) {
    std::string text = std::to_string(date);
    // The later dash goes in first, so that position 4 still counts from the plain digits:
    // 20240309, 202403-09, 2024-03-09. The date must have all eight digits.
    text.insert(6, 1, '-');
    text.insert(4, 1, '-');
    return text;
}

// Returns nothing only when no player was given and no file considered has a row. A given name
// that nobody bears still yields a report, one without modes or days.
std::optional<Report> buildReport(const Season& season, const ReportOptions& options) {
    const auto& files = season.files();
    const auto& rows = season.rows();
    const auto inWindow = [&options](const SeasonFile& file) {
        return !options.since || dateOf(file.time) >= *options.since;
    };

    Report report;
    report.files = files.size();
    report.skipped = season.skipped().size();
    report.since = options.since;

    // Marks both "no player found" and, in lastFile, "not yet seen in a file", so it must never be
    // a real id.
    constexpr auto kNobody = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t player = kNobody;
    if (options.player) {
        report.player = *options.player;
        report.why = "given with --player";
        for (std::uint32_t id = 0; id < season.nameCount(); ++id) {
            if (season.name(id) == report.player) {
                player = id;
            }
        }
    } else {
        // Files are counted, not rows: the local player is in every match exactly once,
        // while a team mate may show up in many.
        const bool anyInWindow = std::any_of(files.begin(), files.end(), inWindow);
        std::vector<std::uint32_t> fileCount(season.nameCount(), 0);
        std::vector<std::uint32_t> lastFile(season.nameCount(), kNobody);
        std::size_t considered = 0;
        for (std::uint32_t fileId = 0; fileId < files.size(); ++fileId) {
            const auto& file = files[fileId];
            // With no file in the window, all files are counted, so that a player can still be
            // named. The entries gathered below keep to the window, so such a report has no
            // matches.
            if (anyInWindow && !inWindow(file)) {
                continue;
            }
            ++considered;
            for (std::uint32_t row = file.firstRow; row < file.firstRow + file.rowCount; ++row) {
                const auto name = rows[row].name;
                // A name on two rows of one file counts once: the second row finds lastFile
                // already set to this file.
                if (lastFile[name] != fileId) {
                    lastFile[name] = fileId;
                    ++fileCount[name];
                }
            }
        }
        std::size_t tied = 0;
        for (std::uint32_t id = 0; id < season.nameCount(); ++id) {
            if (fileCount[id] == 0) {
                continue;
            }
            // A new highest count resets tied, which holds how many other names share the lead.
            // Counts of 3, 5 and 5 end with a lead of 5 and tied at 1.
            if (player == kNobody || fileCount[id] > fileCount[player]) {
                player = id;
                tied = 0;
            } else if (fileCount[id] == fileCount[player]) {
                ++tied;
                // Ids follow the order in which names were first read, so without this the pick
                // would hang on the order of the files.
                if (season.name(id) < season.name(player)) {
                    player = id;
                }
            }
        }
        if (player == kNobody) {
            return std::nullopt;
        }
        report.player = season.name(player);
        report.why = "the name in the most match files: " + std::to_string(fileCount[player]) +
                     " of " + std::to_string(considered);
        if (options.since) {
            report.why += anyInWindow ? " from " + formatDate(*options.since) + " on"
                                      : " (none is from " + formatDate(*options.since) + " on)";
        }
        if (tied > 0) {
            report.why += "; tied with " + std::to_string(tied) + " other name" +
                          (tied > 1 ? "s" : "") + ", first in name order; --player picks another";
        }
    }

    std::vector<Entry> entries;
    if (player != kNobody) {
        for (const auto& file : files) {
            if (!inWindow(file)) {
                continue;
            }
            // Two players of one name in a match: the first row is taken.
            for (std::uint32_t row = file.firstRow; row < file.firstRow + file.rowCount; ++row) {
                if (rows[row].name == player) {
                    entries.push_back({file.time, &file, &rows[row].stats});
                    break;
                }
            }
        }
    }
    // By game mode, then time; the path orders two matches of one second.
    std::sort(entries.begin(), entries.end(), [&season](const Entry& a, const Entry& b) {
        // Comparing the mode's name rather than its id puts the report's modes in name order.
        // Equal names share one id, so a mode's entries still end up side by side, which the
        // grouping below needs.
        return std::forward_as_tuple(season.mode(a.file->mode), a.time, a.file->path) <
               std::forward_as_tuple(season.mode(b.file->mode), b.time, b.file->path);
    });

    std::map<std::uint32_t, DaySummary> days;
    std::vector<Entry> group;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        group.push_back(entries[i]);
        // Entries run mode by mode, so a date can come up again under a later mode; the map joins
        // those matches into one day and keeps the days in date order.
        auto& day = days[dateOf(entries[i].time)];
        day.date = dateOf(entries[i].time);
        ++day.matches;
        ++(entries[i].stats->win ? day.wins : day.losses);
        // A group ends at the last entry or where the next one has another mode. The test for the
        // last entry must stay in front, as it keeps entries[i + 1] within the vector.
        if (i + 1 == entries.size() || entries[i + 1].file->mode != entries[i].file->mode) {
            report.modes.push_back(summarize(season.mode(entries[i].file->mode), group));
            group.clear();
        }
    }
    for (const auto& [date, day] : days) {
        report.days.push_back(day);
    }
    return report;
}

} // namespace scorvane::report
