/*
 * Builds a stamp with std::filesystem, the size before the time, and returns the first failure
 * met.
 */
#include "FileStamp.h"

#include <system_error>

namespace scorvane::system {

Result<FileStamp> stampOf(const std::filesystem::path& path, bool folder) {
    std::error_code error;
    FileStamp stamp;
    // A folder's stamp keeps size 0, so its time alone tells two apart.
    if (!folder) { // which a folder has not
        stamp.size = std::filesystem::file_size(path, error);
        if (error) {
            return failureOf(error);
        }
    }
    stamp.time = std::filesystem::last_write_time(path, error);
    if (error) {
        return failureOf(error);
    }
    return stamp;
}

} // namespace scorvane::system
