/*
 * Takes paths and text as they are, since paths here are plain bytes and lines end in LF; the
 * PathText argument makes no difference.
 */
#include "PathText.h"

#include <climits>

namespace scorvane::system {

Result<std::filesystem::path> pathFromText(std::string_view text, PathText) {
    return std::filesystem::path(std::string(text));
}

std::vector<std::size_t> folderLevelEnds(std::string_view path, PathText) {
    // The longest path the system takes, its terminating NUL included.
    constexpr std::size_t kLongestPath = PATH_MAX;
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/') {
            // i + 1 is the folder part's length with its separator; it must leave room for the
            // NUL.
            if (i + 1 >= kLongestPath) {
                return {};
            }
            ends.push_back(i + 1);
        }
    }
    return ends;
}

std::string withSystemLineEnds(std::string text) {
    return text;
}

} // namespace scorvane::system
