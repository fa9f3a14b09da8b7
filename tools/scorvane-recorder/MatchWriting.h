#pragma once

#include "FolderLock.h"
#include "MatchAssembly.h"
#include "RecordedMatches.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

namespace scorvane::recorder {

// The folder the files go to without --save-path: Scorvane in the user's Documents on
// Windows, in the home folder elsewhere. UTF-8, ending in a separator.
std::string defaultSaveFolder();

// A folder given by the user, ending in a separator so the files go inside it; on Windows
// written with '\' throughout, as the paths printed are.
std::string asSaveFolder(std::string folder);

// The files of the recorder's own in the save folder, beside the match files.
inline constexpr const char* kRecordFileName = ".scorvane-recorded";
inline constexpr const char* kLockFileName = ".scorvane-lock";

// How often a recorder whose folder another one holds looks again.
inline constexpr std::chrono::seconds kLockRetryTime{2};
// How often a recorder that holds its folder looks whether the folder was removed and made
// again: as often as scorvane's watch looks for the save folder.
inline constexpr std::chrono::seconds kLockLookEvery{4};

// The save folder as one recorder uses it: held by a lock, so that a second recorder on it
// writes nothing, and with the record of the matches written there, so that none is written
// twice. Folders made and files written go to out, a line each; notes to err.
class SaveFolder {
public:
    using Written = std::function<void(const std::string& path, const EndedMatch& match)>;
    // written is called with each match file's path and its match once it is written.
    SaveFolder(std::string savePath, bool structure, std::ostream& out, std::ostream& err,
               Written written = {});

    enum class State {
        ready,    // made, locked and its record read
        busy,     // another recorder holds it
        unusable, // problem says why
    };
    // Makes the folder when it is missing and takes its lock.
    State open(std::string& problem);
    // Once the lock was held: where the folder was removed and made again since (its lock
    // file gone with it), the lock is taken again in the folder there now, so that a second
    // recorder started before the next match finds it held; a line says so. A folder that is
    // not there is left for the next match to make.
    void takeAgain();

    // Writes the match's file as the plug-in does, in date and mode folders with structure,
    // never over what is there already (the next free name instead), and not at all when the
    // record has it. Nothing when it is written or was before, else why not.
    std::optional<std::string> write(const EndedMatch& match);

    const std::string& path() const { return savePath_; }

private:
    State openLocked(std::string& problem);

    std::string savePath_;
    bool structure_;
    std::ostream& out_;
    std::ostream& err_;
    Written written_;
    std::mutex mutex_;
    FolderLock lock_;
    bool taken_ = false;         // the lock was held once
    bool saidElsewhere_ = false; // takeAgain found another recorder holding it, and said so
    RecordedMatches recorded_;
};

} // namespace scorvane::recorder
