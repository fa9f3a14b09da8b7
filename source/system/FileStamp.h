#pragma once

#include "Result.h"

#include <cstdint>
#include <filesystem>

namespace scorvane::system {

// A file's size and modification time: while both stay put, the file is not read again.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a file, or with folder set of a folder (whose time moves when an entry is added
// or removed), to the system's finest time; fails when there is none of that kind at path.
Result<FileStamp> stampOf(const std::filesystem::path& path, bool folder);

} // namespace scorvane::system
