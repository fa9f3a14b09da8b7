/*
 * Watches a folder tree by polling and reports each match file once it is whole. poll picks the
 * folders worth listing, relist compares a listing with what folders_ remembers and descends into
 * new subfolders, and look reads a file and decides whether it is a match, must wait or is given
 * up. Files that must wait stay in pending_ and are looked at again on each poll. Time, folder and
 * file access go through WatchSystem, which SystemFiles implements on the real file system.
 */
#include "Watch.h"

#include "Season.h"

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

// A folder that cannot be queried gives nothing, which differs from any time remembered for it, so
// poll lists it.
std::optional<std::filesystem::file_time_type>
SystemFiles::folderTime(const std::filesystem::path& folder) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(folder, error);
    if (error) {
        return std::nullopt;
    }
    return time;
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
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(file, error);
    if (error) {
        return std::nullopt;
    }
    stamp.time = std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    return stamp;
}

std::optional<std::string> SystemFiles::read(const std::filesystem::path& file,
                                             std::string& bytes) {
    return readMatchFile(file, bytes);
}

FolderWatch::FolderWatch(std::filesystem::path root, WatchSystem& system)
    : root_(std::move(root)), system_(system) {}

// Counts the names from the latest good listing of each folder, including files that are waiting
// or were given up.
std::size_t FolderWatch::fileCount() const {
    std::size_t count = 0;
    for (const auto& [path, folder] : folders_) {
        count += folder.files.size();
    }
    return count;
}

void FolderWatch::poll(WatchEvents& events) {
    const auto now = system_.now();
    const bool sweep = !lastSweep_ || now - *lastSweep_ >= kSweepEvery;
    if (sweep) {
        lastSweep_ = now;
    }
    // Only the first poll comes here: relist enters the root even when listing it fails, and
    // forget is called for subfolders only.
    if (folders_.empty()) {
        relist(root_, events);
    } else {
        // Listing adds and removes folders: first find those to list, then list them.
        std::vector<std::filesystem::path> changed;
        const auto check = [&](const std::filesystem::path& path, const Folder& folder) {
            if (sweep || system_.folderTime(path) != folder.time) {
                changed.push_back(path);
            }
        };
        if (sweep) {
            for (const auto& [path, folder] : folders_) {
                changed.push_back(path);
            }
        } else {
            // A folder that changed lately is listed on each poll until kSettleTime has passed,
            // even if its time looks the same: a file added right after a listing may fall within
            // the same tick of the folder's time.
            for (auto at = settling_.begin(); at != settling_.end();) {
                const auto found = folders_.find(*at);
                if (found == folders_.end() || now - found->second.changedAt >= kSettleTime) {
                    at = settling_.erase(at);
                } else {
                    changed.push_back(*at++);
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
            // The other folders are checked a slice at a time. If kColdPolls were 10, 45 folders
            // would give 4 per poll and a full round in 12 polls; with fewer folders than
            // kColdPolls it is one per poll.
            const auto slice = std::max<std::size_t>(1, folders_.size() / kColdPolls);
            // Goes on after the path checked last. That folder may be gone by now, as upper_bound
            // needs only its place in the order.
            auto at = folders_.upper_bound(coldCursor_);
            for (std::size_t i = 0; i < slice && i < folders_.size(); ++i, ++at) {
                if (at == folders_.end()) {
                    at = folders_.begin();
                }
                check(at->first, at->second);
                coldCursor_ = at->first;
            }
            // One folder can be settling, hot and in the slice at once, and should be listed once.
            // Sorting also puts a parent before its subfolders, so those it has lost are forgotten
            // before their turn.
            std::sort(changed.begin(), changed.end());
            changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        }
        for (const auto& path : changed) {
            if (folders_.contains(path)) { // else its parent went, and it with it
                relist(path, events);
            }
        }
    }

    for (auto at = pending_.begin(); at != pending_.end();) {
        // A copy, because a reference to the key would dangle once look() erases the entry.
        const auto file = at->first;
        ++at; // look() may drop the entry
        look(file, system_.stamp(file), events);
    }
}

void FolderWatch::relist(const std::filesystem::path& path, WatchEvents& events) {
    auto& folder = folders_[path];
    // The time is read before the listing. If a file arrives between the two, the remembered time
    // is the older one and the next check sees a difference; the other way round the file could be
    // missed until a sweep.
    const auto time = system_.folderTime(path);
    if (time != folder.time) {
        folder.changedAt = system_.now();
        settling_.insert(path);
        hotStale_ = true;
    }
    folder.time = time;

    FolderListing listing;
    // A failed listing returns before the comparison, or all known files would seem to be gone.
    // The event is sent once and again only after a listing has succeeded in between.
    if (const auto error = system_.list(path, listing)) {
        if (!folder.unlisted) {
            folder.unlisted = true;
            events.unlisted(path, *error);
        }
        return;
    }
    folder.unlisted = false;

    // Listings come in path order, so a folder of match files arrives in stamp order.
    std::set<std::filesystem::path> files;
    std::set<std::filesystem::path> subfolders;
    std::vector<std::filesystem::path> newFiles;
    std::vector<std::filesystem::path> newFolders;
    for (const auto& sub : listing.folders) {
        if (!folder.subfolders.contains(sub.filename())) {
            newFolders.push_back(sub);
        }
        subfolders.insert(sub.filename());
    }
    for (const auto& file : listing.matchFiles) {
        if (!folder.files.contains(file.filename())) {
            newFiles.push_back(file);
        }
        files.insert(file.filename());
    }
    for (const auto& gone : folder.subfolders) {
        if (!subfolders.contains(gone)) {
            forget(path / gone);
        }
    }
    // A waiting file that disappears is dropped without a skipped event.
    for (const auto& gone : folder.files) {
        if (!files.contains(gone)) {
            pending_.erase(path / gone);
        }
    }
    folder.files = std::move(files);
    folder.subfolders = std::move(subfolders);

    // Only names new to the folder are looked at here. A file already reported or given up is not
    // read again, even if it changes, unless it first goes missing from a listing.
    for (const auto& file : newFiles) {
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
    // Newest first, and only that far, as the order of the rest does not matter. The cap keeps the
    // middle iterator of partial_sort within the vector when there are few folders.
    const auto hot = std::min(kHotFolders, byTime.size());
    std::partial_sort(byTime.begin(), byTime.begin() + static_cast<std::ptrdiff_t>(hot),
                      byTime.end(), std::greater<>());
    hot_ = {root_};
    for (std::size_t i = 0; i < hot; ++i) {
        hot_.push_back(byTime[i].second);
    }
    hotStale_ = false;
}

void FolderWatch::forget(const std::filesystem::path& path) {
    const auto found = folders_.find(path);
    if (found == folders_.end()) {
        return;
    }
    // Moved out because the recursion below still needs the names after the folder's entry is
    // erased.
    const auto subfolders = std::move(found->second.subfolders);
    for (const auto& file : found->second.files) {
        pending_.erase(path / file);
    }
    folders_.erase(found);
    settling_.erase(path);
    hotStale_ = true;
    for (const auto& sub : subfolders) {
        forget(path / sub);
    }
}

// Ends in one of three ways: the match is reported, the file is given up with a reason, or it
// stays in pending_ for the next poll. The waiting time runs from the first look.
void FolderWatch::look(const std::filesystem::path& file, std::optional<FileStamp> stamp,
                       WatchEvents& events) {
    const auto now = system_.now();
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
    const auto giveUp = [&](const std::string& reason) {
        events.skipped(file, reason);
        // Erasing by key also works for a file that was never pending. It leaves found dangling,
        // so each caller returns right after giveUp.
        pending_.erase(file);
    };
    // Checked on the stamp, so that an oversized file is not read at all.
    if (stamp->size > Season::kLargestFile) {
        giveUp("too large for a match file");
        return;
    }

    std::optional<std::string> notWhole;
    // With size and time unchanged the file is not read again; the earlier reason stands and the
    // waiting time goes on running.
    if (found != pending_.end() && found->second.stamp == stamp) {
        notWhole = found->second.reason; // unchanged since the last look
    } else if (auto error = system_.read(file, bytes_)) {
        // Waiting mends no refusal of the system's: say it now, in its words.
        giveUp(*error);
        return;
    } else {
        const std::string_view bytes = bytes_;
        // A first line that is whole and not the header is a file of another kind: no later
        // write can mend it, so it is given up on at once.
        if (const auto lineEnd = bytes.find('\n'); lineEnd != std::string_view::npos) {
            // The first line is judged by itself, since a refusal of all the bytes may come from a
            // later row that is still being written.
            if (parser_.parse(bytes.substr(0, lineEnd + 1))) {
                giveUp(*parser_.parse(bytes));
                return;
            }
        }
        // Needed even after the check above, which left the parser holding the first line only.
        notWhole = parser_.parse(bytes);
        if (!notWhole && parser_.players().empty()) {
            notWhole = "only the header, no player rows";
        } else if (!notWhole && bytes.back() != '\n') {
            notWhole = "the last line has no line end";
        }
        if (!notWhole) {
            pending_.erase(file);
            // The bytes and the parser are used again for the next file, so the receiver must take
            // what it needs during the call.
            events.match(file, bytes, parser_);
            return;
        }
    }

    if (found == pending_.end()) {
        found = pending_.emplace(file, Pending{now, stamp, *notWhole}).first;
    } else {
        // firstSeen is left alone, so a file that keeps changing without becoming whole is still
        // given up after kGiveUpAfter.
        found->second.stamp = stamp;
        found->second.reason = *notWhole;
    }
    if (now - found->second.firstSeen >= kGiveUpAfter) {
        giveUp("still not a whole match file " + ofSeconds(kGiveUpAfter) +
               " after it appeared: " + *notWhole);
    }
}

} // namespace scorvane::report
