#pragma once

#include "system/PathText.h"
#include "system/Result.h"

#include <functional>
#include <string>
#include <string_view>

namespace scorvane {

// Told the path of each folder made, as it was given to the function that made it.
using FolderMade = std::function<void(const std::string& folder)>;

// How a path's text names its file: the system's code page (the mod host's) or UTF-8.
using system::PathText;

// Makes the path's last folder (its parent must exist) and tells `made` when it was made now.
// A folder already there, or one that cannot be made, passes in silence: the file that should
// go into it tells.
void makeFolder(const std::string& path, const FolderMade& made,
                PathText text = PathText::systemCodePage);

// Makes, from the top down, every level of the path's folder part (up to its last separator)
// through makeFolder.
void makeFolderLevels(const std::string& path, const FolderMade& made,
                      PathText text = PathText::systemCodePage);

// Puts bytes into the file at path, as they are. With replace, a file there is emptied and
// written (through a link, as any program writing a file does); without it only a new file is
// made, and one left half written is removed: something at the path already (a file, a folder
// or a link) fails it with std::errc::file_exists and is not touched.
system::Result<void> writeFileBytes(const std::string& path, std::string_view bytes, PathText text,
                                    bool replace);

} // namespace scorvane
