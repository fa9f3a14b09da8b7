#pragma once

#include "matchfile/FolderWalk.h"
#include "matchfile/MatchFile.h"
#include "system/FileStamp.h"
#include "system/SystemFolderChanges.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace scorvane::report {

using system::FileStamp;

// Everything the watch asks of the system, so that tests can run it on a made-up folder and
// a clock of their own, without sleeping.
class WatchSystem {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~WatchSystem() = default;
    virtual Clock::time_point now() = 0;
    // The folder's own modification time, which moves when an entry is added or removed.
    virtual std::optional<std::filesystem::file_time_type>
    folderTime(const std::filesystem::path& folder) = 0;
    // Nothing when the folder lists, else why not.
    virtual std::optional<std::string> list(const std::filesystem::path& folder,
                                            FolderListing& listing) = 0;
    virtual std::optional<FileStamp> stamp(const std::filesystem::path& file) = 0;
    // A folder, not a link to one.
    virtual bool isFolder(const std::filesystem::path& path) = 0;
    // Nothing when the whole file is in bytes, else why not.
    virtual std::optional<std::string> read(const std::filesystem::path& file,
                                            std::string& bytes) = 0;
    // The system's change notification, or nothing where there is none: every folder is polled.
    virtual system::FolderChanges* changes() { return nullptr; }
};

// The real folders and the steady clock.
class SystemFiles final : public WatchSystem {
public:
    Clock::time_point now() override;
    std::optional<std::filesystem::file_time_type>
    folderTime(const std::filesystem::path& folder) override;
    std::optional<std::string> list(const std::filesystem::path& folder,
                                    FolderListing& listing) override;
    std::optional<FileStamp> stamp(const std::filesystem::path& file) override;
    bool isFolder(const std::filesystem::path& path) override;
    std::optional<std::string> read(const std::filesystem::path& file, std::string& bytes) override;
    system::FolderChanges* changes() override { return changes_.get(); }

private:
    std::unique_ptr<system::FolderChanges> changes_ = system::systemFolderChanges();
};

// What one poll found: each file once, when it reads as a whole match file or when it is given
// up on, and each folder that cannot be listed.
class WatchEvents {
public:
    virtual ~WatchEvents() = default;
    // The file's bytes and the parser's reading of them hold until the call returns.
    virtual void match(const std::filesystem::path& file, std::string_view bytes,
                       const MatchFileParser& parsed) = 0;
    virtual void skipped(const std::filesystem::path& file, const std::string& reason) = 0;
    virtual void unlisted(const std::filesystem::path& folder, const std::string& reason) = 0;

    // What a reader of the folder finds now, for a copy of the folder kept in step with it.
    // Each call replaces what the file or folder was told as before.
    // The file's bytes as read, whole or not yet; before match() for a whole one.
    virtual void read(const std::filesystem::path& /*file*/, std::string_view /*bytes*/) {}
    // The file is there and cannot be read (too large, or the system's reason), each time a
    // look finds it so, though skipped() says it once.
    virtual void unreadable(const std::filesystem::path& /*file*/, const std::string& /*reason*/) {}
    // The file is no longer there: removed, renamed away, or its folder went or cannot be
    // listed.
    virtual void gone(const std::filesystem::path& /*file*/) {}
    // A folder unlisted() told of lists again or went, or a folder removed and made again
    // under the same name is followed again.
    virtual void listed(const std::filesystem::path& /*folder*/) {}
};

// Finds the .csv files below a folder as they appear, in either layout the plug-in writes.
// The first poll lists the whole tree. Where the system tells of changes, each later poll
// looks at just the entries it names, however many files a folder holds. Elsewhere later
// polls list again only the folders whose own time moved, a bounded number a poll, with their
// files' stamps: the plug-in writes into the folders changed last, so those are looked at
// every poll and the others a slice at a time, each within a few seconds. What leaves a
// folder's time (a file written in place, a file system keeping folder times coarsely) is
// found by listing the polled folders again a slice at a time, each once a sweep. A file
// the plug-in is still writing is looked at again at each poll until it reads whole, or given
// up on when it still does not some seconds after it was first seen. A file that changes
// after it was read is read again, and one that goes is told gone. What the notices cannot
// tell (a file or folder that cannot be read becoming readable where the system tells no
// change of rights) is looked at again every few seconds: only those files and folders.
class FolderWatch {
public:
    static constexpr auto kGiveUpAfter = std::chrono::seconds(10);
    // Files that could not be read and folders that could not be listed are tried again this
    // often.
    static constexpr auto kRetryEvery = std::chrono::seconds(4);
    // A folder that changed is listed again at the polls that follow for this long, for file
    // systems that keep folder times to the second or coarser.
    static constexpr auto kSettleTime = std::chrono::seconds(3);
    // Every folder the system does not tell of is listed again this often, whatever its time
    // says, and its files' stamps looked at: a file written in place leaves its folder's time.
    // The folders are spread over the polls, so that no poll walks a whole career.
    static constexpr auto kSweepEvery = std::chrono::seconds(60);
    // Polled folders whose time moved listed again in one poll at most; the rest wait for the
    // polls that follow.
    static constexpr std::size_t kListsPerPoll = 16;
    // The folders changed last, looked at every poll; each other folder is looked at once
    // every this many polls.
    static constexpr std::size_t kHotFolders = 8;
    static constexpr std::size_t kColdPolls = 10;
    // In a polled folder a file read is looked at every poll for this long after, in case it
    // is written again (a row added after a pause); later changes wait for the sweep.
    static constexpr auto kFollowReadFilesFor = std::chrono::seconds(30);

    FolderWatch(std::filesystem::path root, WatchSystem& system);

    void poll(WatchEvents& events);

    // How many files and folders are being kept track of.
    std::size_t fileCount() const;
    std::size_t folderCount() const { return folders_.size(); }

private:
    struct Folder {
        std::optional<std::filesystem::file_time_type> time;
        WatchSystem::Clock::time_point changedAt;
        // Every .csv name seen here, with its stamp when it was last read whole or given up on.
        std::map<std::filesystem::path, std::optional<FileStamp>> files;
        std::set<std::filesystem::path> subfolders;
        bool unlisted = false; // said so once
        bool followed = false; // the system tells of its changes
    };
    struct Pending {
        WatchSystem::Clock::time_point firstSeen;
        std::optional<FileStamp> stamp;
        std::string reason;
    };

    // Lists the folder again; files known there are looked at again when lookAtKnown is set.
    void relist(const std::filesystem::path& path, WatchEvents& events, bool lookAtKnown = false);
    void takeChanges(system::FolderChanges& changes, WatchEvents& events);
    void changed(const std::filesystem::path& path, WatchEvents& events);
    // A known folder told of: listed again, or forgotten when it went; replaced when the
    // system ended its following, so that the one there now is followed afresh.
    void lookAgain(const std::filesystem::path& path, WatchEvents& events, bool replaced);
    void retry(WatchEvents& events);
    void findHotFolders();
    // The folder and all below it, each file told gone.
    void forget(const std::filesystem::path& path, WatchEvents& events);
    void dropFile(const std::filesystem::path& file, WatchEvents& events);
    // Reads the file and hands it on, or keeps it pending, or gives up on it.
    void look(const std::filesystem::path& file, std::optional<FileStamp> stamp,
              WatchEvents& events);

    std::filesystem::path root_;
    WatchSystem& system_;
    MatchFileParser parser_;
    std::string bytes_;
    std::map<std::filesystem::path, Folder> folders_;
    std::map<std::filesystem::path, Pending> pending_;
    std::map<std::filesystem::path, WatchSystem::Clock::time_point> readLately_; // polled ones
    std::set<std::filesystem::path> unreadable_; // said once, tried again until they read
    std::optional<WatchSystem::Clock::time_point> lastRetry_;
    bool started_ = false; // past the first listing
    std::optional<WatchSystem::Clock::time_point> lastPoll_;
    double sweepShare_ = 0.0;                  // polled folders due to the sweep, not listed yet
    std::filesystem::path sweepCursor_;        // the last folder the sweep listed
    std::set<std::filesystem::path> due_;      // polled folders whose time moved, not listed yet
    std::set<std::filesystem::path> settling_; // changed within the settle time
    std::vector<std::filesystem::path> hot_;
    bool hotStale_ = true;
    std::set<std::filesystem::path> polled_; // the folders the system does not tell of
    std::filesystem::path coldCursor_;       // the last folder of the previous slice
};

} // namespace scorvane::report
