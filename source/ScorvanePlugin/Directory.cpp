/*
 * Makes a single folder and logs it only when this call created it. A folder that already exists
 * or a missing parent fails quietly, with nothing logged or returned.
 */
#include "ScorvanePlugin.h"

#if defined(_WIN32)
# include <locale.h>
# include <windows.h>
#else
# include <sys/stat.h>
#endif

#include <string>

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
    // This first call only measures. Bytes invalid in the code page fail instead of being
    // converted into another name, and an empty path gives 0 and stops here.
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
    // The explicit size left out a terminator; c_str() supplies it.
    return CreateDirectoryW(widePath.c_str(), nullptr) != 0;
}

#else

bool makeOneDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

#endif

} // namespace

void ScorvanePlugin::createDirectory(std::string path) {
    if (makeOneDirectory(path)) {
        cvarManagerRef->log(path + " directory created");
    }
}
