#include "MatchWriting.h"

#include "StatsApiSettings.h"
#include "platform/Utf8.h"
#include "system/KnownFolders.h"
#include "system/PathText.h"
#include "system/Unicode.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace scorvane::recorder {

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = system::kPreferredSeparator;

// The user's Documents on Windows, the home folder elsewhere; empty when the system has none.
std::string userFolder() {
    const auto folder = system::userFolder();
    return folder ? system::utf8Path(*folder) : "";
}

// The match file's writer joins its folders with '/'.
std::string shown(std::string path) {
    for (char& c : path) {
        c = c == '/' ? kSeparator : c;
    }
    return path;
}

// Longer names no file system of Windows or Linux takes.
constexpr std::size_t kLongestName = 255;

// A file where the folder or one of its parents should be, or a name too long, says more than
// the system's reason, which on Windows is only that the path is not found.
std::string folderProblem(const std::string& folder, const std::string& reason) {
    for (const fs::path& name : system::pathFromUtf8(folder)) {
        if (name.native().size() > kLongestName) {
            const std::string text = system::utf8Path(name);
            return "the name " + text.substr(0, 16) + "... is too long (" +
                   std::to_string(name.native().size()) + " characters, " +
                   std::to_string(kLongestName) + " at most)";
        }
    }
    std::error_code error;
    for (fs::path level = system::pathFromUtf8(folder); !level.empty();
         level = level.parent_path()) {
        const auto status = fs::status(level, error);
        if (fs::exists(status)) {
            return fs::is_directory(status)
                       ? reason
                       : shown(system::utf8Path(level)) + " is a file, not a folder";
        }
        if (level == level.parent_path()) {
            break;
        }
    }
    return reason;
}

} // namespace

std::string defaultSaveFolder() {
    const std::string base = userFolder();
    return base.empty() ? asSaveFolder("Scorvane") : asSaveFolder(asSaveFolder(base) + "Scorvane");
}

std::string asSaveFolder(std::string folder) {
    if (folder.empty()) {
        return std::string(".") + kSeparator;
    }
    folder = shown(std::move(folder));
    const char last = folder.back();
    if (last != '/' && last != kSeparator) {
        folder += kSeparator;
    }
    return folder;
}

SaveFolder::SaveFolder(std::string savePath, bool structure, std::ostream& out, std::ostream& err,
                       Written written)
    : savePath_(std::move(savePath)), structure_(structure), out_(out), err_(err),
      written_(std::move(written)) {}

SaveFolder::State SaveFolder::open(std::string& problem) {
    const std::lock_guard guard(mutex_);
    return openLocked(problem);
}

SaveFolder::State SaveFolder::openLocked(std::string& problem) {
    const fs::path folder = system::pathFromUtf8(savePath_);
    std::error_code error;
    if (lock_.held()) {
        if (fs::exists(fs::symlink_status(folder / kLockFileName, error))) {
            return State::ready;
        }
        // The folder was removed, the lock file with it, and another recorder could take a
        // new one: the lock is taken again in the folder there now.
        lock_.release();
    }
    if (!fs::exists(fs::symlink_status(folder, error))) {
        makeFolderLevels(
            savePath_,
            [&](const std::string& made) {
                out_ << shown(made) << " directory created" << std::endl;
            },
            PathText::utf8);
    }
    std::string reason;
    switch (lock_.take(folder / kLockFileName, reason)) {
    case FolderLock::State::held:
        taken_ = true;
        break;
    case FolderLock::State::heldElsewhere:
        return State::busy;
    case FolderLock::State::none:
        problem = folderProblem(savePath_, reason);
        return State::unusable;
    }
    std::vector<std::string> notes;
    recorded_.load(folder / kRecordFileName, notes);
    for (const std::string& note : notes) {
        err_ << note << std::endl;
    }
    return State::ready;
}

void SaveFolder::takeAgain() {
    const std::lock_guard guard(mutex_);
    const fs::path folder = system::pathFromUtf8(savePath_);
    std::error_code error;
    if (!taken_ ||
        (lock_.held() && fs::exists(fs::symlink_status(folder / kLockFileName, error))) ||
        !fs::is_directory(fs::status(folder, error))) {
        return;
    }
    std::string problem;
    switch (openLocked(problem)) {
    case State::ready:
        saidElsewhere_ = false;
        err_ << savePath_ << " was made again: its lock is taken again, recording into it"
             << std::endl;
        break;
    case State::busy:
        if (!std::exchange(saidElsewhere_, true)) {
            err_ << savePath_ << " was made again and another scorvane-recorder is recording "
                 << "into it: this one writes no match there while that one runs" << std::endl;
        }
        break;
    case State::unusable:
        break; // the next match says why
    }
}

std::optional<std::string> SaveFolder::write(const EndedMatch& match) {
    const std::lock_guard guard(mutex_);
    const std::string result = std::to_string(match.ownScore) + "-" +
                               std::to_string(match.otherScore) + " (" +
                               matchLabel(match.endedAt, match.gameMode, match.matchGuid) + ")";
    // A folder that could not be used at start may be usable now; one another recorder holds
    // is written by that one.
    std::string problem;
    if (openLocked(problem) == State::busy) {
        return "the match " + result + " could not be written: another scorvane-recorder " +
               "records into " + savePath_;
    }
    const auto identity = identityOf(match);
    if (identity && recorded_.contains(*identity)) {
        err_ << "match " << result
             << " is written already, with the same figures: not written again" << std::endl;
        return std::nullopt;
    }

    MatchFileRequest request;
    request.savePath = savePath_;
    request.inFolders = structure_;
    request.endedAt = match.endedAt;
    request.gameMode = match.gameMode;
    request.rows = match.rows;
    request.ownScore = match.ownScore;
    request.opponentScore = match.otherScore;
    request.pathText = PathText::utf8;
    request.keepWhatIsThere = true;
    const MatchFileResult written = writeMatchFile(request, [&](const std::string& folder) {
        out_ << shown(folder) << " directory created" << std::endl;
    });
    if (!written.written) {
        return shown(written.path) +
               " could not be written: " + folderProblem(savePath_, written.failure);
    }
    // Recorded before the file is announced: a stop that follows the announcement at once
    // must not leave the match to be written again by the next run.
    if (identity) {
        if (const auto failure = recorded_.add(*identity)) {
            err_ << *failure << "; the match may be written again after a restart" << std::endl;
        }
    }
    out_ << shown(written.path) << std::endl;
    if (written_) {
        written_(written.path, match);
    }
    return std::nullopt;
}

} // namespace scorvane::recorder
