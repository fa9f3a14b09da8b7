/*
 * Turns path text into system paths, then makes folders or writes a file. Levels are tried from
 * the shortest prefix to the longest, because makeFolder needs the parent to exist, and a level
 * that fails does not stop the later ones.
 */
#include "Folders.h"

#include "system/FileWriting.h"

#include <cstddef>
#include <string>

namespace scorvane {

void makeFolder(const std::string& path, const FolderMade& made, PathText text) {
    const auto folder = system::pathFromText(path, text);
    // The order matters: text that does not convert tries nothing, and an empty `made` still gets
    // the folder made.
    if (folder && system::makeFolder(*folder) && made) {
        made(path);
    }
}

void makeFolderLevels(const std::string& path, const FolderMade& made, PathText text) {
    std::size_t levelStart = 0;
    for (const std::size_t end : system::folderLevelEnds(path, text)) {
        // A leading or doubled separator names no folder of its own.
        if (end - 1 > levelStart) {
            makeFolder(path.substr(0, end), made, text);
        }
        levelStart = end;
    }
}

system::Result<void> writeFileBytes(const std::string& path, std::string_view bytes, PathText text,
                                    bool replace) {
    const auto file = system::pathFromText(path, text);
    if (!file) {
        return file.failure();
    }
    return replace ? system::overwriteFile(*file, bytes) : system::createFile(*file, bytes);
}

} // namespace scorvane
