#pragma once

#include "Result.h"

#include <cstdint>
#include <filesystem>

namespace scorvane::system {

// A lock on a file that one process at a time can hold. The system lets go of it when the
// process ends, however it ends.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return handle_ != kNoHandle; }

    // Takes the lock on file, made when missing. Never waits: a lock held elsewhere, by another
    // process or another FileLock of this one, fails with
    // std::errc::resource_unavailable_try_again.
    static Result<FileLock> take(const std::filesystem::path& file);

private:
    static constexpr std::intptr_t kNoHandle = -1;
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}
    void release();
    std::intptr_t handle_ = kNoHandle;
};

} // namespace scorvane::system
