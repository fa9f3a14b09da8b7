#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace scorvane {

// A .csv file name, in any letter case: the plug-in writes .csv, a copy may say .CSV.
bool isMatchFileName(const std::filesystem::path& path);

// What one folder holds directly: its .csv files but the ratings file (RatingsFile.h) and its
// sub-folders, each in path order. Links to folders are not listed as folders, so a loop of links
// cannot trap a walk.
struct FolderListing {
    std::vector<std::filesystem::path> matchFiles;
    std::vector<std::filesystem::path> folders;
};

// Lists one folder. When it cannot be listed, or the listing breaks off, error says why and
// the listing holds what was read before.
FolderListing listFolder(const std::filesystem::path& folder, std::error_code& error);

// A folder a walk could not list, and the system's reason.
struct UnreadFolder {
    std::filesystem::path path;
    std::string reason;
};

struct MatchFileSearch {
    std::vector<std::filesystem::path> matchFiles; // in path order
    std::vector<UnreadFolder> unreadFolders;       // in path order
};

// Every .csv file below root, in either folder layout the plug-in writes. A folder that cannot
// be listed is noted and the walk goes on with the others; root itself is noted when it
// cannot be listed at all.
MatchFileSearch findMatchFiles(const std::filesystem::path& root);

} // namespace scorvane
