#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace scorvane::recorder {

// A lock on a file that one process at a time can hold. The system lets go of it when the
// process ends, however it ends, so a crashed recorder never leaves its folder locked.
class FolderLock {
public:
    enum class State {
        none,          // not tried, or it failed: error says why
        held,          // by this process
        heldElsewhere, // by another process
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on file, made when missing, unless this process holds it already. Never
    // waits. On failure error is the system's reason.
    State take(const std::filesystem::path& file, std::string& error);
    bool held() const { return handle_ != kNoHandle; }

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
};

} // namespace scorvane::recorder
