/*
 * Ties the lock to its object: destroying it or assigning over it calls release() first.
 */
#include "FileLock.h"

namespace scorvane::system {

FileLock::~FileLock() {
    release();
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}

} // namespace scorvane::system
