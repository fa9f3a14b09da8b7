#pragma once

#include "MatchFile.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::report {

// One match of the watched player.
struct SessionMatch {
    MatchTime time = 0;
    std::string file; // below the watched folder, with '/'; orders two matches of one second
    std::string mode;
    PlayerStats stats;
};

struct ModeSession {
    std::string mode;
    int matches = 0;
    int wins = 0;
    int losses = 0;
    int currentStreak = 0; // wins in a row at the end, or minus the losses in a row
    // Nothing while the mode has no rating to go by (see isRating).
    std::optional<double> mmrStart;
    std::optional<double> mmrNow;
    std::optional<double> mmrChange;
    std::string last10; // 'W' and 'L', oldest first
};

struct SessionSummary {
    int matches = 0;
    int wins = 0;
    int losses = 0;
    std::vector<ModeSession> modes; // by name
};

// Tonight's results of one player: the matches stamped at or after the start, per game mode,
// in stamp order whatever order their files arrive in. Matches from before the start only
// give each mode the rating the session started from.
class Session {
public:
    explicit Session(MatchTime start) : start_(start) {}

    // True when the match falls in the session.
    bool add(const SessionMatch& match);

    MatchTime start() const { return start_; }
    SessionSummary summary() const;

private:
    struct Result {
        MatchTime time;
        std::string file;
        bool win;
        double mmr;
    };
    struct Mode {
        std::optional<Result> before; // the latest match before the start with a rating
        std::vector<Result> results;  // in the session, by stamp then file
    };

    ModeSession summarize(const std::string& name, const Mode& mode) const;

    MatchTime start_;
    std::map<std::string, Mode> modes_;
};

// As the session's lines and overlay show them: W3, L2, or - before the first match; a rating
// with two decimals.
std::string streakText(int run);
std::string twoDecimals(double value);

} // namespace scorvane::report
