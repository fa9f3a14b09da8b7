#include "FileReading.h"

#include <cerrno>
#include <system_error>

#if defined(_WIN32)
# include <fcntl.h>
# include <io.h>
# include <sys/stat.h>
#else
# include <fcntl.h>
# include <sys/stat.h>
# include <unistd.h>
#endif

namespace scorvane {
namespace {

std::string errorText(int number) {
    return std::generic_category().message(number);
}

// Closes the file however reading it ends.
struct FileHandle {
    int fd;
    ~FileHandle() {
        if (fd >= 0) {
#if defined(_WIN32)
            _close(fd);
#else
            ::close(fd);
#endif
        }
    }
};

// Reads from an open descriptor until its end; the loop covers a file that grows meanwhile.
template <class ReadSome>
FileRead readAll(ReadSome readSome, std::size_t expected, std::string& bytes, std::size_t limit,
                 std::string& error) {
    if (expected > limit) {
        return FileRead::tooLarge;
    }
    bytes.resize(expected + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > limit) {
                return FileRead::tooLarge;
            }
            bytes.resize(size * 2);
        }
        const auto got = readSome(bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = errorText(errno);
            return FileRead::failed;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    if (size > limit) {
        return FileRead::tooLarge;
    }
    bytes.resize(size);
    return FileRead::read;
}

} // namespace

#if defined(_WIN32)

FileRead readWholeFile(const std::filesystem::path& path, std::string& bytes, std::size_t limit,
                       std::string& error) {
    const FileHandle file{_wopen(path.c_str(), _O_RDONLY | _O_BINARY)};
    struct _stat64 status {};
    if (file.fd < 0 || _fstat64(file.fd, &status) != 0) {
        error = errorText(errno);
        return FileRead::failed;
    }
    if (status.st_size < 0) {
        return FileRead::tooLarge;
    }
    const auto readSome = [&](char* into, std::size_t room) {
        const auto most = static_cast<unsigned>(room < 0x40000000 ? room : 0x40000000);
        return _read(file.fd, into, most);
    };
    return readAll(readSome, static_cast<std::size_t>(status.st_size), bytes, limit, error);
}

#else

FileRead readWholeFile(const std::filesystem::path& path, std::string& bytes, std::size_t limit,
                       std::string& error) {
    const FileHandle file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat status {};
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
        error = errorText(errno);
        return FileRead::failed;
    }
    if (status.st_size < 0) {
        return FileRead::tooLarge;
    }
    const auto readSome = [&](char* into, std::size_t room) { return ::read(file.fd, into, room); };
    return readAll(readSome, static_cast<std::size_t>(status.st_size), bytes, limit, error);
}

#endif

std::optional<std::string> readMatchFile(const std::filesystem::path& path, std::string& bytes) {
    std::string error;
    switch (readWholeFile(path, bytes, kLargestMatchFile, error)) {
    case FileRead::read:
        return std::nullopt;
    case FileRead::tooLarge:
        return "too large for a match file";
    case FileRead::failed:
        break;
    }
    return "cannot read: " + error;
}

} // namespace scorvane
