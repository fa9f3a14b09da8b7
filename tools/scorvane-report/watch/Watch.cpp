#include "Watch.h"

#include "matchfile/RatingsFile.h"
#include "season/Season.h"

#include <algorithm>
#include <functional>
#include <system_error>

namespace scorvane::report {
namespace {

std::string ofSeconds(std::chrono::seconds seconds) {
    return std::to_string(seconds.count()) + " s";
}

} // namespace

WatchSystem::Clock::time_point SystemFiles::now() {
    return Clock::now();
}

std::optional<std::filesystem::file_time_type>
SystemFiles::folderTime(const std::filesystem::path& folder) {
    if (const auto stamp = system::stampOf(folder, true)) {
        return stamp->time;
    }
    return std::nullopt;
}

std::optional<std::string> SystemFiles::list(const std::filesystem::path& folder,
                                             FolderListing& listing) {
    std::error_code error;
    listing = listFolder(folder, error);
    if (error) {
        return error.message();
    }
    return std::nullopt;
}

std::optional<FileStamp> SystemFiles::stamp(const std::filesystem::path& file) {
    if (auto stamp = system::stampOf(file, false)) {
        return *stamp;
    }
    return std::nullopt;
}

bool SystemFiles::isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::symlink_status(path, error));
}

std::optional<std::string> SystemFiles::read(const std::filesystem::path& file,
                                             std::string& bytes) {
    if (auto read = readMatchFile(file, bytes); !read) {
        return read.error();
    }
    return std::nullopt;
}

FolderWatch::FolderWatch(std::filesystem::path root, WatchSystem& system)
    : root_(std::move(root)), system_(system) {}

std::size_t FolderWatch::fileCount() const {
    std::size_t count = 0;
    for (const auto& [path, folder] : folders_) {
        count += folder.files.size();
    }
    return count;
}

void FolderWatch::poll(WatchEvents& events) {
    const auto now = system_.now();
    const auto elapsed = lastPoll_ ? now - *lastPoll_ : WatchSystem::Clock::duration{};
    lastPoll_ = now;
    if (folders_.empty()) {
        relist(root_, events);
        started_ = true;
    } else {
        if (auto* changes = system_.changes()) {
            takeChanges(*changes, events);
        }
        // The folders the system does not tell of. Listing adds and removes folders: first
        // find those to list, then list them.
        const auto check = [&](const std::filesystem::path& path, const Folder& folder) {
            if (!folder.followed && system_.folderTime(path) != folder.time) {
                due_.insert(path);
            }
        };
        for (auto at = settling_.begin(); at != settling_.end();) {
            const auto found = folders_.find(*at);
            if (found == folders_.end() || found->second.followed ||
                now - found->second.changedAt >= kSettleTime) {
                at = settling_.erase(at);
            } else {
                due_.insert(*at++);
            }
        }
        if (hotStale_) {
            findHotFolders();
        }
        for (const auto& path : hot_) {
            if (const auto found = folders_.find(path); found != folders_.end()) {
                check(path, found->second);
            }
        }
        // Only the folders the system does not tell of: where it tells of all, as over a
        // long career in dated folders, an idle poll looks at nothing.
        const auto slice = std::max<std::size_t>(1, polled_.size() / kColdPolls);
        auto at = polled_.upper_bound(coldCursor_);
        const std::filesystem::path* last = nullptr;
        for (std::size_t i = 0; i < slice && i < polled_.size(); ++i, ++at) {
            if (at == polled_.end()) {
                at = polled_.begin();
            }
            if (const auto found = folders_.find(*at); found != folders_.end()) {
                check(found->first, found->second);
            }
            last = &*at;
        }
        if (last) {
            coldCursor_ = *last;
        }
        // A folder whose time moved is listed with its files' stamps looked at: a file
        // replaced by a rename keeps its name.
        std::vector<std::filesystem::path> toList;
        while (!due_.empty() && toList.size() < kListsPerPoll) {
            toList.push_back(due_.extract(due_.begin()).value());
        }
        // The sweep's share of this poll, in turn.
        sweepShare_ += static_cast<double>(polled_.size()) *
                       std::chrono::duration<double>(elapsed).count() /
                       std::chrono::duration<double>(kSweepEvery).count();
        // A whole folder, but for the rounding of the sum.
        constexpr double kWhole = 1.0 - 1e-9;
        std::vector<std::filesystem::path> swept;
        for (auto next = polled_.upper_bound(sweepCursor_);
             sweepShare_ >= kWhole && swept.size() < polled_.size(); ++next) {
            if (next == polled_.end()) {
                next = polled_.begin();
            }
            swept.push_back(*next);
            sweepShare_ -= 1.0;
        }
        sweepShare_ = std::min(sweepShare_, 1.0); // a long pause is not made up for
        if (!swept.empty()) {
            sweepCursor_ = swept.back();
        }
        toList.insert(toList.end(), swept.begin(), swept.end());
        std::sort(toList.begin(), toList.end()); // a folder before those below it
        toList.erase(std::unique(toList.begin(), toList.end()), toList.end());
        for (const auto& path : toList) {
            if (folders_.contains(path)) { // else its parent went, and it with it
                relist(path, events, true);
            }
        }
    }
    if (!lastRetry_ || now - *lastRetry_ >= kRetryEvery) {
        lastRetry_ = now;
        retry(events);
    }

    for (auto at = pending_.begin(); at != pending_.end();) {
        const auto file = at->first;
        ++at; // look() may drop the entry
        look(file, system_.stamp(file), events);
    }
    for (auto at = readLately_.begin(); at != readLately_.end();) {
        const auto file = at->first;
        const auto stamp =
            now - at->second < kFollowReadFilesFor ? system_.stamp(file) : std::nullopt;
        if (!stamp) {
            at = readLately_.erase(at); // old enough, or gone: the folder's listing tells
            continue;
        }
        ++at; // look() may read the file again and note it anew
        look(file, stamp, events);
    }
}

void FolderWatch::retry(WatchEvents& events) {
    // A folder removed while a file in it is held open (as the recorder holds its lock) is
    // never told gone by the system: the save folder itself is looked for.
    if (const auto root = folders_.find(root_);
        root != folders_.end() && !root->second.unlisted && !system_.isFolder(root_)) {
        forget(root_, events);
        return; // the next poll lists it, or says it cannot
    }
    if (const auto root = folders_.find(root_);
        root != folders_.end() && root->second.followed && system_.changes() != nullptr) {
        system_.changes()->follow(root_); // made again meanwhile: told at the next take
    }
    const std::vector<std::filesystem::path> files(unreadable_.begin(), unreadable_.end());
    for (const auto& file : files) {
        look(file, system_.stamp(file), events);
    }
    std::vector<std::filesystem::path> unlisted;
    for (const auto& [path, folder] : folders_) {
        if (folder.unlisted) {
            unlisted.push_back(path);
        }
    }
    for (const auto& path : unlisted) {
        if (folders_.contains(path)) {
            relist(path, events, true);
        }
    }
}

void FolderWatch::takeChanges(system::FolderChanges& changes, WatchEvents& events) {
    system::FolderChangeList list;
    changes.take(list);
    // A folder before those below it.
    std::sort(list.unfollowed.begin(), list.unfollowed.end());
    for (const auto& path : list.unfollowed) {
        if (const auto found = folders_.find(path); found != folders_.end()) {
            found->second.followed = false;
            lookAgain(path, events, true);
        }
    }
    if (list.lost) {
        // The system dropped some: every followed folder is listed again, and followed again
        // where it still can be.
        std::vector<std::filesystem::path> followed;
        for (auto& [path, folder] : folders_) {
            if (folder.followed) {
                folder.followed = false;
                followed.push_back(path);
            }
        }
        for (const auto& path : followed) {
            if (folders_.contains(path)) {
                relist(path, events, true);
            }
        }
    }
    // A folder before what is in it.
    std::sort(list.paths.begin(), list.paths.end());
    list.paths.erase(std::unique(list.paths.begin(), list.paths.end()), list.paths.end());
    for (const auto& path : list.paths) {
        changed(path, events);
    }
}

void FolderWatch::lookAgain(const std::filesystem::path& path, WatchEvents& events, bool replaced) {
    if (!system_.isFolder(path)) { // gone, or renamed
        forget(path, events);
        if (const auto parent = folders_.find(path.parent_path()); parent != folders_.end()) {
            parent->second.subfolders.erase(path.filename());
        }
        return;
    }
    if (!replaced) {
        relist(path, events); // its rights may have changed
        return;
    }
    // Removed and made again, or renamed over: the one there now is followed afresh and
    // listed, and what it no longer holds is told gone.
    auto& folder = folders_[path];
    if (folder.followed) {
        system_.changes()->unfollow(path);
        folder.followed = false;
    }
    const bool wasUnlisted = folder.unlisted;
    relist(path, events, true);
    if (const auto found = folders_.find(path);
        found != folders_.end() && !found->second.unlisted && !wasUnlisted) {
        events.listed(path);
    }
}

void FolderWatch::changed(const std::filesystem::path& path, WatchEvents& events) {
    if (folders_.contains(path)) {
        lookAgain(path, events, false);
        return;
    }
    const auto parent = folders_.find(path.parent_path());
    if (parent == folders_.end() || !parent->second.followed || parent->second.unlisted) {
        // In a folder not listed yet or that cannot be listed, whose listing will find it, or
        // in a polled one.
        return;
    }
    auto& folder = parent->second;
    if (system_.isFolder(path)) {
        folder.subfolders.insert(path.filename());
        relist(path, events);
        return;
    }
    if (!isMatchFileName(path) || isRatingsFileName(path)) {
        return;
    }
    const auto stamp = system_.stamp(path);
    if (!stamp) { // gone, or renamed
        if (folder.files.erase(path.filename()) > 0) {
            dropFile(path, events);
        }
        pending_.erase(path);
        return;
    }
    // Told of, it is read again even with the same stamp: its rights may have changed.
    folder.files.insert_or_assign(path.filename(), std::nullopt);
    look(path, stamp, events);
}

void FolderWatch::relist(const std::filesystem::path& path, WatchEvents& events, bool lookAtKnown) {
    auto& folder = folders_[path];
    if (auto* changes = system_.changes(); changes != nullptr && !folder.followed) {
        // Before the listing, so that nothing written meanwhile goes untold.
        folder.followed = changes->follow(path);
    }
    if (folder.followed) {
        polled_.erase(path);
    } else {
        polled_.insert(path);
    }
    const auto time = system_.folderTime(path);
    if (time != folder.time) {
        folder.changedAt = system_.now();
        if (!folder.followed) {
            settling_.insert(path);
        }
        hotStale_ = true;
    }
    folder.time = time;

    FolderListing listing;
    if (const auto error = system_.list(path, listing)) {
        if (path != root_ && !system_.isFolder(path)) {
            // It went since: its parent's listing or notice no longer names it.
            forget(path, events);
            if (const auto parent = folders_.find(path.parent_path()); parent != folders_.end()) {
                parent->second.subfolders.erase(path.filename());
            }
            return;
        }
        // A reader of the folder finds nothing below it now.
        for (const auto& [name, stamp] : folder.files) {
            dropFile(path / name, events);
        }
        folder.files.clear();
        for (const auto& sub : std::exchange(folder.subfolders, {})) {
            forget(path / sub, events);
        }
        if (!folder.unlisted) {
            folder.unlisted = true;
            events.unlisted(path, *error);
        }
        return;
    }
    if (folder.unlisted) {
        folder.unlisted = false;
        events.listed(path);
    }

    // Listings come in path order, so a folder of match files arrives in stamp order.
    decltype(folder.files) files;
    std::set<std::filesystem::path> subfolders;
    std::vector<std::filesystem::path> toLook;
    std::vector<std::filesystem::path> newFolders;
    for (const auto& sub : listing.folders) {
        if (!folder.subfolders.contains(sub.filename())) {
            newFolders.push_back(sub);
        }
        subfolders.insert(sub.filename());
    }
    for (const auto& file : listing.matchFiles) {
        auto name = file.filename();
        const auto known = folder.files.find(name);
        if (known == folder.files.end()) {
            toLook.push_back(file);
            files.emplace_hint(files.end(), std::move(name), std::nullopt);
        } else {
            if (lookAtKnown && known->second) {
                toLook.push_back(file);
            }
            files.emplace_hint(files.end(), std::move(name), known->second);
        }
    }
    for (const auto& gone : folder.subfolders) {
        if (!subfolders.contains(gone)) {
            forget(path / gone, events);
        }
    }
    for (const auto& [gone, stamp] : folder.files) {
        if (!files.contains(gone)) {
            dropFile(path / gone, events);
        }
    }
    folder.files = std::move(files);
    folder.subfolders = std::move(subfolders);

    for (const auto& file : toLook) {
        look(file, system_.stamp(file), events);
    }
    for (const auto& sub : newFolders) {
        relist(sub, events);
    }
}

void FolderWatch::findHotFolders() {
    // The root too: a new date folder appears there.
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> byTime;
    for (const auto& [path, folder] : folders_) {
        if (folder.time && path != root_) {
            byTime.emplace_back(*folder.time, path);
        }
    }
    const auto hot = std::min(kHotFolders, byTime.size());
    std::partial_sort(byTime.begin(), byTime.begin() + static_cast<std::ptrdiff_t>(hot),
                      byTime.end(), std::greater<>());
    hot_ = {root_};
    for (std::size_t i = 0; i < hot; ++i) {
        hot_.push_back(byTime[i].second);
    }
    hotStale_ = false;
}

void FolderWatch::dropFile(const std::filesystem::path& file, WatchEvents& events) {
    pending_.erase(file);
    unreadable_.erase(file);
    readLately_.erase(file);
    events.gone(file);
}

void FolderWatch::forget(const std::filesystem::path& path, WatchEvents& events) {
    const auto found = folders_.find(path);
    if (found == folders_.end()) {
        return;
    }
    const auto subfolders = std::move(found->second.subfolders);
    for (const auto& [file, stamp] : found->second.files) {
        dropFile(path / file, events);
    }
    if (found->second.unlisted) {
        events.listed(path);
    }
    if (found->second.followed) {
        system_.changes()->unfollow(path);
    }
    folders_.erase(found);
    polled_.erase(path);
    settling_.erase(path);
    due_.erase(path);
    hotStale_ = true;
    for (const auto& sub : subfolders) {
        forget(path / sub, events);
    }
}

void FolderWatch::look(const std::filesystem::path& file, std::optional<FileStamp> stamp,
                       WatchEvents& events) {
    const auto now = system_.now();
    // Where the file's stamp is noted when it is read whole or given up on.
    std::optional<FileStamp>* settled = nullptr;
    bool followed = false;
    if (const auto folder = folders_.find(file.parent_path()); folder != folders_.end()) {
        followed = folder->second.followed;
        if (const auto known = folder->second.files.find(file.filename());
            known != folder->second.files.end()) {
            settled = &known->second;
        }
    }
    if (stamp && settled != nullptr && *settled == stamp) {
        return; // not changed since
    }
    auto found = pending_.find(file);
    if (!stamp) {
        // Gone again, which the next listing of its folder tells, or not a file one can read.
        if (found == pending_.end()) {
            pending_[file] = {now, std::nullopt, "cannot read it"};
        } else if (now - found->second.firstSeen >= kGiveUpAfter) {
            events.skipped(file, "cannot read it");
            pending_.erase(found);
        }
        return;
    }
    const auto settle = [&] {
        pending_.erase(file);
        if (settled != nullptr) {
            *settled = stamp;
        }
    };
    const auto giveUp = [&](const std::string& reason) {
        events.skipped(file, reason);
        settle();
    };
    if (stamp->size > Season::kLargestFile) {
        unreadable_.erase(file);
        events.unreadable(file, "too large for a match file");
        giveUp("too large for a match file");
        return;
    }

    std::optional<std::string> notWhole;
    if (found != pending_.end() && found->second.stamp == stamp) {
        notWhole = found->second.reason; // unchanged since the last look
    } else {
        if (auto error = system_.read(file, bytes_)) {
            // Waiting mends no refusal of the system's: say it now, in its words, and once;
            // it is tried again, as rights can change without the file's stamp.
            events.unreadable(file, *error);
            if (unreadable_.insert(file).second) {
                events.skipped(file, *error);
            }
            pending_.erase(file);
            if (settled != nullptr) {
                *settled = std::nullopt;
            }
            return;
        }
        unreadable_.erase(file);
        events.read(file, bytes_);
        if (auto reason = parser_.parse(bytes_)) {
            if (parser_.foreign()) {
                giveUp(*reason);
                return;
            }
            notWhole = std::move(reason);
        } else if (auto missing = parser_.unfinished()) {
            notWhole = std::move(missing);
        } else {
            settle();
            if (!followed && started_) { // the files there at start are old
                readLately_[file] = now;
            }
            events.match(file, bytes_, parser_);
            return;
        }
    }

    if (found == pending_.end()) {
        found = pending_.emplace(file, Pending{now, stamp, *notWhole}).first;
    } else {
        found->second.stamp = stamp;
        found->second.reason = *notWhole;
    }
    if (now - found->second.firstSeen >= kGiveUpAfter) {
        giveUp("still not a whole match file " + ofSeconds(kGiveUpAfter) +
               " after it appeared: " + *notWhole);
    }
}

} // namespace scorvane::report
