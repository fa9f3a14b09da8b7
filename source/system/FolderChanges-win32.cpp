/*
 * Follows a folder tree with a single overlapped ReadDirectoryChangesW request. follow() opens the
 * first folder it is given and starts the request; for later folders it only answers whether they
 * lie below that root. take() checks the request without waiting, turns its records into paths and
 * starts the next one. While reading_ is true a request is under way, and buffer_ and overlapped_
 * must stay where they are, which is why the class cannot be copied.
 */
#include "SystemFolderChanges.h"

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>

#include <windows.h>

namespace scorvane::system {
namespace {

// One request for the whole tree below the first folder followed, read without waiting.
class TreeChanges final : public FolderChanges {
public:
    // Counted in DWORDs: 65536 / 4 gives 16384 elements.
    TreeChanges() : buffer_(kBufferBytes / sizeof(DWORD)) {}
    ~TreeChanges() override { closeFolder(); }
    TreeChanges(const TreeChanges&) = delete;
    TreeChanges& operator=(const TreeChanges&) = delete;

    bool follow(const std::filesystem::path& folder) override {
        // The root made again after it went: its tree is followed anew.
        if (tried_ && !reading_ && folder == root_) {
            closeFolder();
            tried_ = false;
        }
        if (tried_) {
            // Compares names only, without touching the disk. With root C:\pages, C:\pages\a gives
            // "a" and is covered, the root gives "." and is covered, C:\other gives "..\other" and
            // is not; a folder on another drive gives an empty path and is not.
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

    // The one request covers the whole tree, so no single folder can be taken out of it.
    void unfollow(const std::filesystem::path&) override {}

    void take(FolderChangeList& changes) override {
        if (!reading_) {
            return;
        }
        DWORD bytes = 0;
        if (!GetOverlappedResult(folder_, &overlapped_, &bytes, FALSE)) {
            const auto error = GetLastError();
            if (error == ERROR_IO_INCOMPLETE) {
                return;
            }
            // ERROR_NOTIFY_ENUM_DIR: more than the buffer holds; another error: the root went.
            changes.lost = true;
            // The handles stay open after this, until follow() is given the root again or the
            // object is destroyed.
            if (error != ERROR_NOTIFY_ENUM_DIR) {
                reading_ = false;
                changes.unfollowed.push_back(root_);
                return;
            }
        } else if (bytes == 0) {
            // Success with no bytes means that the changes did not fit and their names were
            // dropped.
            changes.lost = true;
        } else {
            readNames(bytes, changes);
        }
        // Started only after the names are copied out, because the new request writes into the
        // same buffer.
        reading_ = startReading();
        if (!reading_) {
            changes.lost = true; // from here on every folder is polled
        }
    }

private:
    static constexpr DWORD kBufferBytes = 64 * 1024;

    void closeFolder() {
        if (reading_) {
            // The system writes into the buffer until the request is over.
            CancelIoEx(folder_, &overlapped_);
            DWORD ignored = 0;
            GetOverlappedResult(folder_, &overlapped_, &ignored, TRUE);
            reading_ = false;
        }
        if (folder_ != INVALID_HANDLE_VALUE) {
            CloseHandle(folder_);
            folder_ = INVALID_HANDLE_VALUE;
        }
        if (event_ != nullptr) {
            CloseHandle(event_);
            event_ = nullptr;
        }
    }

    bool startReading() {
        // Clears what the last request left; the system fills this in anew for each one.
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
            // FileNameLength counts bytes, not characters, and the name has no closing NUL. The
            // name starts 12 bytes into a record, so "a.md" in the first one needs 12 + 8 = 20
            // bytes.
            if (offset + nameOffset + info->FileNameLength > bytes) {
                changes.lost = true; // a record the buffer does not hold whole
                return;
            }
            changes.paths.push_back(
                root_ / std::filesystem::path(
                            std::wstring(info->FileName, info->FileNameLength / sizeof(WCHAR))));
            if (info->NextEntryOffset == 0) {
                return;
            }
            // The distance runs from the start of this record, not of the buffer; 0 marks the last
            // one.
            offset += info->NextEntryOffset;
        }
    }

    std::filesystem::path root_;
    HANDLE folder_ = INVALID_HANDLE_VALUE;
    HANDLE event_ = nullptr;
    OVERLAPPED overlapped_{};
    std::vector<DWORD> buffer_; // DWORD-aligned, as the system asks
    bool tried_ = false;
    bool reading_ = false;
};

} // namespace

std::unique_ptr<FolderChanges> systemFolderChanges() {
    return std::make_unique<TreeChanges>();
}

} // namespace scorvane::system
