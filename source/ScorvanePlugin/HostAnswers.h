#pragma once

#include "host/Host.h"

namespace scorvane {

// The score of a team by its number. A number the team list has no entry for, or a missing
// team, counts as 0 rather than asking the host for something it cannot answer.
inline int teamScoreOf(const ArrayWrapper<TeamWrapper>& teams, int teamNumber) {
    if (teamNumber >= teams.Count()) {
        return 0;
    }
    const TeamWrapper team = teams.Get(teamNumber);
    return team.IsNull() ? 0 : team.GetScore();
}

} // namespace scorvane
