#pragma once

#include <cstdint>
#include <string>

namespace scorvane {

// What a match file says of one player besides the name. The reader keeps names apart, as
// ranges of its text, so that reading a row allocates nothing.
struct PlayerStats {
    std::int32_t team = 0;
    std::int32_t score = 0;
    std::int32_t goals = 0;
    std::int32_t assists = 0;
    std::int32_t saves = 0;
    std::int32_t shots = 0;
    std::int32_t damage = 0;
    std::int32_t mvp = 0;
    std::int32_t teamScore = 0;
    bool win = false;
    // A double, so the season adds up ratings as their text reads. The game hands over a
    // float, and a row writes it as one: a float held here comes back out unchanged.
    double mmr = 0.0;

    friend bool operator==(const PlayerStats&, const PlayerStats&) = default;
};

// One player's row of the match file, as a recorder hands it over.
struct PlayerRecord : PlayerStats {
    std::string name;
};

} // namespace scorvane
