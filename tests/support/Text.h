#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace scorvane::test {

// How many times part is in text, overlapping ones counted too.
std::size_t occurrences(std::string_view text, std::string_view part);

// UTF-8 text (characters of at most three bytes) as UTF-16 LE bytes after a byte-order mark,
// the way some Windows programs keep their files.
std::string utf16WithMark(std::string_view text);

// A moment as match files stamp it, on the local clock: 20261215T203000.
std::string localStamp(std::time_t when);

} // namespace scorvane::test
