#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text from a match file is whatever bytes the game gave: each view makes it safe for where it
// goes.
namespace scorvane::report {

// Text from a match file made safe inside HTML or SVG text and attribute values: markup
// characters escaped, control bytes and broken UTF-8 shown as U+FFFD.
std::string htmlText(std::string_view text);

// Text from a match file made safe for a terminal: control bytes, which could move the cursor
// or recolour the screen, shown as '?'.
std::string terminalText(std::string_view text);

} // namespace scorvane::report
