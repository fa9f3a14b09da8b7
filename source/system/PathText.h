#pragma once

#include "Result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace scorvane::system {

// How a path's text names its file. The mod host hands the plug-in text in the system's code
// page; the programs hold UTF-8, which on Windows names folders no code page can.
enum class PathText { systemCodePage, utf8 };

// The path the text names; fails with std::errc::invalid_argument when the text is not in
// its code page.
Result<std::filesystem::path> pathFromText(std::string_view text, PathText how);

// The index just past each separator of the path, in order; none when the folder part (the
// path up to its last separator) is too long for the system, which could never hold the file.
// On Windows "\" separates too, and in a double-byte code page the second byte of a character
// is never a separator.
std::vector<std::size_t> folderLevelEnds(std::string_view path, PathText how);

// The separator this system shows in paths.
inline constexpr char kPreferredSeparator =
    static_cast<char>(std::filesystem::path::preferred_separator);

// Text with its lines ending as text files end on this system: CR LF on Windows.
std::string withSystemLineEnds(std::string text);

} // namespace scorvane::system
