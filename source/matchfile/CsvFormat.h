#pragma once

#include "PlayerRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace scorvane {

inline constexpr std::string_view kCsvHeader = "Timestamp,Game mode,Team,Player,Score,Goals,"
                                               "Assists,Saves,Shots,Damage,MVP,Team Score,Win,MMR";

// A text cell that cannot break the row or run as a spreadsheet formula. Names come from
// other players, so a leading = + - @ tab CR or LF gets a ' in front, and a cell holding a
// comma, double quote, CR or LF is quoted with inner quotes doubled. Other texts stay as they
// are.
std::string csvText(std::string_view text);

// A name usable as one file or folder name on Windows: every byte Windows refuses there
// (< > : " / \ | ? * and 0x00-0x1F) becomes '_'.
std::string fileNameSafe(std::string_view name);

// The table key of a unique id: its unsigned decimal digits.
std::string playerKey(std::uint64_t id);

// One row with its line end; numbers in the classic locale, the rating with six significant
// digits.
std::string formatRow(std::string_view timestamp, std::string_view gameMode,
                      const PlayerRecord& record, bool win);
// The same row, added to the end of out.
void appendRow(std::string& out, std::string_view timestamp, std::string_view gameMode,
               const PlayerRecord& record, bool win);

} // namespace scorvane
