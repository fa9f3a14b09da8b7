#pragma once

#include "system/Result.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace scorvane {

// Files past this size are not match files, whose rows number in the tens.
inline constexpr std::size_t kLargestMatchFile = 16 * 1024 * 1024;

// Reads a file that may be a match file into bytes; fails with why not (too large for a match
// file, or the system's reason).
system::Result<void> readMatchFile(const std::filesystem::path& path, std::string& bytes);

} // namespace scorvane
