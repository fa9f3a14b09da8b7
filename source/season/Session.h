#pragma once

#include "Report.h"
#include "matchfile/MatchFile.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace scorvane::report {

// One match of the watched player.
struct SessionMatch {
    MatchTime time = 0;
    std::string file; // below the watched folder, with '/'; orders two matches of one second
    std::string mode;
    PlayerStats stats;
    bool decided = true; // false for a match without a winner (see hasWinner)
};

struct ModeSession {
    std::string mode;
    int matches = 0;
    int wins = 0;
    int losses = 0;
    int currentStreak = 0; // wins in a row at the end, or minus the losses in a row
    // Nothing while the mode has no rating to go by (see isRating). When none of the mode's
    // matches carries one, from the last checkpoint before the session (else the first in it)
    // to the latest in it (ratingSource).
    std::optional<double> mmrStart;
    std::optional<double> mmrNow;
    std::optional<double> mmrChange;
    std::string last10; // 'W', 'L' and '-' for no result, oldest first
    // The newest match's own change against the mode's match before it; nothing when either
    // is no rating (see isRating) or there is no match before it.
    std::optional<double> latestChange;
    MatchTime latestTime = 0;
    int noResult = 0;                                     // matches without a winner
    RatingSource ratingSource = RatingSource::matchFiles; // of mmrStart, mmrNow and mmrChange
};

struct SessionSummary {
    int matches = 0;
    int wins = 0;
    int losses = 0;
    std::vector<ModeSession> modes; // by name
    int noResult = 0;
};

// Tonight's results of one player: the matches stamped at or after the start, per game mode,
// in stamp order whatever order their files arrive in. Matches from before the start only
// give each mode the rating the session started from.
class Session {
public:
    explicit Session(MatchTime start) : start_(start) {}

    // True when the match falls in the session.
    bool add(const SessionMatch& match);

    // Takes what a file reads as now: identity tells the match it holds (see matchIdentity),
    // match the player's part in it, when the player played. A match counts once however many
    // files hold it, and a file read again replaces what it read as before. True when a match
    // came into the session that changes what it shows, so that it is worth a line.
    bool take(const std::string& file, const std::string& identity,
              const std::optional<SessionMatch>& match);
    // The file went or no longer reads as a match: what it held leaves the session, unless
    // another file holds the same match. True when the session changed.
    bool forget(const std::string& file);

    // The newest match in the session, by stamp then file; nothing before the first.
    std::optional<SessionMatch> latest() const;
    // Every match in the session once, newest first by stamp then file.
    std::vector<SessionMatch> matches() const;

    // The ratings the player typed in, in time order, in place of those held before. True when
    // the session changed.
    bool setCheckpoints(std::vector<Checkpoint> checkpoints);

    MatchTime start() const { return start_; }
    SessionSummary summary() const;

private:
    struct Result {
        MatchTime time;
        std::string file;
        Outcome outcome;
        double mmr;
    };
    struct Mode {
        std::optional<Result> before; // the latest match before the start with a rating
        std::vector<Result> results;  // in the session, by stamp then file
    };

    struct Held {
        SessionMatch match;
        std::size_t files = 0;
    };

    ModeSession summarize(const std::string& name, const Mode& mode) const;
    void fromCheckpoints(ModeSession& out) const;
    void remove(const SessionMatch& match);

    MatchTime start_;
    std::map<std::string, Mode> modes_;
    // The session's matches by identity, and the files that hold each.
    std::map<std::string, Held> held_;
    std::map<std::string, std::string> identityOfFile_;
    std::set<std::string> told_; // the matches take() has given true for
    std::vector<Checkpoint> checkpoints_;
};

} // namespace scorvane::report
