/*
 * Asks the Windows shell for the user's and the installed programs' folders, and the system for
 * the path of the running program, whose last part is then cut off.
 */
#include "KnownFolders.h"

#include "SystemError.h"

#include <windows.h>

#include <shlobj.h>

namespace scorvane::system {

Result<std::filesystem::path> knownFolder(KnownFolder which) {
    const int id = which == KnownFolder::documents      ? CSIDL_PERSONAL
                   : which == KnownFolder::localAppData ? CSIDL_LOCAL_APPDATA
                   : which == KnownFolder::programFiles ? CSIDL_PROGRAM_FILES
                                                        : CSIDL_PROGRAM_FILESX86;
    // SHGetFolderPathW is given no length and expects room for MAX_PATH characters.
    wchar_t folder[MAX_PATH];
    const HRESULT found = SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, folder);
    // S_FALSE, a success code for a folder that does not exist, is a failure here.
    if (found != S_OK) {
        return failureOf(std::error_code(static_cast<int>(found), std::system_category()));
    }
    return std::filesystem::path(folder);
}

Result<std::filesystem::path> userFolder() {
    return knownFolder(KnownFolder::documents);
}

Result<std::filesystem::path> programFolder(const char*) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return lastSystemFailure();
        }
        // A cut-off path returns the full buffer size, so only a smaller length is whole. A path
        // of 300 characters fills 260, then fits in 520.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2); // truncated: try a larger buffer
    }
}

} // namespace scorvane::system
