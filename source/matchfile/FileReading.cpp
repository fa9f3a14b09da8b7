/*
 * Loads a file of at most kLargestMatchFile into the caller's string; on failure the string is
 * left untouched and the system's error code is passed on.
 */
#include "FileReading.h"

#include "system/ReadWhole.h"

namespace scorvane {

system::Result<void> readMatchFile(const std::filesystem::path& path, std::string& bytes) {
    auto read = system::readFileBounded(path, kLargestMatchFile);
    if (read.failedWith(std::errc::file_too_large)) {
        return system::Failure{read.failure().code, "too large for a match file"};
    }
    if (!read) {
        return system::Failure{read.failure().code, "cannot read: " + read.error()};
    }
    bytes = std::move(*read);
    return {};
}

} // namespace scorvane
