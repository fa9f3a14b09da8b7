#pragma once

#include "MatchAssembly.h"

#include <optional>
#include <ostream>
#include <string>

namespace scorvane::recorder {

// The folder the files go to without --save-path: Scorvane in the user's Documents on
// Windows, in the home folder elsewhere. UTF-8, ending in a separator.
std::string defaultSaveFolder();

// A folder given by the user, ending in a separator so the files go inside it.
std::string asSaveFolder(std::string folder);

// Writes the match's file below savePath as the plug-in does, in date and mode folders when
// structure is on, never over what is there already (the next free name instead). savePath
// is UTF-8. Each folder made and the file written go to out as a line. Nothing on
// success, else what could not be written.
std::optional<std::string> writeEndedMatch(const EndedMatch& match, const std::string& savePath,
                                           bool structure, std::ostream& out);

} // namespace scorvane::recorder
