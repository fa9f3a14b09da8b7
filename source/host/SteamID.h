#pragma once

#include <cstdint>

// A player's unique id as the host reports it.
struct SteamID {
    std::uint64_t ID = 0;
};
