#pragma once

#include <functional>
#include <string>

namespace scorvane {

// Told the path of each folder made, as it was given to the function that made it.
using FolderMade = std::function<void(const std::string& folder)>;

// Makes the path's last folder (its parent must exist) and tells `made` when it was made now.
// A folder already there, or one that cannot be made, passes in silence: the file that should
// go into it tells.
void makeFolder(const std::string& path, const FolderMade& made);

// Makes, from the top down, every level of the path's folder part (up to its last separator)
// through makeFolder.
void makeFolderLevels(const std::string& path, const FolderMade& made);

} // namespace scorvane
