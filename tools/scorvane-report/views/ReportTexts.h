#pragma once

#include "season/Report.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The report's figures as the texts and table rows the views share, so that the tables, the
// summary and the page word them alike.
namespace scorvane::report {

std::string signedRating(double value);
// A rating figure with the word "typed" after it when it comes from the ratings the player
// typed in, so that no one takes it for the game's.
std::string ratingFigure(std::string text, RatingSource source);
// Where any mode's rating figures come from typed checkpoints: what "typed" means.
std::optional<std::string> typedNote(const std::vector<ModeSummary>& modes);
// As the session's lines and overlay show a rating: two decimals.
std::string twoDecimals(double value);
// A rating change with two decimals and a plus when it went up: +12.50, -3.25, 0.00; with
// plusWhenLevel, +0.00 for no change.
std::string twoDecimalChange(double change, bool plusWhenLevel = false);
std::string percent(double rate);
// W3, L2, or - before the first match.
std::string streak(int run);
// YYYY-MM-DD hh:mm:ss, or without the seconds where room is short.
std::string clockTime(MatchTime time, bool seconds = true);
// The plug-in writes an empty game mode when the game names no playlist.
std::string modeName(const ModeSummary& mode);
std::string modeName(std::string_view mode);

// Monday to Sunday, from 0 to 6.
std::string weekdayName(int weekday);
// 21:00-22:00 for 21.
std::string hourSpan(int hour);
// The days of the longest win streak: one date, or the first and last; - without a win.
std::string winStreakDays(const Records& records);
// The best hour and weekday by win rate among those of enough matches, as "Best: 21:00-22:00
// (64% of 31), Saturday (61% of 44)"; nothing when none has enough.
std::string bestLine(const Report& report);

using Row = std::vector<std::string>;

// Columns as wide as their widest cell in a terminal; the first one left-aligned, numbers
// right-aligned.
void appendTable(std::string& out, const Row& header, const std::vector<Row>& rows);

inline const Row kModeHeader = {"Game mode", "Matches",  "Wins",    "Losses",    "Win rate",
                                "MVPs",      "Best run", "Streak",  "MMR first", "MMR last",
                                "Change",    "MMR peak", "Peak at", "Score",     "Goals",
                                "Assists",   "Saves",    "Shots"};
Row modeRow(const ModeSummary& mode, std::string name);

inline constexpr std::string_view kAveragesNote =
    "Best run: longest win streak. Score, Goals, Assists, Saves, Shots: per match.";

// The season in a few figures, each one a label with its number that reads on its own.
std::vector<std::string> headlineFacts(const SeasonTotal& total);

inline const Row kDayHeader = {"Date", "Matches", "Wins", "Losses"};
Row dayRow(const DaySummary& day);

// Where the "No result" column goes: after "Losses" in the mode, day, clock and companion tables.
inline constexpr std::size_t kNoResultColumn = 4;

// The header with a "No result" column at column, and each row with its count there. The
// terminal's tables add it only for a season with a match without a winner, so that a season
// without one reads as before; the page always has it. counts holds the rows' counts in their
// order.
Row withNoResult(Row header, std::size_t column = kNoResultColumn);
void addNoResult(std::vector<Row>& rows, const std::vector<int>& counts,
                 std::size_t column = kNoResultColumn);

// With noResult, the "No result" column after "Losses".
Row companionHeader(const char* side, bool noResult);
// The first shown companions, their names made safe by text; the win rate is of the matches
// won or lost.
std::vector<Row> companionRows(const std::vector<Companion>& companions, std::size_t shown,
                               std::string (*text)(std::string_view), bool noResult);
// What the shortened list leaves out, or nothing.
std::string moreLine(const std::vector<Companion>& companions, std::size_t shown,
                     const char* plural);

// How many files were read and skipped, and from which date on.
std::string filesLine(const Report& report);

} // namespace scorvane::report
