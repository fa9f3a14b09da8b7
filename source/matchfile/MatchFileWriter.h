#pragma once

#include "Folders.h"
#include "PlayerRecord.h"

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

namespace scorvane {

// One match as every recorder hands it over; the texts and rows stay the caller's.
struct MatchFileRequest {
    // The save folder as typed, ending in a separator; without one, what is made goes beside
    // its last level ("stats" gives "stats2026-12-15/").
    std::string_view savePath;
    // In a folder of the match's local date and, inside it, one of its game mode.
    bool inFolders = false;
    // The one reading of the clock behind the name, every row and the date folder.
    std::time_t endedAt = 0;
    std::string_view gameMode;
    std::span<const PlayerRecord> rows; // in file order (see orderRows)
    // The recording player's team's score and the other team's (otherTeam), for the name.
    std::int32_t ownScore = 0;
    std::int32_t opponentScore = 0;
    // How the save path's text names its folders.
    PathText pathText = PathText::systemCodePage;
    // Whatever is at the match's name already (a match of the same second, a file put there, a
    // link) stays as it is, and the match takes the first free name with _2, _3, ... before
    // ".csv". Else a file of the same name is replaced.
    bool keepWhatIsThere = false;
};

struct MatchFileResult {
    bool written = false;
    std::string path;    // the file written, or the one that could not be
    std::string failure; // why it could not be, in the system's words
};

// Writes the match file: the header and a row each, with the platform's line ends. Folders
// made on the way (the dated ones, and the save path's missing levels) are told to
// `folderMade`. What is at the file's name already: see keepWhatIsThere.
MatchFileResult writeMatchFile(const MatchFileRequest& match, const FolderMade& folderMade);

// Text with its lines ending as text files end on this system: CR LF on Windows.
std::string withSystemLineEnds(std::string text);

// YYYYMMDDThhmmss_<mode>_<WIN|LOSS>_<own>-<opponent>.csv, the mode made safe for a file name;
// WIN only when the own team scored more.
std::string matchFileName(std::string_view stamp, std::string_view gameMode, std::int32_t ownScore,
                          std::int32_t opponentScore);

// The game mode as a folder of its own on every system: safe for a file name, and its trailing
// dots and spaces made '_', since Windows drops them and "." and ".." name other folders.
std::string modeFolderName(std::string_view gameMode);

} // namespace scorvane
