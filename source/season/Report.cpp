/*
 * Turns a loaded season into the report on one player. The player is the one asked for or the name
 * in the most files; that player's matches are gathered as entries in time order, one pass over
 * them fills the match list, companions, clock, records and totals, and a second round groups them
 * by mode and by day. Streaks, rating changes and records all rest on the time order. Entries
 * point into the season's files and rows, so the season has to stay unchanged while a report is
 * built. The functions at the end turn dates, times and ratings to text and back.
 */
#include "Report.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <sstream>
#include <tuple>
#include <utility>

namespace scorvane::report {
namespace {

std::uint32_t dateOf(MatchTime time) {
    // 20261218210512 gives 20261218; eight digits fit 32 bits.
    return static_cast<std::uint32_t>(time / 1000000);
}

// One match of the reported player.
struct Entry {
    // The pointers lead into the season's own lists and hold only as long as those do not move.
    MatchTime time;
    const SeasonFile* file;
    const SeasonRow* row;

    // A row's win is false both for a loss and for a match nobody won, so the file has its say
    // too.
    Outcome outcome() const { return outcomeOf(row->stats.win, file->decided); }
};

// Adds one match to the counts of a slot, a day, a mode or the whole season.
template <class Counts> void tally(Counts& counts, Outcome outcome) {
    // The choice yields the counter itself, not a copy, which needs the three counters to be of
    // one type.
    ++(outcome == Outcome::win    ? counts.wins
       : outcome == Outcome::loss ? counts.losses
                                  : counts.noResult);
}

// The player's own figures summed over some matches.
struct OwnSums {
    // 64 bits, so that adding up 32-bit figures over a whole season does not overflow.
    std::int64_t score = 0, goals = 0, assists = 0, saves = 0, shots = 0;

    void add(const PlayerStats& stats) {
        score += stats.score;
        goals += stats.goals;
        assists += stats.assists;
        saves += stats.saves;
        shots += stats.shots;
    }
    OwnAverages perMatch(int matches) const {
        // Without a match there is nothing to divide by, and the averages stay at their defaults.
        if (matches == 0) {
            return {};
        }
        const auto per = [matches](std::int64_t sum) {
            return static_cast<double>(sum) / static_cast<double>(matches);
        };
        return {per(score), per(goals), per(assists), per(saves), per(shots)};
    }
};

// Tallies one side of the player (teammates or opponents); a name counts once per match
// however many rows carry it.
class CompanionTally {
public:
    // Both lists are indexed by a name's number in the season, so names has to be the season's
    // count of names.
    explicit CompanionTally(std::size_t names) : lastMatch_(names, kNone), index_(names, kNone) {}

    // False when the name was already counted for this match.
    bool add(const Season& season, std::uint32_t name, std::size_t match, const PlayerStats& own,
             Outcome outcome) {
        // One number per name is enough because a match's rows are added together before the next
        // match begins.
        if (lastMatch_[name] == match) {
            return false;
        }
        lastMatch_[name] = match;
        if (index_[name] == kNone) {
            // A new name goes to the end of companions_ and sums_ alike, so one index serves both
            // lists.
            index_[name] = companions_.size();
            companions_.push_back({std::string(season.name(name)), 0, 0, 0, {}, 0});
            sums_.emplace_back();
        }
        auto& companion = companions_[index_[name]];
        ++companion.matches;
        tally(companion, outcome);
        // These are the reported player's figures, not the companion's: they show how the player
        // does with or against that name.
        sums_[index_[name]].add(own);
        return true;
    }

    // The averages are filled in before sorting, because the sort moves companions_ and leaves
    // sums_ as it was. The list is handed out for good, hence a call only on a tally being given
    // up.
    std::vector<Companion> sorted() && {
        for (std::size_t i = 0; i < companions_.size(); ++i) {
            companions_[i].own = sums_[i].perMatch(companions_[i].matches);
        }
        std::sort(companions_.begin(), companions_.end(),
                  [](const Companion& a, const Companion& b) {
                      // Each name has one entry, so the name settles every tie and the order is
                      // the same on each run.
                      return a.matches != b.matches ? a.matches > b.matches : a.name < b.name;
                  });
        return std::move(companions_);
    }

private:
    static constexpr auto kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> lastMatch_;
    std::vector<std::size_t> index_;
    std::vector<Companion> companions_;
    std::vector<OwnSums> sums_; // beside companions_, until sorted
};

void count(ClockSummary& slot, Outcome outcome) {
    // Matches without a winner count here too, so wins and losses may add up to less.
    ++slot.matches;
    tally(slot, outcome);
}

// Only the slots with a match, each with its win rate.
std::vector<ClockSummary> played(std::vector<ClockSummary> slots) {
    // Once empty slots are gone a place in the list no longer tells the hour or weekday; the slot
    // number each one carries does.
    std::erase_if(slots, [](const ClockSummary& slot) { return slot.matches == 0; });
    for (auto& slot : slots) {
        slot.winRate = winRateOf(slot.wins, slot.losses);
    }
    return slots;
}

// 0 for a Monday to 6 for a Sunday.
int weekdayOf(std::uint32_t date) {
    const std::chrono::year_month_day day{std::chrono::year{static_cast<int>(date / 10000)},
                                          std::chrono::month{date / 100 % 100},
                                          std::chrono::day{date % 100}};
    // The ISO number runs from 1 for Monday to 7 for Sunday. 20261218 splits into 2026, 12 and 18,
    // a Friday: 5, so 4 here.
    return static_cast<int>(std::chrono::weekday{std::chrono::sys_days{day}}.iso_encoding()) - 1;
}

// Takes one mode's matches in time order, and at least one of them, since the averages divide by
// their number. summarizeModes calls it only with a group that has an entry.
ModeSummary summarize(std::string_view mode, const std::vector<Entry>& entries) {
    ModeSummary summary;
    summary.mode = mode;
    std::int64_t score = 0, goals = 0, assists = 0, saves = 0, shots = 0;
    int run = 0;
    for (const auto& entry : entries) {
        const auto& stats = entry.row->stats;
        ++summary.matches;
        tally(summary, entry.outcome());
        // The run is positive for wins and negative for losses: win, win, loss goes 1, 2, -1,
        // which leaves a longest win streak of 2 and a current streak of -1.
        run = streakAfter(run, entry.outcome());
        summary.longestWinStreak = std::max(summary.longestWinStreak, run);
        // Adds 1 for any value but 0, however large it is.
        summary.mvps += stats.mvp != 0;
        score += stats.score;
        goals += stats.goals;
        assists += stats.assists;
        saves += stats.saves;
        shots += stats.shots;
        summary.points.push_back({entry.time, stats.win, stats.mmr, entry.file->decided});
        // Matches without a usable rating are left out of these figures but stay in points.
        // Ratings of 1040, 1055, 1055 and 1030 give first 1040, last 1030 and a peak of 1055 at
        // the second match, as an equal rating later does not move the peak.
        if (isRating(stats.mmr)) {
            if (!summary.mmrFirst) {
                summary.mmrFirst = stats.mmr;
            }
            summary.mmrLast = stats.mmr;
            if (!summary.mmrPeak || stats.mmr > *summary.mmrPeak) {
                summary.mmrPeak = stats.mmr;
                summary.mmrPeakTime = entry.time;
            }
        }
    }
    const auto matches = static_cast<double>(summary.matches);
    summary.currentStreak = run;
    summary.winRate = winRateOf(summary.wins, summary.losses);
    // The first and last rating are set together, so testing one covers both.
    if (summary.mmrFirst) {
        summary.mmrChange = ratingChange(*summary.mmrFirst, *summary.mmrLast);
    }
    summary.avgScore = static_cast<double>(score) / matches;
    summary.avgGoals = static_cast<double>(goals) / matches;
    summary.avgAssists = static_cast<double>(assists) / matches;
    summary.avgSaves = static_cast<double>(saves) / matches;
    summary.avgShots = static_cast<double>(shots) / matches;
    return summary;
}

bool inWindow(const SeasonFile& file, const ReportOptions& options) {
    // The since date itself is inside the window.
    return !options.since || dateOf(file.time) >= *options.since;
}

struct FileCounts {
    std::vector<NameCount> names; // most files first, then in byte order
    std::size_t considered = 0;   // files counted
    // False together with a since date means the counts are of all files; mostFilesReason says so
    // in its words.
    bool anyInWindow = false;
};

// Files are counted, not rows: the local player is in every match exactly once, while a team
// mate may show up in many. Only files from the since date on count, unless there are none.
FileCounts countFiles(const Season& season, const ReportOptions& options) {
    const auto& files = season.files();
    const auto& rows = season.rows();
    FileCounts counts;
    // Settled before counting starts, because it decides for each file below whether the window
    // applies at all.
    counts.anyInWindow = std::any_of(files.begin(), files.end(), [&](const SeasonFile& file) {
        return inWindow(file, options);
    });
    constexpr auto kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> fileCount(season.nameCount(), 0);
    std::vector<std::uint32_t> lastFile(season.nameCount(), kNone);
    for (std::uint32_t fileId = 0; fileId < files.size(); ++fileId) {
        const auto& file = files[fileId];
        if (counts.anyInWindow && !inWindow(file, options)) {
            continue;
        }
        ++counts.considered;
        for (std::uint32_t row = file.firstRow; row < file.firstRow + file.rowCount; ++row) {
            const auto name = rows[row].name;
            // A file's rows are visited in one go, so remembering the last file per name keeps a
            // name that stands in two rows from counting twice.
            if (lastFile[name] != fileId) {
                lastFile[name] = fileId;
                ++fileCount[name];
            }
        }
    }
    for (std::uint32_t id = 0; id < season.nameCount(); ++id) {
        if (fileCount[id] > 0) {
            counts.names.push_back({id, std::string(season.name(id)), fileCount[id]});
        }
    }
    std::sort(counts.names.begin(), counts.names.end(), [](const NameCount& a, const NameCount& b) {
        // pickPlayer takes the front of this order, so it also settles who is reported when names
        // are tied.
        return a.files != b.files ? a.files > b.files : a.name < b.name;
    });
    return counts;
}

// Not the same as finding nobody to pick: with this number matchesOf gives an empty list and the
// report is still made.
constexpr auto kNobody = std::numeric_limits<std::uint32_t>::max();

// Why the name in the most files is the one reported, in words.
std::string mostFilesReason(const FileCounts& counted, const ReportOptions& options) {
    // Needs at least one name; pickPlayer has checked that before.
    const auto& most = counted.names.front();
    // Starts behind the first name, which would count itself: files of 40, 40 and 38 give one tied
    // name.
    const auto tied = static_cast<std::size_t>(
        std::count_if(counted.names.begin() + 1, counted.names.end(),
                      [&most](const NameCount& other) { return other.files == most.files; }));
    std::string why = "the name in the most match files: " + std::to_string(most.files) + " of " +
                      std::to_string(counted.considered);
    if (options.since) {
        why += counted.anyInWindow ? " from " + formatDate(*options.since) + " on"
                                   : " (none is from " + formatDate(*options.since) + " on)";
    }
    if (tied > 0) {
        why += "; tied with " + std::to_string(tied) + " other name" + (tied > 1 ? "s" : "") +
               ", first in name order; --player picks another";
    }
    return why;
}

// Names the player in the report and returns their number in the season: kNobody for a given
// name that no file holds, nothing when no file names anyone to pick.
std::optional<std::uint32_t> pickPlayer(const Season& season, const ReportOptions& options,
                                        Report& report) {
    if (options.player) {
        report.player = *options.player;
        report.why = "given with --player";
        std::uint32_t player = kNobody;
        for (std::uint32_t id = 0; id < season.nameCount(); ++id) {
            // Compared byte for byte, so letter case and spaces count. The since date plays no
            // part in finding a given name.
            if (season.name(id) == report.player) {
                player = id;
            }
        }
        return player;
    }
    const auto counted = countFiles(season, options);
    if (counted.names.empty()) {
        return std::nullopt;
    }
    report.player = counted.names.front().name;
    report.why = mostFilesReason(counted, options);
    return counted.names.front().id;
}

// The player's matches in the window, in time order, the path ordering two matches of one
// second.
std::vector<Entry> matchesOf(const Season& season, std::uint32_t player,
                             const ReportOptions& options) {
    std::vector<Entry> entries;
    if (player == kNobody) {
        return entries;
    }
    const auto& rows = season.rows();
    for (const auto& file : season.files()) {
        // No falling back to all files here, unlike in countFiles: when the window is empty, a
        // player is still named but has no matches.
        if (!inWindow(file, options)) {
            continue;
        }
        // Two players of one name in a match: the first row is taken.
        for (std::uint32_t row = file.firstRow; row < file.firstRow + file.rowCount; ++row) {
            if (rows[row].name == player) {
                // Keeps the addresses of the season's own file and row, so the loop has to go over
                // references and not copies.
                entries.push_back({file.time, &file, &rows[row]});
                break;
            }
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.time, a.file->path) < std::tie(b.time, b.file->path);
    });
    return entries;
}

constexpr auto kNoMatch = std::numeric_limits<std::size_t>::max();

// The player's best match so far in one figure.
struct Best {
    // The two member pointers say which figure is read and which record it fills, so a single loop
    // in countRecords serves every figure.
    std::optional<MatchRecord> Records::*record;
    std::int32_t PlayerStats::*figure;
    std::int32_t value = 0;
    std::size_t match = kNoMatch;
};

// One pass over the player's matches in time order: each match's line in the report, the
// companions, the clock, the records and the totals.
class MatchPass {
public:
    // Entries and report are kept by reference and have to outlive the pass.
    MatchPass(const Season& season, std::uint32_t player, const std::vector<Entry>& entries,
              Report& report)
        : season_(season), player_(player), entries_(entries), report_(report),
          teammates_(season.nameCount()), opponents_(season.nameCount()),
          lastOfMode_(entries.empty() ? 0 : season.modeCount(), nullptr) {
        // All weekday and hour cells are numbered here and stay in the report, those without a
        // match included; hours and weekdays lose their empty slots in finish().
        for (std::size_t slot = 0; slot < report.weekHours.size(); ++slot) {
            report.weekHours[slot].slot = static_cast<int>(slot);
        }
    }

    // Call it for 0, 1, 2 and so on without a gap: the number is the place in entries_ and, since
    // each call appends one match, also in report_.matches, where finish() looks up the records.
    void add(std::size_t match) {
        const auto& entry = entries_[match];
        auto played = playedMatch(entry);
        // Fills in the names of teammates and opponents, so it has to run before played is moved
        // into the report.
        countCompanions(entry, match, played);
        countClock(entry.time, entry.outcome());
        countRecords(match);
        countTotal(entry.row->stats, entry.outcome());
        report_.matches.push_back(std::move(played));
    }

    // Runs once, after the last add(): it moves the clock slots and both tallies out of the pass.
    void finish() {
        report_.total.winRate = winRateOf(report_.total.wins, report_.total.losses);
        // Numbered before played() drops the empty ones, while a slot's place still tells its
        // hour; the weekdays likewise.
        for (int slot = 0; slot < 24; ++slot) {
            hours_[static_cast<std::size_t>(slot)].slot = slot;
        }
        for (int slot = 0; slot < 7; ++slot) {
            weekdays_[static_cast<std::size_t>(slot)].slot = slot;
        }
        report_.hours = played(std::move(hours_));
        report_.weekdays = played(std::move(weekdays_));
        for (auto& cell : report_.weekHours) {
            cell.winRate = winRateOf(cell.wins, cell.losses);
        }
        report_.own = ownSums_.perMatch(report_.total.matches);
        for (const auto& best : bests_) {
            // Without a match each record stays empty instead of showing a 0.
            if (best.match != kNoMatch) {
                report_.records.*best.record = MatchRecord{
                    best.value, report_.matches[best.match].time, report_.matches[best.match].mode};
            }
        }
        report_.teammates = std::move(teammates_).sorted();
        report_.opponents = std::move(opponents_).sorted();
    }

private:
    PlayedMatch playedMatch(const Entry& entry) {
        const auto& own = *entry.row;
        PlayedMatch played;
        played.time = entry.time;
        played.mode = season_.mode(entry.file->mode);
        played.stats = own.stats;
        played.decided = entry.file->decided;
        played.mmrText = season_.ratingText(own);
        played.file = entry.file->path;
        // Stores this row as the mode's latest and hands back the one before, which is null for
        // the mode's first match and leaves the change unset. Matches of other modes in between do
        // not matter: 1040, then another mode, then 1049 gives 9.
        if (const auto* previous = std::exchange(lastOfMode_[entry.file->mode], &own)) {
            played.mmrChange = ratingChange(previous->stats.mmr, own.stats.mmr);
        }
        return played;
    }

    void countCompanions(const Entry& entry, std::size_t match, PlayedMatch& played) {
        const auto& rows = season_.rows();
        const auto& file = *entry.file;
        const auto& own = entry.row->stats;
        for (std::uint32_t row = file.firstRow; row < file.firstRow + file.rowCount; ++row) {
            const auto name = rows[row].name;
            // Passes over every row with the player's name, so a second player of that name is not
            // counted as a companion.
            if (name == player_) {
                continue;
            }
            const bool sameTeam = rows[row].stats.team == own.team;
            // Each side has a tally of its own: a name in two rows of one team is counted and
            // listed once, a name on both teams once on each side.
            if ((sameTeam ? teammates_ : opponents_)
                    .add(season_, name, match, own, entry.outcome())) {
                (sameTeam ? played.teammates : played.opponents).emplace_back(season_.name(name));
            }
        }
    }

    void countClock(MatchTime time, Outcome outcome) {
        // In time order the matches of a day follow each other, so the weekday is worked out once
        // per date. The starting 0 is no match's date, which makes the first match work it out.
        if (const auto date = dateOf(time); date != weekdayDate_) {
            weekdayDate_ = date;
            weekday_ = weekdayOf(date);
        }
        // 20261218210512 / 10000 is 2026121821, and its last two digits are the hour, 21.
        const auto hour = static_cast<int>(time / 10000 % 100);
        count(hours_[static_cast<std::size_t>(hour)], outcome);
        count(weekdays_[static_cast<std::size_t>(weekday_)], outcome);
        // Seven days of 24 hours, Monday first: a Friday at 21 is 4 * 24 + 21 = 117.
        count(report_.weekHours[static_cast<std::size_t>(weekday_ * 24 + hour)], outcome);
    }

    void countRecords(std::size_t match) {
        const auto& entry = entries_[match];
        const auto& own = entry.row->stats;
        for (auto& best : bests_) {
            // The first match sets the record even with a 0; after that only a higher figure does,
            // so the earliest of equal matches is kept.
            if (best.match == kNoMatch || own.*best.figure > best.value) {
                best.value = own.*best.figure;
                best.match = match;
            }
        }
        // A match without a winner neither ends a run of wins nor adds to it.
        if (entry.outcome() == Outcome::noResult) {
            return;
        }
        if (!own.win) {
            run_ = 0;
            return;
        }
        // Tested before counting up, so only the first win of a run stores where it began.
        if (run_++ == 0) {
            runFrom_ = entry.time;
        }
        // Only a longer run replaces the record: of two runs of 5 wins the earlier one keeps its
        // dates.
        if (run_ > report_.records.winStreak) {
            report_.records.winStreak = run_;
            report_.records.winStreakFrom = runFrom_;
            report_.records.winStreakTo = entry.time;
        }
    }

    void countTotal(const PlayerStats& own, Outcome outcome) {
        auto& total = report_.total;
        ++total.matches;
        tally(total, outcome);
        total.mvps += own.mvp != 0;
        total.goals += own.goals;
        total.shots += own.shots;
        ownSums_.add(own);
    }

    const Season& season_;
    std::uint32_t player_;
    const std::vector<Entry>& entries_;
    Report& report_;
    CompanionTally teammates_;
    CompanionTally opponents_;
    std::vector<const SeasonRow*> lastOfMode_; // by mode, the player's latest row
    std::vector<ClockSummary> hours_ = std::vector<ClockSummary>(24);
    std::vector<ClockSummary> weekdays_ = std::vector<ClockSummary>(7);
    std::uint32_t weekdayDate_ = 0; // the date weekday_ is of
    int weekday_ = 0;
    OwnSums ownSums_;
    Best bests_[5] = {{&Records::score, &PlayerStats::score},
                      {&Records::goals, &PlayerStats::goals},
                      {&Records::assists, &PlayerStats::assists},
                      {&Records::saves, &PlayerStats::saves},
                      {&Records::shots, &PlayerStats::shots}};
    int run_ = 0; // wins in a row over every mode
    MatchTime runFrom_ = 0;
};

// The mode's checkpoints from the since date on; they stand in for its rating figures only when
// no match of the mode carries a rating.
void addCheckpoints(const Season& season, const ReportOptions& options, ModeSummary& summary) {
    // Collected even when the matches have ratings of their own; in that case they are listed but
    // change none of the figures.
    for (const auto& checkpoint : season.checkpoints()) {
        if (checkpoint.mode == summary.mode &&
            (!options.since || dateOf(checkpoint.time) >= *options.since)) {
            summary.checkpoints.push_back({checkpoint.time, checkpoint.mmr});
        }
    }
    if (summary.mmrFirst || summary.checkpoints.empty()) {
        return;
    }
    summary.ratingSource = RatingSource::checkpoints;
    // Front and back serve as first and last, which relies on the season giving its checkpoints in
    // time order.
    summary.mmrFirst = summary.checkpoints.front().mmr;
    summary.mmrLast = summary.checkpoints.back().mmr;
    summary.mmrChange = ratingChange(*summary.mmrFirst, *summary.mmrLast);
    for (const auto& checkpoint : summary.checkpoints) {
        // As with matches, the first time the highest rating was reached is kept.
        if (!summary.mmrPeak || checkpoint.mmr > *summary.mmrPeak) {
            summary.mmrPeak = checkpoint.mmr;
            summary.mmrPeakTime = checkpoint.time;
        }
    }
}

// By game mode, then time: each mode's summary, and the days.
void summarizeModes(const Season& season, const ReportOptions& options, std::vector<Entry> entries,
                    Report& report) {
    // Stable, so that each mode's matches stay in the time order summarize() needs. The list is
    // this function's own copy, free to be reordered.
    std::stable_sort(entries.begin(), entries.end(), [&season](const Entry& a, const Entry& b) {
        return season.mode(a.file->mode) < season.mode(b.file->mode);
    });
    // Entries now come by mode, so one day's matches lie apart; the map brings them together and
    // gives the days in date order.
    std::map<std::uint32_t, DaySummary> days;
    std::vector<Entry> group;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        group.push_back(entries[i]);
        auto& day = days[dateOf(entries[i].time)];
        day.date = dateOf(entries[i].time);
        ++day.matches;
        tally(day, entries[i].outcome());
        // A group ends at the last entry or where the next one has another mode: modes A, A, B
        // close groups at 1 and 2. The first test keeps the second from reading past the end.
        if (i + 1 == entries.size() || entries[i + 1].file->mode != entries[i].file->mode) {
            report.modes.push_back(summarize(season.mode(entries[i].file->mode), group));
            addCheckpoints(season, options, report.modes.back());
            group.clear();
        }
    }
    for (const auto& [date, day] : days) {
        report.days.push_back(day);
    }
}

} // namespace

bool isRating(double mmr) {
    // Refuses infinity, NaN and anything a float cannot hold; 0 and negative numbers pass.
    return std::isfinite(mmr) && std::fabs(mmr) <= double{FLT_MAX};
}

std::optional<double> ratingChange(double from, double to) {
    // With no usable rating at either end there is no change to tell, which is not the same as a
    // change of 0.
    if (!isRating(from) || !isRating(to)) {
        return std::nullopt;
    }
    // Rounding drops the float noise (987.25 - 912.457 gives 74.793, not 74.79300000000001);
    // adding 0 turns a rounded -0 into 0.
    return std::round((to - from) * 1e6) / 1e6 + 0.0;
}

int streakAfter(int run, Outcome outcome) {
    // The bool picks the other overload, so this does not call itself. A match without a winner
    // leaves the run as it was.
    return outcome == Outcome::noResult ? run : streakAfter(run, outcome == Outcome::win);
}

double winRateOf(int wins, int losses) {
    // Three wins and one loss give 0.75 whatever number of matches had no winner; with nothing
    // decided it is 0 and not a division by 0.
    return wins + losses > 0 ? wins / static_cast<double>(wins + losses) : 0.0;
}

int streakAfter(int run, bool win) {
    if (win) {
        // Wins count up from 1 and losses down from -1, and a change of side starts over: a loss
        // after 3 gives -1, the next one -2.
        return run > 0 ? run + 1 : 1;
    }
    return run < 0 ? run - 1 : -1;
}

std::optional<std::uint32_t> parseDate(std::string_view text) {
    // Takes YYYY-MM-DD in just this length: "2026-12-18" gives 20261218, the form dateOf() gives,
    // so the two compare as numbers.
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
    if (value / 10000 < kFirstYear) {
        return std::nullopt;
    }
    const std::chrono::year_month_day day{std::chrono::year{static_cast<int>(value / 10000)},
                                          std::chrono::month{value / 100 % 100},
                                          std::chrono::day{value % 100}};
    // Digits alone still allow a 30 February or a month 13; the calendar refuses them here.
    if (!day.ok()) {
        return std::nullopt;
    }
    return value;
}

std::string formatDate(std::uint32_t date) {
    std::string text = std::to_string(date);
    // The later dash goes in first, so that it does not shift the place of the earlier one:
    // 20261218, 202612-18, 2026-12-18. The date needs its eight digits.
    text.insert(6, 1, '-');
    text.insert(4, 1, '-');
    return text;
}

std::string formatRating(double value) {
    std::ostringstream text;
    // The classic locale keeps a point for the decimals and puts no marks between thousands. The
    // stream's default of six significant digits applies: 1043.257 becomes 1043.26.
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

std::string fixedDecimals(double value, int decimals) {
    // A sign, the largest double's digits, the point and the decimals.
    std::string text(3 + std::numeric_limits<double>::max_exponent10 +
                         static_cast<std::size_t>(std::max(decimals, 0)),
                     '\0');
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                            std::chars_format::fixed, decimals);
    // Cut to what was written, or to an empty text if the conversion failed.
    text.resize(error == std::errc{} ? static_cast<std::size_t>(end - text.data()) : 0);
    return text;
}

std::string formatStamp(MatchTime time) {
    std::string text = std::to_string(time);
    // The T goes after the eight digits of the date, so the time needs all of its 14 digits.
    text.insert(8, 1, 'T');
    return text;
}

std::vector<NameCount> namesByFileCount(const Season& season, const ReportOptions& options) {
    // The same list pickPlayer chooses from: its first name is the one reported when no player is
    // given.
    return countFiles(season, options).names;
}

// Gives nothing only when no player was asked for and no file names anyone. A name asked for that
// is in no file still gets a report, one without matches.
std::optional<Report> buildReport(const Season& season, const ReportOptions& options) {
    Report report;
    report.files = season.files().size();
    report.skipped = season.skipped().size();
    report.copies = season.copies();
    report.since = options.since;
    const auto player = pickPlayer(season, options, report);
    if (!player) {
        return std::nullopt;
    }
    auto entries = matchesOf(season, *player, options);
    MatchPass pass(season, *player, entries, report);
    for (std::size_t match = 0; match < entries.size(); ++match) {
        pass.add(match);
    }
    pass.finish();
    // Comes last because it takes the entries over, and the pass refers to them until finish() is
    // done.
    summarizeModes(season, options, std::move(entries), report);
    return report;
}

} // namespace scorvane::report
