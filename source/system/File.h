#pragma once

#include "Result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace scorvane::system {

// An open file, closed however the code that holds it ends.
class File {
public:
    File() = default;
    explicit File(int descriptor) : descriptor_(descriptor) {}
    ~File();
    File(File&& other) noexcept : descriptor_(other.release()) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }

    // Some bytes into `into`, however few the system hands over; 0 at the end of the file.
    // A read the system interrupted is tried again.
    Result<std::size_t> readSome(char* into, std::size_t room);
    // All of bytes, however the system splits them up.
    Result<void> writeAll(std::string_view bytes);
    // Up to most bytes from where the file stands, fewer when it ends first.
    Result<std::string> readUpTo(std::size_t most);
    // Closes now, telling what a close finds (a write the disk could not keep).
    Result<void> close();

private:
    int release() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }
    int descriptor_ = -1;
};

// The file at path opened for reading, links followed; on POSIX a pipe there does not make
// the open wait for a writer.
Result<File> openForReading(const std::filesystem::path& path);

// What an open file is.
enum class FileKind { regularFile, folder, other };
struct FileStatus {
    FileKind kind = FileKind::other;
    std::uintmax_t size = 0;
};
Result<FileStatus> statusOf(const File& file);

} // namespace scorvane::system
