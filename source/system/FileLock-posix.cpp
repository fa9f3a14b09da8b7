#include "FileLock.h"

#include "SystemError.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace scorvane::system {

void FileLock::release() {
    if (held()) {
        ::close(static_cast<int>(handle_));
        handle_ = kNoHandle;
    }
}

Result<FileLock> FileLock::take(const std::filesystem::path& file) {
    // flock() and not fcntl(): its lock belongs to this descriptor, which no other open and
    // close of the file in this process lets go of.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        return errnoFailure(errno);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int failure = errno;
        ::close(fd);
        return errnoFailure(failure == EWOULDBLOCK ? EAGAIN : failure);
    }
    return FileLock(fd);
}

} // namespace scorvane::system
