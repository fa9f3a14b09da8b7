#include "LocalPlayer.h"

#include <algorithm>
#include <iterator>

namespace scorvane::program {

std::optional<std::string> LocalPlayer::take(const recorder::EndedMatch& match) {
    std::set<std::int32_t> teams;
    for (const auto& row : match.rows) {
        if (row.record.teamScore == match.ownScore) {
            teams.insert(row.record.team);
        }
    }
    // Both teams on the same score (a match left, a forfeit): it tells nothing.
    if (teams.size() == 1) {
        std::set<std::string> names;
        for (const auto& row : match.rows) {
            if (row.record.team == *teams.begin() && !row.record.name.empty()) {
                names.insert(row.record.name);
            }
        }
        if (!candidates_) {
            candidates_ = std::move(names);
        } else {
            std::set<std::string> both;
            std::set_intersection(candidates_->begin(), candidates_->end(), names.begin(),
                                  names.end(), std::inserter(both, both.end()));
            // A match shared with nobody before (another player at this machine): start over.
            candidates_ = both.empty() ? std::move(names) : std::move(both);
        }
    }
    if (candidates_ && candidates_->size() == 1) {
        return *candidates_->begin();
    }
    return std::nullopt;
}

} // namespace scorvane::program
