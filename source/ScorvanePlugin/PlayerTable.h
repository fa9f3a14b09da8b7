#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace scorvane {

// One player's row of the match file.
struct PlayerRecord {
    std::int32_t team = 0;
    std::string name;
    std::int32_t score = 0;
    std::int32_t goals = 0;
    std::int32_t assists = 0;
    std::int32_t saves = 0;
    std::int32_t shots = 0;
    std::int32_t damage = 0;
    std::int32_t mvp = 0;
    std::int32_t teamScore = 0;
    float mmr = 0.0f;
};

// The match's players keyed by unique id as unsigned decimal text; rows follow the keys'
// ascending text order. A later player with the same id replaces the earlier one, except for
// id 0: bots and players without an id are never merged, so key "0" (which sorts first) holds
// one record per such player, in player-list order.
using PlayerTable = std::map<std::string, std::vector<PlayerRecord>>;

} // namespace scorvane
