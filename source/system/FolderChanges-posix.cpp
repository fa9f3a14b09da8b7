#include "SystemFolderChanges.h"

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__linux__)
# include <cerrno>
# include <sys/inotify.h>
# include <unistd.h>
#endif

namespace scorvane::system {

#if defined(__linux__)

namespace {

// One inotify watch per folder.
class InotifyChanges final : public FolderChanges {
public:
    InotifyChanges() : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~InotifyChanges() override {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    InotifyChanges(const InotifyChanges&) = delete;
    InotifyChanges& operator=(const InotifyChanges&) = delete;

    bool follow(const std::filesystem::path& folder) override {
        if (descriptor_ < 0) {
            return false;
        }
        // Past the user's limit of watches (ENOSPC) the folder is polled.
        const int watch =
            inotify_add_watch(descriptor_, folder.c_str(),
                              IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                  IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK);
        if (watch < 0) {
            return false;
        }
        // Another folder at the path than the one followed: the old one was removed (its
        // removal untold while a file in it is held open) and the path made again.
        if (const auto before = watchOf_.find(folder);
            before != watchOf_.end() && before->second != watch) {
            inotify_rm_watch(descriptor_, before->second);
            folderOf_.erase(before->second);
            watchOf_.erase(before);
            replaced_.push_back(folder);
        }
        // A folder renamed keeps its watch: it now goes by the new name.
        if (const auto known = folderOf_.find(watch); known != folderOf_.end()) {
            watchOf_.erase(known->second);
        }
        folderOf_[watch] = folder;
        watchOf_[folder] = watch;
        return true;
    }

    void unfollow(const std::filesystem::path& folder) override {
        const auto found = watchOf_.find(folder);
        if (found == watchOf_.end()) {
            return;
        }
        inotify_rm_watch(descriptor_, found->second);
        folderOf_.erase(found->second);
        watchOf_.erase(found);
    }

    void take(FolderChangeList& changes) override {
        if (descriptor_ < 0) {
            return;
        }
        changes.unfollowed.insert(changes.unfollowed.end(), replaced_.begin(), replaced_.end());
        replaced_.clear();
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const auto size = read(descriptor_, buffer, sizeof buffer);
            if (size <= 0) {
                if (size < 0 && errno == EINTR) {
                    continue;
                }
                return; // EAGAIN: nothing more for now
            }
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    changes.lost = true;
                    continue;
                }
                const auto folder = folderOf_.find(event->wd);
                if (folder == folderOf_.end()) {
                    continue;
                }
                if (event->mask & IN_IGNORED) { // the folder went, and its watch with it
                    changes.unfollowed.push_back(folder->second);
                    watchOf_.erase(folder->second);
                    folderOf_.erase(folder);
                    continue;
                }
                // The name is padded with NULs to its length.
                changes.paths.push_back(event->len > 0 ? folder->second / event->name
                                                       : folder->second);
            }
        }
    }

private:
    int descriptor_;
    std::unordered_map<int, std::filesystem::path> folderOf_;
    std::map<std::filesystem::path, int> watchOf_;
    std::vector<std::filesystem::path> replaced_;
};

} // namespace

std::unique_ptr<FolderChanges> systemFolderChanges() {
    return std::make_unique<InotifyChanges>();
}

#else

// No notices to be had: every folder is polled.
std::unique_ptr<FolderChanges> systemFolderChanges() {
    return nullptr;
}

#endif

} // namespace scorvane::system
