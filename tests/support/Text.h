#pragma once

#include <cstddef>
#include <string_view>

namespace scorvane::test {

// How many times part is in text, overlapping ones counted too.
std::size_t occurrences(std::string_view text, std::string_view part);

} // namespace scorvane::test
