/*
 * Converts narrow path text to wide paths and finds its separators, both by the code page that
 * pathCodePage picks. Line ends are widened from LF to CR LF separately.
 */
#include "PathText.h"

#include <windows.h>

#include <locale.h>

namespace scorvane::system {

namespace {

// The code page the path's text is in: for the system's, the one the C runtime and the file
// functions read narrow paths in.
UINT pathCodePage(PathText how) {
    // A C runtime locale set to UTF-8 makes the system's choice UTF-8 too.
    if (how == PathText::utf8 || ___lc_codepage_func() == CP_UTF8) {
        return CP_UTF8;
    }
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

} // namespace

Result<std::filesystem::path> pathFromText(std::string_view text, PathText how) {
    const UINT codePage = pathCodePage(how);
    const int size = static_cast<int>(text.size());
    // The first call only counts the wide characters. MB_ERR_INVALID_CHARS makes bad bytes fail
    // instead of being replaced, and empty text fails here too, because the call refuses a length
    // of 0.
    const int wideSize =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (wideSize <= 0) {
        return failureOf(std::errc::invalid_argument);
    }
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                            wideSize) != wideSize) {
        return failureOf(std::errc::invalid_argument);
    }
    return std::filesystem::path(std::move(wide));
}

std::vector<std::size_t> folderLevelEnds(std::string_view path, PathText how) {
    // The longest path the wide file functions take.
    constexpr std::size_t kLongestPath = 32767;
    const UINT codePage = pathCodePage(how);
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // A double-byte character's second byte can equal '\\': 0x95 0x5C is one character in code
        // page 932. Both bytes are skipped. UTF-8 needs no such step, as its multi-byte sequences
        // hold no byte below 0x80.
        if (codePage != CP_UTF8 && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(path[i]))) {
            ++i;
            continue;
        }
        if (path[i] == '/' || path[i] == '\\') {
            if (i + 1 >= kLongestPath) {
                return {};
            }
            ends.push_back(i + 1);
        }
    }
    return ends;
}

std::string withSystemLineEnds(std::string text) {
    std::string ended;
    ended.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        // Each LF gains a CR, even one that already follows a CR, so the text should come with
        // bare LFs.
        if (c == '\n') {
            ended += '\r';
        }
        ended += c;
    }
    return ended;
}

} // namespace scorvane::system
