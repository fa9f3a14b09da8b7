/*
 * Converts through widen and narrow, so malformed parts of a text or path become U+FFFD.
 */
#include "Unicode.h"

namespace scorvane::system {

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(widen(text));
}

std::string utf8Path(const std::filesystem::path& path) {
    return narrow(path.native());
}

} // namespace scorvane::system
