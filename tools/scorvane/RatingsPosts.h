#pragma once

#include "matchfile/MatchFile.h"
#include "serving/Routing.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace scorvane::program {

// The routes that write a rating the player typed on the page into ratings.csv in the save
// folder, and that take one back: POST /ratings (mode, mmr) and POST /ratings/taken-back
// (stamp, mode, mmr), each form-encoded or a JSON object. A mode not among knownModes, a
// rating not from 0 to 3000 with at most two decimals, or a checkpoint that does not stand is
// refused with 400 and nothing is written; a file that cannot be written is 500 with the
// reason. Done, the answer is the line written.
serving::PostRoutes ratingsPosts(std::filesystem::path folder, std::string token,
                                 std::function<std::vector<std::string>()> knownModes,
                                 std::function<MatchTime()> now = localNow);

// A new token for this run's pages: 128 bits from the system's random source, in hex.
std::string runToken();

} // namespace scorvane::program
