/*
 * Keeps one player's matches from a start time on and sums them per game mode. What each file
 * holds comes in through take and forget, which count the files behind every match in held_ so
 * that copies count once; add puts the match among its mode's results and remove takes it out
 * again. summary reads those sorted results and turns to checkpoints_ where a mode's matches give
 * no rating. held_, identityOfFile_ and modes_ have to change together, or a match stays in the
 * totals after its last file has gone.
 */
#include "Session.h"

#include "Report.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <tuple>

namespace scorvane::report {
namespace {

constexpr std::size_t kLastResults = 10;

} // namespace

// Looks for no duplicates and leaves held_ alone, so a match given here directly shows in summary
// but not in latest or matches.
bool Session::add(const SessionMatch& match) {
    auto& mode = modes_[match.mode];
    const Result result{match.time, match.file, outcomeOf(match.stats.win, match.decided),
                        match.stats.mmr};
    const auto earlier = [](const Result& a, const Result& b) {
        return std::tie(a.time, a.file) < std::tie(b.time, b.file);
    };
    if (match.time < start_) {
        // Only the latest rated match before the start is kept, whatever the order of arrival:
        // with one at time 50 held, one at 40 changes nothing and one at 60 replaces it.
        if (isRating(result.mmr) && (!mode.before || earlier(*mode.before, result))) {
            mode.before = result;
        }
        return false;
    }
    // Inserting at the sorted place keeps results in stamp order when files arrive late; the
    // streak, last10 and latestChange in summarize depend on it.
    mode.results.insert(std::upper_bound(mode.results.begin(), mode.results.end(), result, earlier),
                        result);
    return true;
}

bool Session::take(const std::string& file, const std::string& identity,
                   const std::optional<SessionMatch>& match) {
    std::optional<SessionMatch> replaced;
    if (const auto before = identityOfFile_.find(file); before != identityOfFile_.end()) {
        if (before->second == identity) {
            return false; // written again as it was
        }
        const auto held = held_.find(before->second);
        if (--held->second.files == 0) {
            replaced = held->second.match;
            remove(held->second.match);
            held_.erase(held);
        }
        identityOfFile_.erase(before);
    }
    if (!match || match->time < start_) {
        if (match) {
            add(*match); // it may tell the rating the session started from
        }
        return false;
    }
    // The count starts at 0 and goes up for new and known matches alike, so it equals the number
    // of files that point here. The first file's SessionMatch stays, even if that file goes before
    // a copy does.
    const auto [held, isNew] = held_.try_emplace(identity, Held{*match, 0});
    ++held->second.files;
    identityOfFile_.emplace(file, identity);
    if (!isNew) {
        return false; // a copy of a match in already
    }
    add(*match);
    if (!told_.insert(identity).second) {
        return false; // back after its file went: its line was shown then
    }
    // A file that gained a row after it was read: the player's own result is the same.
    const auto sameResult = [](const SessionMatch& a, const SessionMatch& b) {
        const auto& x = a.stats;
        const auto& y = b.stats;
        // The ratings are compared by their bits so that two NaNs of the same pattern are equal,
        // which == would deny.
        return a.time == b.time && a.mode == b.mode && a.decided == b.decided &&
               std::tie(x.team, x.score, x.goals, x.assists, x.saves, x.shots, x.damage, x.mvp,
                        x.teamScore, x.win) == std::tie(y.team, y.score, y.goals, y.assists,
                                                        y.saves, y.shots, y.damage, y.mvp,
                                                        y.teamScore, y.win) &&
               std::bit_cast<std::uint64_t>(x.mmr) == std::bit_cast<std::uint64_t>(y.mmr);
    };
    return !replaced || !sameResult(*replaced, *match);
}

bool Session::forget(const std::string& file) {
    const auto before = identityOfFile_.find(file);
    if (before == identityOfFile_.end()) {
        return false;
    }
    const auto held = held_.find(before->second);
    identityOfFile_.erase(before);
    if (--held->second.files > 0) {
        return false;
    }
    remove(held->second.match);
    held_.erase(held);
    return true;
}

std::optional<SessionMatch> Session::latest() const {
    const SessionMatch* newest = nullptr;
    for (const auto& [identity, held] : held_) {
        if (newest == nullptr ||
            std::tie(newest->time, newest->file) < std::tie(held.match.time, held.match.file)) {
            newest = &held.match;
        }
    }
    return newest != nullptr ? std::optional(*newest) : std::nullopt;
}

std::vector<SessionMatch> Session::matches() const {
    std::vector<SessionMatch> out;
    out.reserve(held_.size());
    for (const auto& [identity, held] : held_) {
        out.push_back(held.match);
    }
    std::sort(out.begin(), out.end(), [](const SessionMatch& a, const SessionMatch& b) {
        return std::tie(a.time, a.file) > std::tie(b.time, b.file);
    });
    return out;
}

void Session::remove(const SessionMatch& match) {
    auto& results = modes_[match.mode].results;
    std::erase_if(results, [&](const Result& result) {
        return result.time == match.time && result.file == match.file;
    });
}

ModeSession Session::summarize(const std::string& name, const Mode& mode) const {
    ModeSession out;
    out.mode = name;
    const Result* previous = mode.before ? &*mode.before : nullptr;
    for (const auto& result : mode.results) {
        // Set anew on each round, so the newest match's change is what remains. With 500 before
        // the start, then 510 and 505, it ends as the change from 510 to 505.
        out.latestChange =
            previous != nullptr ? ratingChange(previous->mmr, result.mmr) : std::nullopt;
        previous = &result;
        out.latestTime = result.time;
        ++out.matches;
        ++(result.outcome == Outcome::win    ? out.wins
           : result.outcome == Outcome::loss ? out.losses
                                             : out.noResult);
        out.currentStreak = streakAfter(out.currentStreak, result.outcome);
        if (isRating(result.mmr)) {
            if (!out.mmrStart) {
                out.mmrStart = result.mmr;
            }
            out.mmrNow = result.mmr;
        }
    }
    // A rating from before the start wins over the first one in the session: 500, not 510, in that
    // example. It also keeps the checkpoints out when no session match is rated.
    if (mode.before) {
        out.mmrStart = mode.before->mmr;
    }
    if (!out.mmrStart) {
        fromCheckpoints(out);
    }
    // mmrNow is never set without mmrStart, here or in fromCheckpoints, so mmrStart can be read
    // without a test.
    if (out.mmrNow) {
        out.mmrChange = ratingChange(*out.mmrStart, *out.mmrNow);
    }
    // With 13 results first is 3, so numbers 3 to 12 are written. The size test keeps the unsigned
    // subtraction from wrapping when there are fewer than ten.
    const auto first = mode.results.size() > kLastResults ? mode.results.size() - kLastResults : 0;
    for (auto at = mode.results.begin() + static_cast<std::ptrdiff_t>(first);
         at != mode.results.end(); ++at) {
        out.last10 += at->outcome == Outcome::win ? 'W' : at->outcome == Outcome::loss ? 'L' : '-';
    }
    return out;
}

void Session::fromCheckpoints(ModeSession& out) const {
    const Checkpoint* before = nullptr;
    const Checkpoint* first = nullptr;
    const Checkpoint* latest = nullptr;
    for (const auto& checkpoint : checkpoints_) {
        if (checkpoint.mode != out.mode) {
            continue;
        }
        // The last hit counts for before and latest, the first hit for first, so the checkpoints
        // have to be in time order.
        if (checkpoint.time < start_) {
            before = &checkpoint;
        } else {
            first = first != nullptr ? first : &checkpoint;
            latest = &checkpoint;
        }
    }
    if (before == nullptr && first == nullptr) {
        return;
    }
    out.ratingSource = RatingSource::checkpoints;
    out.mmrStart = (before != nullptr ? before : first)->mmr;
    if (latest != nullptr) {
        out.mmrNow = latest->mmr;
    }
}

bool Session::setCheckpoints(std::vector<Checkpoint> checkpoints) {
    const auto same = [](const Checkpoint& a, const Checkpoint& b) {
        return a.time == b.time && a.mode == b.mode && a.mmr == b.mmr;
    };
    if (std::equal(checkpoints.begin(), checkpoints.end(), checkpoints_.begin(), checkpoints_.end(),
                   same)) {
        return false;
    }
    checkpoints_ = std::move(checkpoints);
    return true;
}

SessionSummary Session::summary() const {
    SessionSummary out;
    for (const auto& [name, mode] : modes_) {
        // A mode can be here with only a rating from before the start, or with its matches removed
        // again.
        if (mode.results.empty()) {
            continue;
        }
        out.modes.push_back(summarize(name, mode));
        out.matches += out.modes.back().matches;
        out.wins += out.modes.back().wins;
        out.losses += out.modes.back().losses;
        out.noResult += out.modes.back().noResult;
    }
    return out;
}

} // namespace scorvane::report
