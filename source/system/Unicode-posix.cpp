/*
 * Copies the bytes unchanged both ways, without checking that they are UTF-8.
 */
#include "Unicode.h"

namespace scorvane::system {

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

std::string utf8Path(const std::filesystem::path& path) {
    return path.string();
}

} // namespace scorvane::system
