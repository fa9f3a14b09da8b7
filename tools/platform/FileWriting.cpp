/*
 * Looks at what a path holds, writes bytes to standard output, to a new file or to something
 * already there, and moves a file over another. The writing functions return a message on failure
 * and an empty optional on success. The Windows and POSIX halves make different system calls but
 * share the loops writeAll and readStart, which take the single read or write as a callable.
 * Writing to a path ends in fillAndClose, which owns the descriptor from then on; reading holds it
 * in a FileHandle, which closes it on every return.
 */
#include "FileWriting.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#if defined(_WIN32)
# ifndef NOMINMAX
#  define NOMINMAX
# endif
# ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
# endif
# include <windows.h>

# include <fcntl.h>
# include <io.h>
# include <sys/stat.h>
#else
# include <fcntl.h>
# include <sys/stat.h>
# include <unistd.h>
#endif

namespace scorvane::platform {
namespace {

std::string errorText(int number) {
    return std::generic_category().message(number);
}

// Writes all of bytes to an open descriptor, however the system splits them up.
template <class WriteSome>
std::optional<std::string> writeAll(WriteSome writeSome, std::string_view bytes) {
    // The callable answers as write() does: a count, or a negative number with errno set. When 10
    // bytes go out as 4 and then 6, the view shrinks to 6 and then to nothing, which ends the
    // loop. Empty input makes no call and succeeds.
    while (!bytes.empty()) {
        const auto wrote = writeSome(bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 with bytes left sets no errno, so it is reported as EIO; counting it as
        // progress would repeat the loop for ever.
        if (wrote <= 0) {
            return errorText(wrote < 0 ? errno : EIO);
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return std::nullopt;
}

// Up to size bytes from the start of an open file.
template <class ReadSome> std::string readStart(ReadSome readSome, std::size_t size) {
    // Full size first, so that reads go straight into the string; the resize at the end drops what
    // was not filled.
    std::string start(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const auto part = readSome(start.data() + got, size - got);
        if (part < 0 && errno == EINTR) {
            continue;
        }
        // The end of the file and a read error both stop here, and the caller gets what came
        // before: 16 bytes asked of an 8-byte file give 8.
        if (part <= 0) {
            break;
        }
        got += static_cast<std::size_t>(part);
    }
    start.resize(got);
    return start;
}

} // namespace

std::optional<std::string> writeToStandardOutput(std::string_view bytes) {
    // fwrite may do no more than fill the stdio buffer, so a full disk can first show up in
    // fflush.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        return errorText(errno);
    }
    return std::nullopt;
}

#if defined(_WIN32)

namespace {

// Closes the file however reading it ends.
struct FileHandle {
    int fd;
    ~FileHandle() {
        if (fd >= 0) {
            _close(fd);
        }
    }
};

// _write takes an unsigned count and returns an int, so one call is held to 0x40000000 bytes (1
// GiB), which fits both; writeAll comes back for the rest.
int writeSome(int fd, const char* bytes, std::size_t size) {
    return _write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 0x40000000)));
}

// Writes bytes to a descriptor just opened for it, and closes it.
std::optional<std::string> fillAndClose(int fd, std::string_view bytes) {
    if (fd < 0) {
        return errorText(errno);
    }
    auto failure = writeAll(
        [fd](const char* from, std::size_t size) { return writeSome(fd, from, size); }, bytes);
    // A failed close counts as a failed write, but an earlier failure is kept because it is nearer
    // the cause.
    if (_close(fd) != 0 && !failure) {
        failure = errorText(errno);
    }
    return failure;
}

} // namespace

FileAtPath lookAt(const std::filesystem::path& path, std::size_t startBytes) {
    FileAtPath found;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Folders are told by their attributes before the open, since _wopen fails on a folder.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        found.kind = FileAtPath::Kind::folder;
        return found;
    }
    const FileHandle file{_wopen(path.c_str(), _O_RDONLY | _O_BINARY)};
    struct _stat64 status {};
    if (file.fd < 0 || _fstat64(file.fd, &status) != 0) {
        return found;
    }
    // A stream is not read from: that could wait for input or take bytes meant for another reader.
    if ((status.st_mode & _S_IFMT) != _S_IFREG) {
        found.kind = FileAtPath::Kind::stream;
        return found;
    }
    found.kind = FileAtPath::Kind::regularFile;
    found.start = readStart(
        [&](char* into, std::size_t room) {
            return _read(file.fd, into,
                         static_cast<unsigned>(std::min<std::size_t>(room, 0x40000000)));
        },
        startBytes);
    return found;
}

std::optional<std::string> writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
    // DeleteFileW removes a link itself; what is still there after it makes the create fail.
    DeleteFileW(path.c_str());
    const int fd =
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    // A failed create returns ahead of the clean-up below, which is for a file this call has made.
    if (fd < 0) {
        return errorText(errno);
    }
    auto failure = fillAndClose(fd, bytes);
    // A partly written file is not to stay under this name. fillAndClose has closed the descriptor
    // by now; while it was open, the delete would fail.
    if (failure) {
        DeleteFileW(path.c_str());
    }
    return failure;
}

std::optional<std::string> writeToStream(const std::filesystem::path& path,
                                         std::string_view bytes) {
    // Without _O_CREAT the target has to exist already.
    return fillAndClose(_wopen(path.c_str(), _O_WRONLY | _O_BINARY), bytes);
}

#else

namespace {

struct FileHandle {
    int fd;
    ~FileHandle() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

std::optional<std::string> fillAndClose(int fd, std::string_view bytes) {
    // writeToStream hands over the result of its open unchecked, so errno here is still the one
    // set by that open.
    if (fd < 0) {
        return errorText(errno);
    }
    auto failure = writeAll(
        [fd](const char* from, std::size_t size) { return ::write(fd, from, size); }, bytes);
    if (::close(fd) != 0 && !failure) {
        failure = errorText(errno);
    }
    return failure;
}

} // namespace

FileAtPath lookAt(const std::filesystem::path& path, std::size_t startBytes) {
    FileAtPath found;
    struct stat status {};
    // stat follows links: a link to a folder counts as a folder, and a link to nothing leaves
    // found as it began.
    if (::stat(path.c_str(), &status) != 0) {
        return found;
    }
    struct stat output {};
    // The same device and inode mean that standard output is redirected to this very file,
    // whatever name led to it.
    found.isStandardOutput = ::fstat(STDOUT_FILENO, &output) == 0 &&
                             output.st_dev == status.st_dev && output.st_ino == status.st_ino;
    if (S_ISDIR(status.st_mode)) {
        found.kind = FileAtPath::Kind::folder;
        return found;
    }
    if (!S_ISREG(status.st_mode)) {
        found.kind = FileAtPath::Kind::stream;
        return found;
    }
    found.kind = FileAtPath::Kind::regularFile;
    // Should a pipe be put there meanwhile, opening it must not wait for a writer.
    const FileHandle file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat opened {};
    // Asked again of the open descriptor, because the path may have changed hands since stat. If
    // this fails, start is left unfilled although kind says regularFile.
    if (file.fd >= 0 && ::fstat(file.fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        found.start = readStart(
            [&](char* into, std::size_t room) { return ::read(file.fd, into, room); }, startBytes);
    }
    return found;
}

std::optional<std::string> writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
    // unlink() removes a link itself; what is still there after it makes the create fail.
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errorText(errno);
    }
    auto failure = fillAndClose(fd, bytes);
    if (failure) {
        ::unlink(path.c_str());
    }
    return failure;
}

std::optional<std::string> writeToStream(const std::filesystem::path& path,
                                         std::string_view bytes) {
    // Opening a named pipe this way waits until a reader has it open.
    return fillAndClose(::open(path.c_str(), O_WRONLY | O_CLOEXEC), bytes);
}

#endif

std::optional<std::string> replaceFile(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
#if defined(_WIN32)
    // A browser reading the old page may hold it open for a moment without sharing it.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            break;
        }
        const DWORD error = GetLastError();
        // Only these two errors are worth another try. Attempt 10 is the eleventh, so the error is
        // returned after ten sleeps of 20 ms, about 200 ms in all.
        if (attempt == 10 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
            return std::system_category().message(static_cast<int>(error));
        }
        Sleep(20);
    }
#else
    std::error_code error;
    // On POSIX systems this replaces an existing target in one step, but both paths must be on the
    // same file system.
    std::filesystem::rename(from, to, error);
    if (error) {
        return error.message();
    }
#endif
    return std::nullopt;
}

} // namespace scorvane::platform
