#include "SharedLibrary.h"

#include <windows.h>

namespace scorvane::system {

const char* const kSharedLibrarySuffix = ".dll";

namespace {

// The path as UTF-8 when it is valid UTF-8, else in the ANSI code page.
std::wstring widePath(const std::string& text) {
    const int length = static_cast<int>(text.size());
    for (const UINT codePage : {UINT{CP_UTF8}, UINT{CP_ACP}}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int size = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
        if (size > 0) {
            std::wstring wide(static_cast<std::size_t>(size), L'\0');
            MultiByteToWideChar(codePage, flags, text.data(), length, wide.data(), size);
            return wide;
        }
    }
    return std::wstring();
}

std::string loadErrorText(DWORD code) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length) : "";
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    // The wording differs between Windows versions and Wine; the number does not.
    const std::string number = "error " + std::to_string(code);
    if (text.empty()) {
        return number;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    // Some texts have a place for the file ("%1 is not a valid Win32 application"); the caller
    // names the path already.
    const auto insert = text.find("%1");
    if (insert != std::string::npos) {
        text.replace(insert, 2, "the file");
    }
    return text + " (" + number + ")";
}

} // namespace

Result<SharedLibrary> SharedLibrary::load(const std::string& path) {
    SharedLibrary library;
    library.handle_ = reinterpret_cast<void*>(LoadLibraryW(widePath(path).c_str()));
    if (library.handle_ != nullptr) {
        return library;
    }
    const DWORD code = GetLastError();
    return Failure{std::error_code(static_cast<int>(code), std::system_category()),
                   loadErrorText(code)};
}

void* SharedLibrary::symbol(const std::string& name) const {
    if (handle_ == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name.c_str()));
}

void SharedLibrary::close() {
    if (handle_ != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle_));
        handle_ = nullptr;
    }
}

} // namespace scorvane::system
