#include "LogFile.h"

#include "system/KnownFolders.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace scorvane::platform {

std::optional<LogFile> LogFile::open(const std::filesystem::path& path, std::string& why,
                                     std::uintmax_t largestFile) {
    std::error_code error;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            why = error.message();
            return std::nullopt;
        }
    }
    const auto size = std::filesystem::file_size(path, error);
    LogFile log(path, std::max<std::uintmax_t>(largestFile, 1), error ? 0 : size);
    if (!log.file_) {
        why = "cannot be opened for writing";
        return std::nullopt;
    }
    return log;
}

LogFile::LogFile(std::filesystem::path path, std::uintmax_t largestFile, std::uintmax_t size)
    : path_(std::move(path)), largestFile_(largestFile), size_(size),
      file_(path_, std::ios::binary | std::ios::app) {}

void LogFile::add(std::string_view line) {
    if (!file_) {
        return;
    }
    line = line.substr(0, static_cast<std::size_t>(largestFile_ - 1));
    const std::uintmax_t length = line.size() + 1;
    if (size_ + length > largestFile_) {
        rotate();
    }
    file_ << line << '\n';
    // Flushed at once: a program ended by the system loses no line already shown.
    file_.flush();
    size_ += length;
}

void LogFile::rotate() {
    file_.close();
    auto older = path_;
    older += ".1";
    std::error_code error;
    std::filesystem::remove(older, error);
    std::filesystem::rename(path_, older, error);
    // A file another program holds open cannot be renamed on Windows: it starts again empty
    // instead, so that the bound holds either way.
    file_.open(path_, std::ios::binary | std::ios::trunc);
    size_ = 0;
}

std::optional<std::filesystem::path> logFilePath(std::string_view programName) {
    const auto folder = system::knownFolder(system::KnownFolder::localAppData);
    if (!folder) {
        return std::nullopt;
    }
    return *folder / "Scorvane" / (std::string(programName) + ".log");
}

} // namespace scorvane::platform
