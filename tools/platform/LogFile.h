#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace scorvane::platform {

// A program's lines kept in a file as well as shown, bounded in size: when the next line would
// take the file past its bound, the file becomes NAME.1 (replacing the one before) and a new
// one begins, so the two together hold at most twice the bound. Used from one thread.
class LogFile {
public:
    static constexpr std::uintmax_t kLargestFile = 1024 * 1024;

    // Opens the file to add to it, making its folder when missing; why not, in `why`, when it
    // cannot be written (the log is then nothing).
    static std::optional<LogFile> open(const std::filesystem::path& path, std::string& why,
                                       std::uintmax_t largestFile = kLargestFile);

    // Adds a line and its line end; a line longer than the bound is cut to it. A file that
    // cannot be written takes nothing more, and the program goes on.
    void add(std::string_view line);

    const std::filesystem::path& path() const { return path_; }

private:
    LogFile(std::filesystem::path path, std::uintmax_t largestFile, std::uintmax_t size);
    void rotate();

    std::filesystem::path path_;
    std::uintmax_t largestFile_;
    std::uintmax_t size_;
    std::ofstream file_;
};

// Where a program's log lives: Scorvane\NAME.log in the user's local application data on
// Windows. Elsewhere nothing: a program at a prompt shows its lines there and keeps no file.
std::optional<std::filesystem::path> logFilePath(std::string_view programName);

} // namespace scorvane::platform
