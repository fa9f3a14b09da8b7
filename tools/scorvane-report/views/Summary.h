#pragma once

#include "season/Report.h"

#include <cstddef>
#include <string>

namespace scorvane::report {

// The report for a console too narrow for the tables: the player, the season's headline and
// per game mode the matches, wins and losses, win rate, rating now and its change, in lines of
// at most width columns (a name of more is cut short).
std::string renderSummary(const Report& report, std::size_t width);

} // namespace scorvane::report
