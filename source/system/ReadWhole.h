#pragma once

#include "Result.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace scorvane::system {

// The whole file at path, links followed, unless it holds more than limit bytes. A file that
// grows meanwhile, or never ends (a device), is read only to one byte past the limit. Fails
// with std::errc::file_too_large past the limit, std::errc::is_a_directory for a folder, else
// the system's reason; the caller names the file. Paths outside the ANSI code page open on
// Windows too.
Result<std::string> readFileBounded(const std::filesystem::path& path, std::size_t limit);

} // namespace scorvane::system
