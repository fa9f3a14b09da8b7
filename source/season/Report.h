#pragma once

#include "Season.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::report {

// How a match ended for the player. A match without a winner (see hasWinner) is neither won
// nor lost: it counts as a match, in neither the wins nor the losses, and leaves a streak as
// it was.
enum class Outcome { win, loss, noResult };

constexpr Outcome outcomeOf(bool win, bool decided) {
    return win ? Outcome::win : decided ? Outcome::loss : Outcome::noResult;
}

struct ReportOptions {
    std::optional<std::string> player;
    // YYYYMMDD: matches from this local date on.
    std::optional<std::uint32_t> since;
};

// Where a mode's rating figures come from: its match files, or, when none of them carries a
// rating (an online match from the game's stream), the ratings the player typed in.
enum class RatingSource { matchFiles, checkpoints };

// A rating the player typed in for a mode.
struct CheckpointPoint {
    MatchTime time = 0;
    double mmr = 0.0;
};

// One match of the reported player, for the rating chart.
struct MatchPoint {
    MatchTime time = 0;
    bool win = false;
    double mmr = 0.0;
    bool decided = true; // false for a match without a winner
};

struct ModeSummary {
    std::string mode;
    int matches = 0;
    int wins = 0;
    int losses = 0;
    double winRate = 0.0; // 0 to 1, of the matches won or lost
    int mvps = 0;         // matches where the player's own row has the MVP flag
    int longestWinStreak = 0;
    int currentStreak = 0; // wins in a row at the end, or minus the losses in a row
    // Of the first and last match with a rating, or of the first and last checkpoint when no
    // match of the mode has one (ratingSource); none when neither is there.
    std::optional<double> mmrFirst;
    std::optional<double> mmrLast;
    std::optional<double> mmrChange;
    // The highest rating and the first match (or checkpoint) that reached it; nothing when
    // there is no rating.
    std::optional<double> mmrPeak;
    MatchTime mmrPeakTime = 0;
    RatingSource ratingSource = RatingSource::matchFiles;
    double avgScore = 0.0;
    double avgGoals = 0.0;
    double avgAssists = 0.0;
    double avgSaves = 0.0;
    double avgShots = 0.0;
    std::vector<MatchPoint> points; // in time order; a rating may be no number (see isRating)
    int noResult = 0;               // matches without a winner
    // The mode's checkpoints from the since date on, in time order, whether or not the figures
    // go by them; nothing is made up between two of them.
    std::vector<CheckpointPoint> checkpoints;
};

// Every reported match, whatever its mode.
struct SeasonTotal {
    int matches = 0;
    int wins = 0;
    int losses = 0;
    double winRate = 0.0; // 0 to 1, of the matches won or lost; 0 without any
    int mvps = 0;
    std::int64_t goals = 0;
    std::int64_t shots = 0;
    int noResult = 0;
};

struct DaySummary {
    std::uint32_t date = 0; // YYYYMMDD
    int matches = 0;
    int wins = 0;
    int losses = 0;
    int noResult = 0;
};

// The player's results in one slice of the clock: an hour of the day, a weekday, or an hour
// of a weekday.
struct ClockSummary {
    int slot = 0; // the hour 0 to 23, the weekday 0 (Monday) to 6, or weekday * 24 + hour
    int matches = 0;
    int wins = 0;
    int losses = 0;
    double winRate = 0.0; // 0 to 1, of the matches won or lost; 0 without any
    int noResult = 0;
};

// The player's own figures per match over some of their matches.
struct OwnAverages {
    double score = 0.0;
    double goals = 0.0;
    double assists = 0.0;
    double saves = 0.0;
    double shots = 0.0;
};

// Someone who shared matches with the reported player: on their team, or on another one.
struct Companion {
    std::string name;
    int matches = 0;
    int wins = 0; // the reported player's results in those matches
    int losses = 0;
    OwnAverages own; // the reported player's figures in those matches
    int noResult = 0;
};

// The player's best single match in one figure: the earliest on a tie.
struct MatchRecord {
    std::int64_t value = 0;
    MatchTime time = 0;
    std::string mode;
};

struct Records {
    // Nothing without matches.
    std::optional<MatchRecord> score, goals, assists, saves, shots;
    // The longest run of wins over every mode, the earliest on a tie; nothing without a win.
    int winStreak = 0;
    MatchTime winStreakFrom = 0;
    MatchTime winStreakTo = 0;
};

// One match of the reported player, with what the sheet lists of it.
struct PlayedMatch {
    MatchTime time = 0;
    std::string mode;
    PlayerStats stats;
    std::string mmrText; // as the match file wrote it
    // Against the player's previous match of the same mode; nothing for a mode's first match
    // or when either rating is not finite.
    std::optional<double> mmrChange;
    std::vector<std::string> teammates; // in the file's order, each name once
    std::vector<std::string> opponents;
    std::filesystem::path file;
    bool decided = true; // false for a match without a winner
};

struct Report {
    std::string player;
    std::string why; // how the player was picked, in words
    std::size_t files = 0;
    std::size_t skipped = 0;
    std::size_t copies = 0;         // files passed over as they hold a match another file holds
    std::size_t skippedFolders = 0; // folders that could not be listed
    std::optional<std::uint32_t> since;
    SeasonTotal total;
    std::vector<ModeSummary> modes; // by name
    std::vector<DaySummary> days;   // by date
    // Of the match stamp's local time; only those with a match, in order.
    std::vector<ClockSummary> hours;
    std::vector<ClockSummary> weekdays;         // Monday first
    std::array<ClockSummary, 7 * 24> weekHours; // every cell, at weekday * 24 + hour
    OwnAverages own;                            // over every reported match
    Records records;
    // Most matches first, then by name in byte order.
    std::vector<Companion> teammates;
    std::vector<Companion> opponents;
    std::vector<PlayedMatch> matches; // in time order
};

struct NameCount {
    std::uint32_t id = 0; // in the season's names
    std::string name;
    std::uint32_t files = 0;
};

// Every name with the number of match files it is in (from the since date on, when any file
// is): most files first, ties in byte order.
std::vector<NameCount> namesByFileCount(const Season& season, const ReportOptions& options);

// The player given, or the name in the most files (from the since date on, when any file is);
// ties go to the first name in byte order. Nothing when no file names anyone.
std::optional<Report> buildReport(const Season& season, const ReportOptions& options);

// A rating the plug-in can write for a player: a finite float. nan and inf stand for a rating
// the game did not have, and a larger value cannot come from the game at all.
bool isRating(double mmr);
// From one rating to the next, with the float noise of the difference rounded off (ratings are
// written with six significant digits) and never -0; nothing unless both are ratings.
std::optional<double> ratingChange(double from, double to);
// The streak after one more match: wins in a row at the end, or minus the losses in a row; a
// match without a winner leaves it as it was.
int streakAfter(int run, bool win);
int streakAfter(int run, Outcome outcome);
// Wins of the matches won or lost, 0 to 1; 0 without any.
double winRateOf(int wins, int losses);

// YYYY-MM-DD with a real calendar date from kFirstYear on, as YYYYMMDD.
std::optional<std::uint32_t> parseDate(std::string_view text);
std::string formatDate(std::uint32_t date);
// As match files write ratings: the default stream format, six significant digits.
std::string formatRating(double value);
// With the decimals given, never in exponent form; any double fits, nan and inf included.
std::string fixedDecimals(double value, int decimals);
// YYYYMMDDThhmmss, as match files write it.
std::string formatStamp(MatchTime time);

} // namespace scorvane::report
