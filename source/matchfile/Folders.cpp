#include "Folders.h"

#if defined(_WIN32)
# include <locale.h>
# include <windows.h>

# include <fcntl.h>
# include <io.h>
# include <sys/stat.h>
#else
# include <fcntl.h>
# include <sys/stat.h>
# include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace scorvane {

namespace {

#if defined(_WIN32)

// The code page the path's text is in: for the system's, the one the C runtime and the file
// functions read narrow paths in.
UINT pathCodePage(PathText text) {
    if (text == PathText::utf8 || ___lc_codepage_func() == CP_UTF8) {
        return CP_UTF8;
    }
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

// The path as the wide file functions take it; nothing when its text is not in its code page.
std::optional<std::wstring> widePath(const std::string& path, PathText text) {
    const UINT codePage = pathCodePage(text);
    const int size = static_cast<int>(path.size());
    const int wideSize =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (wideSize <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(),
                            wideSize) != wideSize) {
        return std::nullopt;
    }
    return wide;
}

bool makeOneDirectory(const std::string& path, PathText text) {
    const auto wide = widePath(path, text);
    return wide && CreateDirectoryW(wide->c_str(), nullptr) != 0;
}

int openForWriting(const std::string& path, PathText text, bool replace) {
    const auto wide = widePath(path, text);
    if (!wide) {
        errno = EINVAL;
        return -1;
    }
    // A new file is made with CREATE_NEW, which a link of that name fails too.
    const int fd =
        _wopen(wide->c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | (replace ? _O_TRUNC : _O_EXCL),
               _S_IREAD | _S_IWRITE);
    // A folder of that name is refused as access denied: it is there all the same.
    if (fd < 0 && !replace && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES) {
        errno = EEXIST;
    }
    return fd;
}

int writeSome(int fd, const char* bytes, std::size_t size) {
    return _write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 0x40000000)));
}

void removeFile(const std::string& path, PathText text) {
    if (const auto wide = widePath(path, text)) {
        _wunlink(wide->c_str());
    }
}

int closeFile(int fd) {
    return _close(fd);
}

// The longest path the wide file functions take.
constexpr std::size_t kLongestPath = 32767;

#else

bool makeOneDirectory(const std::string& path, PathText) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

int openForWriting(const std::string& path, PathText, bool replace) {
    // O_EXCL fails on a link of that name too, whatever it points to.
    return ::open(path.c_str(),
                  O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL | O_NOFOLLOW), 0666);
}

ssize_t writeSome(int fd, const char* bytes, std::size_t size) {
    return ::write(fd, bytes, size);
}

void removeFile(const std::string& path, PathText) {
    ::unlink(path.c_str());
}

int closeFile(int fd) {
    return ::close(fd);
}

// The longest path the system takes, its terminating NUL included.
constexpr std::size_t kLongestPath = PATH_MAX;

#endif

// The index just past each separator of the path, in order; none when the folder part (the
// path up to its last separator) is too long for the system, which could never hold the file.
// On Windows "\" separates too, and in a double-byte code page the second byte of a character
// is never a separator.
std::vector<std::size_t> folderLevelEnds(const std::string& path, PathText text) {
#if defined(_WIN32)
    const UINT codePage = pathCodePage(text);
#else
    static_cast<void>(text);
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

void makeFolder(const std::string& path, const FolderMade& made, PathText text) {
    if (makeOneDirectory(path, text) && made) {
        made(path);
    }
}

void makeFolderLevels(const std::string& path, const FolderMade& made, PathText text) {
    std::size_t levelStart = 0;
    for (const std::size_t end : folderLevelEnds(path, text)) {
        // A leading or doubled separator names no folder of its own.
        if (end - 1 > levelStart) {
            makeFolder(path.substr(0, end), made, text);
        }
        levelStart = end;
    }
}

FileWrite writeFileBytes(const std::string& path, std::string_view bytes, PathText text,
                         bool replace) {
    const int fd = openForWriting(path, text, replace);
    if (fd < 0) {
        return !replace && errno == EEXIST ? FileWrite::taken : FileWrite::failed;
    }
    bool whole = true;
    while (whole && !bytes.empty()) {
        const auto wrote = writeSome(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        whole = wrote > 0;
        if (whole) {
            bytes.remove_prefix(static_cast<std::size_t>(wrote));
        }
    }
    whole = closeFile(fd) == 0 && whole;
    if (!whole && !replace) {
        removeFile(path, text);
    }
    return whole ? FileWrite::written : FileWrite::failed;
}

} // namespace scorvane
