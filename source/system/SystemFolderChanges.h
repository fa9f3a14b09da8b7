#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace scorvane::system {

struct FolderChangeList {
    // Entries that appeared, changed, were renamed or went, in no order; one may come twice.
    std::vector<std::filesystem::path> paths;
    // The system dropped changes (its queue ran over): every followed folder is to be looked at
    // again.
    bool lost = false;
    // Followed folders whose following the system ended by itself, as when the folder was
    // removed or replaced: each is to be looked at again and followed anew if it is there.
    std::vector<std::filesystem::path> unfollowed;
};

// The system telling which entries of a folder changed (inotify on Linux, ReadDirectoryChangesW
// on Windows), so that a watch need not look at the folders that did not.
class FolderChanges {
public:
    virtual ~FolderChanges() = default;
    // Follows the entries of folder from now on; on Windows, the first folder followed brings
    // every folder below it along. False when its changes will not be told: it is to be polled.
    // Asked again of a followed folder, it finds whether the folder at the path is still the
    // one followed; if not, the next take() tells it among the unfollowed.
    virtual bool follow(const std::filesystem::path& folder) = 0;
    // Stops following a folder that went out of sight.
    virtual void unfollow(const std::filesystem::path& folder) = 0;
    // Adds the changes told since the last call, without waiting.
    virtual void take(FolderChangeList& changes) = 0;
};

// The system's own notification, or nothing where it has none.
std::unique_ptr<FolderChanges> systemFolderChanges();

} // namespace scorvane::system
