/*
 * Moves text to and from the Windows clipboard, converting between UTF-8 and the UTF-16 of
 * CF_UNICODETEXT. The clipboard is open to one window at a time, so each function closes it on
 * every path after a successful open.
 */
#include "Clipboard.h"

#include "Utf8.h"

#include "system/SystemError.h"
#include "system/Unicode.h"

#include <windows.h>

#include <cstring>

namespace scorvane::platform {

system::Result<void> copyToClipboard(const std::string& text) {
    const std::wstring wide = system::widen(text);
    // The format needs a closing null character: "abc" takes (3 + 1) * 2 = 8 bytes.
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        return system::lastSystemFailure();
    }
    std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        const auto failure = system::lastSystemFailure();
        GlobalFree(memory);
        return failure;
    }
    EmptyClipboard();
    // Once set, the clipboard owns the memory.
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    // Read before CloseClipboard, which could replace the last error.
    const auto failure = system::lastSystemFailure();
    CloseClipboard();
    if (!set) {
        // A refused block still belongs to this function; an accepted one must not be freed here.
        GlobalFree(memory);
        return failure;
    }
    return {};
}

std::optional<std::string> clipboardText() {
    if (!OpenClipboard(nullptr)) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (const HANDLE memory = GetClipboardData(CF_UNICODETEXT); memory != nullptr) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(memory)); wide != nullptr) {
            // Copied while the block is locked: the pointer is not valid after the unlock.
            text = system::narrow(wide);
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    return text;
}

} // namespace scorvane::platform
