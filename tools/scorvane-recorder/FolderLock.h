#pragma once

#include "system/FileLock.h"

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

    // Takes the lock on file, made when missing, unless this process holds it already. Never
    // waits. On failure error is the system's reason.
    State take(const std::filesystem::path& file, std::string& error);
    bool held() const { return lock_.held(); }
    // Lets go of the lock, as when its file went.
    void release() { lock_ = system::FileLock(); }

private:
    system::FileLock lock_;
};

} // namespace scorvane::recorder
