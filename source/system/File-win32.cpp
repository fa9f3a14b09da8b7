/*
 * Opens and inspects files through the C runtime's descriptors, and supplies the single read,
 * write and close calls that File's loops repeat. Failures are told as errno values, as on POSIX.
 */
#include "File.h"

#include "FileCalls.h"
#include "SystemError.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace scorvane::system {

namespace calls {

// The C runtime counts in int.
constexpr std::size_t kMostAtOnce = 0x40000000;

long long readSome(int descriptor, char* into, std::size_t room) {
    // A request for 3 GiB is cut to 1 GiB, which keeps the count within int; the caller sees a
    // short read and asks again.
    return _read(descriptor, into, static_cast<unsigned>(std::min(room, kMostAtOnce)));
}

long long writeSome(int descriptor, const char* from, std::size_t size) {
    return _write(descriptor, from, static_cast<unsigned>(std::min(size, kMostAtOnce)));
}

int close(int descriptor) {
    return _close(descriptor);
}

} // namespace calls

Result<File> openForReading(const std::filesystem::path& path) {
    // Without _O_BINARY the runtime would turn CR LF into LF and take a Ctrl-Z as the end of the
    // file.
    const int descriptor = _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        // The C runtime refuses a folder as access denied: tell it as the folder it is.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (errno == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return errnoFailure(EISDIR);
        }
        return errnoFailure(errno);
    }
    return File(descriptor);
}

Result<FileStatus> statusOf(const File& file) {
    // The 64-bit form holds sizes of 2 GiB and more.
    struct _stat64 status {};
    if (_fstat64(file.descriptor(), &status) != 0) {
        return errnoFailure(errno);
    }
    FileStatus found;
    // Only the type bits are compared, since st_mode also carries permissions.
    const auto type = status.st_mode & _S_IFMT;
    found.kind = type == _S_IFREG   ? FileKind::regularFile
                 : type == _S_IFDIR ? FileKind::folder
                                    : FileKind::other;
    found.size = status.st_size > 0 ? static_cast<std::uintmax_t>(status.st_size) : 0;
    return found;
}

} // namespace scorvane::system
