/*
 * Holds the lock as an open Win32 handle kept as an integer: take() opens the file and locks one
 * byte of it, and release() gives the lock up by closing the handle, with no separate unlock call.
 */
#include "FileLock.h"

#include "SystemError.h"

#include <windows.h>

#include <cerrno>

namespace scorvane::system {

void FileLock::release() {
    if (held()) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = kNoHandle;
    }
}

Result<FileLock> FileLock::take(const std::filesystem::path& file) {
    // Shared for every use, so that only the lock below keeps a second holder out.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastSystemFailure();
    }
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        // Read before CloseHandle, which may set an error of its own.
        const DWORD failure = GetLastError();
        CloseHandle(handle);
        // Both codes mean that another handle has the byte, so the caller sees one EAGAIN for
        // either.
        if (failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING) {
            return errnoFailure(EAGAIN);
        }
        return failureOf(std::error_code(static_cast<int>(failure), std::system_category()));
    }
    return FileLock(reinterpret_cast<std::intptr_t>(handle));
}

} // namespace scorvane::system
