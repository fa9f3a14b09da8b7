#include "FolderLock.h"

#include <cerrno>
#include <system_error>

#if defined(_WIN32)
# ifndef NOMINMAX
#  define NOMINMAX
# endif
# ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
# endif
# include <windows.h>
#else
# include <fcntl.h>
# include <sys/file.h>
# include <unistd.h>
#endif

namespace scorvane::recorder {

#if defined(_WIN32)

FolderLock::~FolderLock() {
    if (held()) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}

FolderLock::State FolderLock::take(const std::filesystem::path& file, std::string& error) {
    if (held()) {
        return State::held;
    }
    // Shared for every use, so that only the lock below keeps a second recorder out.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = std::system_category().message(static_cast<int>(GetLastError()));
        return State::none;
    }
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const DWORD failure = GetLastError();
        CloseHandle(handle);
        if (failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING) {
            return State::heldElsewhere;
        }
        error = std::system_category().message(static_cast<int>(failure));
        return State::none;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return State::held;
}

#else

FolderLock::~FolderLock() {
    if (held()) {
        ::close(static_cast<int>(handle_));
    }
}

FolderLock::State FolderLock::take(const std::filesystem::path& file, std::string& error) {
    if (held()) {
        return State::held;
    }
    // flock() and not fcntl(): its lock belongs to this descriptor, which no other open and
    // close of the file in this process lets go of.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = std::generic_category().message(errno);
        return State::none;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int failure = errno;
        ::close(fd);
        if (failure == EWOULDBLOCK) {
            return State::heldElsewhere;
        }
        error = std::generic_category().message(failure);
        return State::none;
    }
    handle_ = fd;
    return State::held;
}

#endif

} // namespace scorvane::recorder
