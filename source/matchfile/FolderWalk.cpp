#include "FolderWalk.h"

#include "RatingsFile.h"

#include <algorithm>

namespace scorvane {

bool isMatchFileName(const std::filesystem::path& path) {
    // native(): string() would throw on Windows for a name outside the ANSI code page.
    const auto name = path.extension();
    const auto& extension = name.native();
    return extension.size() == 4 && extension[0] == '.' && (extension[1] | 0x20) == 'c' &&
           (extension[2] | 0x20) == 's' && (extension[3] | 0x20) == 'v';
}

FolderListing listFolder(const std::filesystem::path& folder, std::error_code& error) {
    FolderListing listing;
    error.clear();
    std::filesystem::directory_iterator entry(folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        // An entry that vanished or cannot be inspected is neither: there is nothing to read.
        std::error_code ignored;
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
            listing.folders.push_back(entry->path());
        } else if (entry->is_regular_file(ignored) && isMatchFileName(entry->path()) &&
                   !isRatingsFileName(entry->path())) {
            listing.matchFiles.push_back(entry->path());
        }
    }
    std::sort(listing.matchFiles.begin(), listing.matchFiles.end());
    std::sort(listing.folders.begin(), listing.folders.end());
    return listing;
}

MatchFileSearch findMatchFiles(const std::filesystem::path& root) {
    MatchFileSearch search;
    // One folder open at a time, however deep the tree: a walk holds no descriptors while it
    // goes down, and no recursion grows the stack.
    std::vector<std::filesystem::path> pending{root};
    while (!pending.empty()) {
        const auto folder = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        auto listing = listFolder(folder, error);
        if (error) {
            search.unreadFolders.push_back({folder, error.message()});
        }
        search.matchFiles.insert(search.matchFiles.end(), listing.matchFiles.begin(),
                                 listing.matchFiles.end());
        pending.insert(pending.end(), listing.folders.rbegin(), listing.folders.rend());
    }
    std::sort(search.matchFiles.begin(), search.matchFiles.end());
    std::sort(search.unreadFolders.begin(), search.unreadFolders.end(),
              [](const UnreadFolder& a, const UnreadFolder& b) { return a.path < b.path; });
    return search;
}

} // namespace scorvane
