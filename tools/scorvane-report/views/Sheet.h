#pragma once

#include "season/Report.h"

#include <filesystem>
#include <string>

namespace scorvane::report {

inline constexpr std::string_view kSheetHeader =
    "Timestamp,Game mode,Win,No result,Score,Goals,Assists,Saves,Shots,MVP,Team Score,MMR,"
    "MMR change,Teammates,Opponents,File";

// The player's matches as one CSV sheet after a UTF-8 byte-order mark, a row per match in time
// order, text cells guarded as in match files. A match without a winner has Win 0 and No result
// 1, so that a sum of either column counts what it says. Lines end in '\n': written through a
// text-mode stream, as the plug-in writes its files, they get the system's line ends. File paths
// are shown below folder, with '/'.
std::string renderSheet(const Report& report, const std::filesystem::path& folder);

} // namespace scorvane::report
