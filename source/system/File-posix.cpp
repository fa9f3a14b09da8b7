/*
 * Opens and inspects files through POSIX descriptors, and supplies the single read, write and
 * close calls that File's loops repeat. Those calls pass on the system's count or -1 and leave
 * errno for the caller.
 */
#include "File.h"

#include "FileCalls.h"
#include "SystemError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scorvane::system {

namespace calls {

long long readSome(int descriptor, char* into, std::size_t room) {
    return ::read(descriptor, into, room);
}

long long writeSome(int descriptor, const char* from, std::size_t size) {
    return ::write(descriptor, from, size);
}

int close(int descriptor) {
    return ::close(descriptor);
}

} // namespace calls

Result<File> openForReading(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return lastSystemFailure();
    }
    // Owns the descriptor from here on, so each later way out closes it.
    File file(descriptor);
    // Reads wait again as they would on any file opened plainly.
    const int flags = ::fcntl(descriptor, F_GETFL);
    // When the flags cannot be read, the file is still returned, with O_NONBLOCK left on.
    if (flags >= 0) {
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }
    return file;
}

Result<FileStatus> statusOf(const File& file) {
    struct stat status {};
    if (::fstat(file.descriptor(), &status) != 0) {
        return lastSystemFailure();
    }
    FileStatus found;
    found.kind = S_ISREG(status.st_mode)   ? FileKind::regularFile
                 : S_ISDIR(status.st_mode) ? FileKind::folder
                                           : FileKind::other;
    // A negative size becomes 0 rather than wrapping to a huge unsigned number.
    found.size = status.st_size > 0 ? static_cast<std::uintmax_t>(status.st_size) : 0;
    return found;
}

} // namespace scorvane::system
