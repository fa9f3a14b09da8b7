#pragma once

#include <cstdint>
#include <string>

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

} // namespace scorvane
