#pragma once

#include "PlayerRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace scorvane {

// The cells of a row that are not the player's figures.
enum class MatchCell {
    time, // the match's YYYYMMDDThhmmss, the same on every row
    mode, // the match's game mode, a text cell, the same on every row
    name, // the player's name, a text cell
};

// What a column holds: a match cell, or a field of the player's figures whose type says how
// its cell is written and read back. A count is a whole number of 32 bits; a flag is 0 or 1; a
// rating is written as a float with six significant digits (nan, inf as they come) and read
// back as any number.
using ColumnField = std::variant<MatchCell, std::int32_t PlayerStats::*, bool PlayerStats::*,
                                 double PlayerStats::*>;

struct Column {
    std::string_view name; // as the header spells it
    ColumnField field;
};

// The match file's columns, in file order. The header is their names and the reader walks
// them (MatchFileParser, matchIdentity); appendRow writes a row by hand, for speed, and is
// held to this table by a test (appendCell writes one cell the table's way).
inline constexpr std::array<Column, 14> kColumns = {{
    {"Timestamp", MatchCell::time},
    {"Game mode", MatchCell::mode},
    {"Team", &PlayerStats::team},
    {"Player", MatchCell::name},
    {"Score", &PlayerStats::score},
    {"Goals", &PlayerStats::goals},
    {"Assists", &PlayerStats::assists},
    {"Saves", &PlayerStats::saves},
    {"Shots", &PlayerStats::shots},
    {"Damage", &PlayerStats::damage},
    {"MVP", &PlayerStats::mvp},
    {"Team Score", &PlayerStats::teamScore},
    {"Win", &PlayerStats::win},
    {"MMR", &PlayerStats::mmr},
}};

namespace columns {

// Converts to any field's type, to count an aggregate's fields by how many it takes.
struct AnyField {
    template <class T> operator T() const;
};

template <class T, class... Fields> consteval std::size_t fieldCount() {
    if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
        return fieldCount<T, Fields..., AnyField>();
    } else {
        return sizeof...(Fields);
    }
}

consteval bool coverTheRow() {
    std::size_t figures = 0;
    std::size_t matchCells = 0;
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (kColumns[j].field == kColumns[i].field) {
                return false;
            }
        }
        ++(std::holds_alternative<MatchCell>(kColumns[i].field) ? matchCells : figures);
    }
    // Distinct columns as many as the fields: each field has exactly one. A PlayerRecord is
    // its figures and its name.
    return matchCells == 3 && figures == fieldCount<PlayerStats>() &&
           fieldCount<PlayerRecord>() == 2;
}

constexpr std::size_t headerLength() {
    std::size_t length = kColumns.size() - 1; // the commas
    for (const Column& column : kColumns) {
        length += column.name.size();
    }
    return length;
}

inline constexpr std::array<char, headerLength()> kHeaderText = [] {
    std::array<char, headerLength()> text{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0) {
            text[at++] = ',';
        }
        for (const char c : kColumns[i].name) {
            text[at++] = c;
        }
    }
    return text;
}();

} // namespace columns

static_assert(columns::coverTheRow(),
              "every field of PlayerRecord needs one column in kColumns, and each column a field");

// The header line, without its line end.
inline constexpr std::string_view kCsvHeader{columns::kHeaderText.data(),
                                             columns::kHeaderText.size()};

} // namespace scorvane
