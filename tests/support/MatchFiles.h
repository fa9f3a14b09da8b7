#pragma once

#include "matchfile/PlayerRecord.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace scorvane::test {

// One match file's contents, written through the plug-in's own row formatting.
struct MatchRows {
    std::string time = "20261215T203000";
    std::string mode = "Alpha_Ranked";
    std::vector<PlayerRecord> players;
    std::int32_t winningTeam = 0;
    bool crlf = false; // as written on Windows
};

PlayerRecord player(std::string name, std::int32_t team = 0, float mmr = 900.0f,
                    std::int32_t score = 300);

// Nova7 (team 0) against a rival (team 1); Nova7 wins or loses with the rating given.
MatchRows duel(std::string time, std::string mode, bool novaWins, float novaMmr);

std::string matchFileBytes(const MatchRows& match);

// Where the plug-in puts the file below folder: flat, or in date and game mode folders.
std::filesystem::path matchFilePath(const std::filesystem::path& folder, const MatchRows& match,
                                    bool dated);

std::filesystem::path writeMatch(const std::filesystem::path& folder, const MatchRows& match,
                                 bool dated = false);

} // namespace scorvane::test
