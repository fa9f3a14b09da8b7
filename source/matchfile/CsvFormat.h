#pragma once

#include "MatchColumns.h"
#include "PlayerRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace scorvane {

// A text cell that cannot break the row or run as a spreadsheet formula. Names come from
// other players, so a leading = + - @ tab CR or LF gets a ' in front, and a cell holding a
// comma, double quote, CR or LF is quoted with inner quotes doubled. Other texts stay as they
// are.
std::string csvText(std::string_view text);

// A name usable as one file or folder name on Windows: every byte Windows refuses there
// (< > : " / \ | ? * and 0x00-0x1F) becomes '_'.
std::string fileNameSafe(std::string_view name);

// One row with its line end; numbers in the classic locale, the rating with six significant
// digits.
std::string formatRow(std::string_view timestamp, std::string_view gameMode,
                      const PlayerRecord& record);
// The same row, added to the end of out.
void appendRow(std::string& out, std::string_view timestamp, std::string_view gameMode,
               const PlayerRecord& record);

// One cell of a row, added to the end of out as kColumns says, cell by cell: the measure
// appendRow is held to.
void appendCell(std::string& out, const Column& column, std::string_view timestamp,
                std::string_view gameMode, const PlayerRecord& record);

} // namespace scorvane
