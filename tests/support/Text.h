#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace scorvane::test {

// A path's UTF-8 text, as arguments and the programs' lines carry it on every system.
std::string utf8(const std::filesystem::path& path);

// The texts of the elements whose start tag holds marker, in order.
std::vector<std::string> textsOf(std::string_view markup, std::string_view marker);

// How many times part is in text, overlapping ones counted too.
std::size_t occurrences(std::string_view text, std::string_view part);

// UTF-8 text (characters of at most three bytes) as UTF-16 LE bytes after a byte-order mark,
// the way some Windows programs keep their files.
std::string utf16WithMark(std::string_view text);

// A moment as match files stamp it, on the local clock: 20261215T203000.
std::string localStamp(std::time_t when);

} // namespace scorvane::test
