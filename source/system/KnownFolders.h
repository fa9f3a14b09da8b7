#pragma once

#include "Result.h"

#include <filesystem>

namespace scorvane::system {

// The folders Windows names for the user (local application data: what stays on this machine,
// such as a log) and for installed programs.
enum class KnownFolder { documents, localAppData, programFiles, programFilesX86 };

// The folder, or why there is none; elsewhere than on Windows there is none
// (std::errc::no_such_file_or_directory).
Result<std::filesystem::path> knownFolder(KnownFolder which);

// Where a user's own files go: Documents on Windows, the home folder elsewhere.
Result<std::filesystem::path> userFolder();

// The folder this program's own file is in. argv0 stands in where the system cannot tell.
Result<std::filesystem::path> programFolder(const char* argv0);

} // namespace scorvane::system
