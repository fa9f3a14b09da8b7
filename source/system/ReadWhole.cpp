/*
 * Opens the file, turns down folders and sizes over the limit from its status, then reads until a
 * read returns 0 bytes. The buffer grows as needed but never beyond limit + 1 bytes.
 */
#include "ReadWhole.h"

#include "File.h"

#include <algorithm>

namespace scorvane::system {

Result<std::string> readFileBounded(const std::filesystem::path& path, std::size_t limit) {
    auto file = openForReading(path);
    if (!file) {
        return file.failure();
    }
    const auto status = statusOf(*file);
    if (!status) {
        return status.failure();
    }
    if (status->kind == FileKind::folder) {
        return failureOf(std::errc::is_a_directory);
    }
    if (status->size > limit) {
        return failureOf(std::errc::file_too_large);
    }
    // The size told is a first guess: the file may grow or, as a device, tell none.
    std::string bytes(static_cast<std::size_t>(status->size) + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        // The buffer's one spare byte lets a file of the size told reach its end without growing.
        // With a told size of 0 and a limit of 10, the buffer goes 1, 2, 4, 8, 11; filling the
        // eleventh byte proves the file too large.
        if (size == bytes.size()) {
            if (size > limit) {
                return failureOf(std::errc::file_too_large);
            }
            bytes.resize(std::min(size * 2, limit + 1));
        }
        auto got = file->readSome(bytes.data() + size, bytes.size() - size);
        if (!got) {
            return got.failure();
        }
        if (*got == 0) {
            break;
        }
        size += *got;
    }
    if (size > limit) {
        return failureOf(std::errc::file_too_large);
    }
    bytes.resize(size);
    return bytes;
}

} // namespace scorvane::system
