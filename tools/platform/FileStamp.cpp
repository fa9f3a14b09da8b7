#include "FileStamp.h"

#include <chrono>
#include <system_error>

#if defined(_WIN32)
# ifndef NOMINMAX
#  define NOMINMAX
# endif
# ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
# endif
# include <windows.h>
#endif

namespace scorvane::platform {

std::optional<FileStamp> stampOf(const std::filesystem::path& path, bool folder) {
#if defined(_WIN32)
    // Not std::filesystem's: its times here come from _wstat64, to the whole second, and a
    // file completed or a folder given new files within the second of the last look would
    // look unchanged.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) {
        return std::nullopt;
    }
    // 100 ns steps from 1601, counted from 1970 so that nanoseconds fit in 64 bits.
    constexpr std::int64_t kFrom1601To1970 = 116444736000000000;
    const auto ticks =
        static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                  data.ftLastWriteTime.dwLowDateTime);
    return FileStamp{
        (std::uintmax_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
        std::filesystem::file_time_type(std::chrono::nanoseconds((ticks - kFrom1601To1970) * 100))};
#else
    std::error_code error;
    FileStamp stamp;
    if (!folder) { // which a folder has not
        stamp.size = std::filesystem::file_size(path, error);
        if (error) {
            return std::nullopt;
        }
    }
    stamp.time = std::filesystem::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    return stamp;
#endif
}

} // namespace scorvane::platform
