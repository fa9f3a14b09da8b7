#pragma once

#include "MatchAssembly.h"

#include <optional>
#include <set>
#include <string>

namespace scorvane::program {

// Tells the player at this machine from the matches recorded here, when no file says whose
// session it is yet. A match names the player's team (its score is the match's own score);
// the player is the one name on that team in every match recorded so far: at once in a duel,
// after a match with another teammate in a team mode.
class LocalPlayer {
public:
    // The player once the matches so far name one alone.
    std::optional<std::string> take(const recorder::EndedMatch& match);

private:
    std::optional<std::set<std::string>> candidates_;
};

} // namespace scorvane::program
