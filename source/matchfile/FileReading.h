#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace scorvane {

enum class FileRead { read, tooLarge, failed };

// The whole file into bytes, unless it holds more than limit bytes. On failure, error is the
// system's reason. Paths outside the ANSI code page open on Windows too.
FileRead readWholeFile(const std::filesystem::path& path, std::string& bytes, std::size_t limit,
                       std::string& error);

// Files past this size are not match files, whose rows number in the tens.
inline constexpr std::size_t kLargestMatchFile = 16 * 1024 * 1024;

// Reads a file that may be a match file into bytes: nothing when it was read, else why not (too
// large for a match file, or the system's reason).
std::optional<std::string> readMatchFile(const std::filesystem::path& path, std::string& bytes);

} // namespace scorvane
