#pragma once

#include <cstddef>
#include <string_view>

namespace scorvane::report {

// The columns a terminal gives to UTF-8 text: two for the wide characters of Chinese, Japanese
// and Korean and for emoji, none for combining marks, joiners and variation selectors, one for
// the rest. A byte that starts no well-formed character counts one, as the '?' it is shown as.
std::size_t displayWidth(std::string_view text);

} // namespace scorvane::report
