/*
 * Reports which paths changed below the folders followed, without waiting for a change. A caller
 * gets the implementation for its system, asks follow whether a folder is covered, and then calls
 * take now and again to collect what has come in since. Paths are appended to the caller's list,
 * and lost is set when some changes can't be named. Windows uses one overlapped request for a
 * whole tree, which take has to start anew each time it ends; Linux uses one inotify descriptor
 * with a watch per folder.
 */
#include "FolderChanges.h"

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>

#if defined(_WIN32)
# ifndef NOMINMAX
#  define NOMINMAX
# endif
# ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
# endif
# include <windows.h>
#elif defined(__linux__)
# include <cerrno>
# include <sys/inotify.h>
# include <unistd.h>
#endif

namespace scorvane::report {
namespace {

#if defined(_WIN32)

// One request for the whole tree below the first folder followed, read without waiting.
class TreeChanges final : public FolderChanges {
public:
    // Counted in DWORDs: 65536 bytes are 16384 elements of 4.
    TreeChanges() : buffer_(kBufferBytes / sizeof(DWORD)) {}
    ~TreeChanges() override {
        if (reading_) {
            // The system writes into the buffer until the request is over.
            CancelIoEx(folder_, &overlapped_);
            DWORD ignored = 0;
            // CancelIoEx only asks for the end; TRUE waits for it. Without the wait, buffer_ and
            // overlapped_ could be freed while the system still uses them.
            GetOverlappedResult(folder_, &overlapped_, &ignored, TRUE);
        }
        if (folder_ != INVALID_HANDLE_VALUE) {
            CloseHandle(folder_);
        }
        if (event_ != nullptr) {
            CloseHandle(event_);
        }
    }
    TreeChanges(const TreeChanges&) = delete;
    TreeChanges& operator=(const TreeChanges&) = delete;

    bool follow(const std::filesystem::path& folder) override {
        // Only the first call opens a folder; later ones just test whether theirs lies in that
        // tree. Below C:\m, C:\m\a gives "a" and is covered, C:\x gives "..\x" and is not, and a
        // folder on another drive gives an empty path. A first call that failed is not tried
        // again.
        if (tried_) {
            const auto below = folder.lexically_relative(root_);
            return reading_ && !below.empty() && *below.begin() != "..";
        }
        tried_ = true;
        root_ = folder;
        folder_ =
            CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        reading_ = folder_ != INVALID_HANDLE_VALUE && event_ != nullptr && startReading();
        return reading_;
    }

    // The one request covers the whole tree, so a single folder can't be taken out of it.
    void unfollow(const std::filesystem::path&) override {}

    void take(FolderChangeList& changes) override {
        if (!reading_) {
            return;
        }
        DWORD bytes = 0;
        // FALSE returns at once; a request still running is left as it is for the next call.
        if (!GetOverlappedResult(folder_, &overlapped_, &bytes, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE) {
                return;
            }
            changes.lost = true; // ERROR_NOTIFY_ENUM_DIR: more than the buffer holds
        } else if (bytes == 0) {
            // Success with no bytes means that the changes did not fit the buffer, so their names
            // are unknown.
            changes.lost = true;
        } else {
            readNames(bytes, changes);
        }
        // Only after readNames, since the new request writes into the same buffer.
        reading_ = startReading();
        if (!reading_) {
            changes.lost = true; // from here on every folder is polled
        }
    }

private:
    static constexpr DWORD kBufferBytes = 64 * 1024;

    bool startReading() {
        overlapped_ = {};
        overlapped_.hEvent = event_;
        return ReadDirectoryChangesW(folder_, buffer_.data(), kBufferBytes, TRUE,
                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                         FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE,
                                     nullptr, &overlapped_, nullptr) != 0;
    }

    void readNames(DWORD bytes, FolderChangeList& changes) const {
        const auto* start = reinterpret_cast<const char*>(buffer_.data());
        DWORD offset = 0;
        for (;;) {
            const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(start + offset);
            const auto nameOffset = offsetof(FILE_NOTIFY_INFORMATION, FileName);
            if (offset + nameOffset + info->FileNameLength > bytes) {
                changes.lost = true; // a record the buffer does not hold whole
                return;
            }
            // FileNameLength is in bytes and the name has no closing NUL, hence the explicit
            // length: 10 bytes are 5 characters. Names are relative to the folder opened, so root_
            // goes in front.
            changes.paths.push_back(
                root_ / std::filesystem::path(
                            std::wstring(info->FileName, info->FileNameLength / sizeof(WCHAR))));
            if (info->NextEntryOffset == 0) {
                return;
            }
            // The offset counts from the current record, not from the start of the buffer.
            offset += info->NextEntryOffset;
        }
    }

    std::filesystem::path root_;
    HANDLE folder_ = INVALID_HANDLE_VALUE;
    HANDLE event_ = nullptr;
    OVERLAPPED overlapped_{};
    std::vector<DWORD> buffer_; // DWORD-aligned, as the system asks
    bool tried_ = false;
    // True from the start of a request until take finds it over; meanwhile buffer_ and overlapped_
    // must stay where they are.
    bool reading_ = false;
};

#elif defined(__linux__)

// One inotify watch per folder.
class InotifyChanges final : public FolderChanges {
public:
    // Without IN_NONBLOCK, the read in take would wait for a change once the queue is empty.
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
        const int watch = inotify_add_watch(
            descriptor_, folder.c_str(),
            IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK);
        if (watch < 0) {
            return false;
        }
        // A folder renamed keeps its watch: it now goes by the new name.
        if (const auto known = folderOf_.find(watch); known != folderOf_.end()) {
            // The same folder gives the same watch number again. If "a" had watch 3 and was
            // renamed "b", following "b" returns 3; with the entry for "a" left in place,
            // unfollowing "a" would end the watch of "b".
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
                // Moves on before any of the branches below can continue, or the loop would read
                // the same record forever. A record is its header and len bytes of name: 16 + 16
                // gives 32.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // Must come before the lookup: an overflow carries watch -1, which is in no map,
                // and would be dropped unnoticed.
                if (event->mask & IN_Q_OVERFLOW) {
                    changes.lost = true;
                    continue;
                }
                const auto folder = folderOf_.find(event->wd);
                // Events queued before an unfollow can still arrive, as does the IN_IGNORED that
                // inotify_rm_watch itself causes; their watch is no longer known, so they are
                // passed over.
                if (folder == folderOf_.end()) {
                    continue;
                }
                if (event->mask & IN_IGNORED) { // the folder went, and its watch with it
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
    // Events carry only the watch number; this gives the folder, under the name it was last
    // followed by.
    std::unordered_map<int, std::filesystem::path> folderOf_;
    std::map<std::filesystem::path, int> watchOf_;
};

#endif

} // namespace

// Null on a system other than these two, so the result needs a check before use.
std::unique_ptr<FolderChanges> systemFolderChanges() {
#if defined(_WIN32)
    return std::make_unique<TreeChanges>();
#elif defined(__linux__)
    return std::make_unique<InotifyChanges>();
#else
    return nullptr;
#endif
}

} // namespace scorvane::report
