/*
 * Looks at, makes, fills and replaces files with POSIX calls. The writing functions differ mainly
 * in the open flags they choose; each wraps the descriptor in a File and hands it to
 * detail::fillAndClose(), whose result covers both the write and the close. Errors come back as a
 * Result, except in lookAt(), which reports what it could not examine as nothing.
 */
#include "FileWriting.h"

#include "File.h"
#include "FileCalls.h"
#include "SystemError.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scorvane::system {

namespace {

Result<File> openForWriting(const std::filesystem::path& path, int flags) {
    // O_CLOEXEC keeps the descriptor from programs this one starts. The umask cuts 0666 down: 022
    // leaves 0644.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0666);
    if (descriptor < 0) {
        return lastSystemFailure();
    }
    return File(descriptor);
}

} // namespace

FileAtPath lookAt(const std::filesystem::path& path, std::size_t startBytes) {
    FileAtPath found;
    struct stat status {};
    // A link that points nowhere ends here too, since stat() follows it.
    if (::stat(path.c_str(), &status) != 0) {
        return found;
    }
    struct stat output {};
    // Device and inode together identify a file, so a match holds whatever name or link led to it.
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
    // Should a pipe be put there meanwhile, it is not read.
    auto file = openForReading(path);
    if (file) {
        // Asked of the open descriptor, as the path may name something else by now. If this or the
        // read fails, kind stays regularFile and start stays empty.
        const auto opened = statusOf(*file);
        if (opened && opened->kind == FileKind::regularFile) {
            auto start = file->readUpTo(startBytes);
            if (start) {
                found.start = std::move(*start);
            }
        }
    }
    return found;
}

Result<void> createFile(const std::filesystem::path& path, std::string_view bytes) {
    // O_EXCL fails on a link of that name too, whatever it points to.
    auto file = openForWriting(path, O_CREAT | O_EXCL | O_NOFOLLOW);
    if (!file) {
        return file.failure();
    }
    auto written = detail::fillAndClose(std::move(*file), bytes);
    // O_EXCL succeeded, so this call made the file and removes its own half-written one.
    if (!written) {
        ::unlink(path.c_str());
    }
    return written;
}

Result<void> overwriteFile(const std::filesystem::path& path, std::string_view bytes) {
    auto file = openForWriting(path, O_CREAT | O_TRUNC);
    if (!file) {
        return file.failure();
    }
    return detail::fillAndClose(std::move(*file), bytes);
}

Result<void> writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
    // unlink() removes a link itself; what is still there after it makes the create fail.
    ::unlink(path.c_str());
    return createFile(path, bytes);
}

Result<void> writeToStream(const std::filesystem::path& path, std::string_view bytes) {
    // Without O_CREAT a missing path fails here instead of becoming a regular file.
    auto file = openForWriting(path, 0);
    if (!file) {
        return file.failure();
    }
    return detail::fillAndClose(std::move(*file), bytes);
}

Result<File> openForAppending(const std::filesystem::path& path) {
    // Read and write, so that a pipe put there is opened without waiting for a reader.
    const int descriptor =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        // O_NOFOLLOW makes open() report a link in the last part of the path as ELOOP.
        if (errno == ELOOP) {
            return failureOf(std::errc::too_many_symbolic_link_levels);
        }
        return lastSystemFailure();
    }
    File file(descriptor);
    // The checks below ask the descriptor, not the path, so they speak of the very file that will
    // be written to.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return lastSystemFailure();
    }
    if (S_ISDIR(status.st_mode)) {
        return failureOf(std::errc::is_a_directory);
    }
    if (!S_ISREG(status.st_mode)) {
        return failureOf(std::errc::invalid_argument);
    }
    // A file known as both a.log and b.log has a count of 2: adding to one would change the other.
    if (status.st_nlink > 1) {
        return failureOf(std::errc::too_many_links);
    }
    return file;
}

Result<void> makeFolder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0777) != 0) {
        return lastSystemFailure();
    }
    return {};
}

Result<void> replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    // The swap is one step only within a file system; between two, rename() fails and copies
    // nothing.
    std::filesystem::rename(from, to, error);
    if (error) {
        return failureOf(error);
    }
    return {};
}

} // namespace scorvane::system
