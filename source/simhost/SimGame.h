#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::sim {

struct Player {
    std::uint64_t id = 0;
    std::string name;
    std::uint8_t team = 0;
    std::int32_t score = 0;
    std::int32_t goals = 0;
    std::int32_t assists = 0;
    std::int32_t saves = 0;
    std::int32_t shots = 0;
    std::int32_t damage = 0;
    std::uint32_t mvp = 0;
    float mmr = 0.0f; // in the match's rating playlist
};

// What the host answers for a player's rating in any playlist other than the match's: no
// rating a test gives, so a module that asks for the wrong playlist writes it for all to see.
inline constexpr float kOtherPlaylistRating = -1.0f;

struct Playlist {
    std::string title;
    std::uint32_t ranked = 0;
};

// An online game as the host holds it while the match-ended event fires.
struct Match {
    std::optional<Playlist> playlist = Playlist{}; // nullopt: the host has no playlist
    std::int32_t mmrPlaylist = 0;                  // the rating handle's current playlist
    std::vector<std::int32_t> teamScores{0, 0};    // entry i: final score of team number i
    std::optional<std::uint8_t> winningTeam;       // need not have an entry in teamScores
    std::optional<std::size_t> localPlayer;        // index into players; nullopt: no info
    std::vector<Player> players;

    // Called each time a module reads the player count, before the count is answered: lets a
    // test grow or shrink the player list while a module walks it.
    std::function<void(std::vector<Player>&)> onPlayerCount;
};

} // namespace scorvane::sim
