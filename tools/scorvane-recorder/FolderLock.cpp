/*
 * Takes the file lock at most once per object, and tells a lock held by another process, which
 * leaves error untouched, from a real failure.
 */
#include "FolderLock.h"

namespace scorvane::recorder {

FolderLock::State FolderLock::take(const std::filesystem::path& file, std::string& error) {
    if (held()) {
        return State::held;
    }
    auto taken = system::FileLock::take(file);
    if (taken.failedWith(std::errc::resource_unavailable_try_again)) {
        return State::heldElsewhere;
    }
    if (!taken) {
        error = taken.error();
        return State::none;
    }
    lock_ = std::move(*taken);
    return State::held;
}

} // namespace scorvane::recorder
