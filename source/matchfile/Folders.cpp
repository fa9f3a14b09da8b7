#include "Folders.h"

#if defined(_WIN32)
# include <locale.h>
# include <windows.h>
#else
# include <sys/stat.h>
#endif

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

namespace scorvane {

namespace {

#if defined(_WIN32)

// The code page the C runtime and the file functions read narrow paths in.
UINT narrowPathCodePage() {
    if (___lc_codepage_func() == CP_UTF8) {
        return CP_UTF8;
    }
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

bool makeOneDirectory(const std::string& path) {
    const UINT codePage = narrowPathCodePage();
    const int size = static_cast<int>(path.size());
    const int wideSize =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (wideSize <= 0) {
        return false;
    }
    std::wstring widePath(static_cast<std::size_t>(wideSize), L'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, path.data(), size, widePath.data(),
                            wideSize) != wideSize) {
        return false;
    }
    return CreateDirectoryW(widePath.c_str(), nullptr) != 0;
}

// The longest path the wide file functions take.
constexpr std::size_t kLongestPath = 32767;

#else

bool makeOneDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

// The longest path the system takes, its terminating NUL included.
constexpr std::size_t kLongestPath = PATH_MAX;

#endif

// The index just past each separator of the path, in order; none when the folder part (the
// path up to its last separator) is too long for the system, which could never hold the file.
// On Windows "\" separates too, and in a double-byte code page the second byte of a character
// is never a separator.
std::vector<std::size_t> folderLevelEnds(const std::string& path) {
#if defined(_WIN32)
    const UINT codePage = narrowPathCodePage();
#endif
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < path.size(); ++i) {
#if defined(_WIN32)
        if (codePage != CP_UTF8 && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(path[i]))) {
            ++i;
            continue;
        }
        const bool separator = path[i] == '/' || path[i] == '\\';
#else
        const bool separator = path[i] == '/';
#endif
        if (separator) {
            if (i + 1 >= kLongestPath) {
                return {};
            }
            ends.push_back(i + 1);
        }
    }
    return ends;
}

} // namespace

void makeFolder(const std::string& path, const FolderMade& made) {
    if (makeOneDirectory(path) && made) {
        made(path);
    }
}

void makeFolderLevels(const std::string& path, const FolderMade& made) {
    std::size_t levelStart = 0;
    for (const std::size_t end : folderLevelEnds(path)) {
        // A leading or doubled separator names no folder of its own.
        if (end - 1 > levelStart) {
            makeFolder(path.substr(0, end), made);
        }
        levelStart = end;
    }
}

} // namespace scorvane
