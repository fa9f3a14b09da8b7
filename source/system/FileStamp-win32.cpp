#include "FileStamp.h"

#include "SystemError.h"

#include <windows.h>

#include <chrono>

namespace scorvane::system {

Result<FileStamp> stampOf(const std::filesystem::path& path, bool folder) {
    // Not std::filesystem's: its times here come from _wstat64, to the whole second, and a
    // file completed or a folder given new files within the second of the last look would
    // look unchanged.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return lastSystemFailure();
    }
    if (((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) {
        return failureOf(folder ? std::errc::not_a_directory : std::errc::is_a_directory);
    }
    // 100 ns steps from 1601, counted from 1970 so that nanoseconds fit in 64 bits.
    constexpr std::int64_t kFrom1601To1970 = 116444736000000000;
    const auto ticks =
        static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                  data.ftLastWriteTime.dwLowDateTime);
    return FileStamp{
        (std::uintmax_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
        std::filesystem::file_time_type(std::chrono::nanoseconds((ticks - kFrom1601To1970) * 100))};
}

} // namespace scorvane::system
