/*
 * Turns the program's start at logon on or off by writing or deleting one registry value of the
 * current user, and reads that value back. The command is built from ownPath and the arguments,
 * each passed through commandLineArgument. No state is kept between calls: the registry is asked
 * each time.
 */
#include "StartWithWindows.h"

#include "Utf8.h"

#include "system/SystemError.h"
#include "system/Unicode.h"

#include <windows.h>

#include <system_error>

namespace scorvane::platform {

namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

system::Failure registryFailure(LSTATUS status) {
    return system::failureOf(std::error_code(static_cast<int>(status), std::system_category()));
}

system::Result<std::wstring> ownPath() {
    // Long paths are allowed by the manifest: room for the longest.
    std::wstring path(32768, L'\0');
    // A path that does not fit is cut and the buffer's size returned, so a length equal to the
    // size is a failure as well as 0.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) {
        return system::lastSystemFailure();
    }
    path.resize(length);
    return path;
}

} // namespace

system::Result<void> startWithWindows(bool on, const std::vector<std::string>& arguments) {
    HKEY key = nullptr;
    // Creates the key when it is missing; KEY_SET_VALUE covers deleting a value as well as writing
    // one.
    if (const LSTATUS opened = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0,
                                               KEY_SET_VALUE, nullptr, &key, nullptr);
        opened != ERROR_SUCCESS) {
        return registryFailure(opened);
    }
    LSTATUS status = ERROR_SUCCESS;
    if (on) {
        const auto self = ownPath();
        if (!self) {
            RegCloseKey(key);
            return self.failure();
        }
        std::wstring command = commandLineArgument(*self);
        for (const auto& argument : arguments) {
            command += L' ' + commandLineArgument(system::widen(argument));
        }
        // The size is in bytes and includes the ending null: 10 characters give (10 + 1) * 2 = 22.
        status = RegSetValueExW(key, kStartName, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(command.c_str()),
                                static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
        status = RegDeleteValueW(key, kStartName);
        if (status == ERROR_FILE_NOT_FOUND) {
            status = ERROR_SUCCESS;
        }
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return registryFailure(status);
    }
    return {};
}

std::optional<std::string> startWithWindowsCommand() {
    DWORD size = 0;
    // Without a buffer this call only yields the size in bytes; a value that is missing or not a
    // string ends here.
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kStartName, RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring command(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(command.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kStartName, RRF_RT_REG_SZ, nullptr, command.data(),
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The buffer also holds the ending null and a spare character, so the text is cut at the first
    // null.
    command.resize(wcsnlen(command.c_str(), command.size()));
    return system::narrow(command);
}

} // namespace scorvane::platform
