/*
 * Puts a coloured icon in the notification area and turns clicks on it into commands. The
 * constructor stores the callbacks first and then starts the window thread, which runs made() to
 * add the icon, onMessage for clicks and menu choices, and ended() to remove the icon. Other
 * threads change the icon through show() and notify(), which share its data with the window thread
 * under one mutex. Callbacks run without that mutex held, so a command may itself call show() or
 * notify().
 */
#include "Tray.h"

#include "Utf8.h"
#include "WindowThread-win32.h"
#include "system/Unicode.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace scorvane::platform {
namespace {

// Must differ from the close message, WM_APP + 100, that windowThreadDefault handles on the same
// window.
constexpr UINT kIconMessage = WM_APP + 1;
constexpr UINT kIconId = 1;

// An icon of one colour, 16 by 16, drawn here: the state is its colour alone.
HICON filledIcon(std::uint32_t rgb) {
    constexpr int kSize = 16;
    std::array<std::uint32_t, kSize * kSize> pixels;
    // The top byte is alpha, set to opaque: amber 0xD4A017 becomes 0xFFD4A017.
    pixels.fill(0xFF000000u | rgb);
    std::array<std::uint8_t, kSize * kSize / 8> mask{}; // all shown
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = CreateBitmap(kSize, kSize, 1, 32, pixels.data());
    info.hbmMask = CreateBitmap(kSize, kSize, 1, 1, mask.data());
    const HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are freed here; the icon itself is the
    // caller's to destroy.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

std::uint32_t colourOf(TrayState state) {
    switch (state) {
    case TrayState::recording:
        return 0x2EA043; // green
    case TrayState::waiting:
        return 0xD4A017; // amber
    case TrayState::problem:
        return 0xD03030; // red
    }
    return 0x808080;
}

// N comes from the field itself, so a text is cut to fit and still ends in a null: the 64
// characters of szInfoTitle hold 63 of text.
template <std::size_t N> void copyInto(wchar_t (&field)[N], const std::string& text) {
    const std::wstring wide = system::widen(text);
    const std::size_t length = std::min(wide.size(), N - 1);
    std::copy_n(wide.begin(), length, field);
    field[length] = L'\0';
}

} // namespace

struct Tray::Window {
    std::function<void(TrayCommand)> onCommand;
    std::function<bool()> startsWithWindows;
    std::function<bool()> streamOff;
    std::unique_ptr<WindowThread> thread;
    // Written by made() before the constructor returns and left alone afterwards, so handle and
    // shown are read without the mutex.
    HWND handle = nullptr;
    bool shown = false;
    std::mutex mutex; // the icon's data, changed from other threads
    NOTIFYICONDATAW icon{};
    // Indexed by TrayState, so made() must fill it in the enumerators' order.
    std::array<HICON, 3> icons{};

    void showMenu() {
        const HMENU menu = CreatePopupMenu();
        const auto add = [&](TrayCommand command, const wchar_t* text, UINT flags = 0) {
            AppendMenuW(menu, MF_STRING | flags, Tray::menuId(command), text);
        };
        // streamOff may be empty; startsWithWindows may not, as it is called below without a
        // check.
        if (streamOff && streamOff()) {
            add(TrayCommand::switchStreamOn, L"Switch the game's stream on");
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        }
        add(TrayCommand::openSeason, L"Open my season");
        add(TrayCommand::copyOverlayAddress, L"Copy the overlay address");
        add(TrayCommand::openMatchFolder, L"Open the match folder");
        add(TrayCommand::showLog, L"Show the log");
        add(TrayCommand::startWithWindows, L"Start with Windows",
            startsWithWindows() ? MF_CHECKED : MF_UNCHECKED);
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        add(TrayCommand::quit, L"Quit");
        SetMenuDefaultItem(menu, Tray::menuId(TrayCommand::openSeason), FALSE);
        POINT at{};
        GetCursorPos(&at);
        // Without it the menu stays open when the player clicks elsewhere.
        SetForegroundWindow(handle);
        // Returns once the menu has closed; the chosen item reaches onMessage as WM_COMMAND with
        // its menuId, for instance 101 for openSeason.
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, handle, nullptr);
        DestroyMenu(menu);
    }

    static LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // Null until made() has stored the pointer, as messages already arrive while
        // CreateWindowExW runs.
        auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
        case WM_COMMAND: {
            const auto id = LOWORD(wParam);
            // Compares the number with each command's id rather than casting it, so an unknown id
            // calls nothing. quit must stay the last enumerator, or those after it are never
            // matched.
            for (int each = 0; self != nullptr && each <= static_cast<int>(TrayCommand::quit);
                 ++each) {
                if (const auto command = static_cast<TrayCommand>(each);
                    id == Tray::menuId(command)) {
                    self->onCommand(command);
                    break;
                }
            }
            return 0;
        }
        case kIconMessage:
            // Under NOTIFYICON_VERSION_4 the low word of lParam holds the event and the high word
            // the icon's id.
            if (self != nullptr && LOWORD(lParam) == WM_LBUTTONDBLCLK) {
                self->onCommand(TrayCommand::openSeason);
            } else if (self != nullptr &&
                       (LOWORD(lParam) == WM_RBUTTONUP || LOWORD(lParam) == WM_CONTEXTMENU)) {
                self->showMenu();
            }
            return 0;
        default:
            return windowThreadDefault(window, message, wParam, lParam);
        }
    }

    void made(HWND window) {
        handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        icons = {filledIcon(colourOf(TrayState::recording)),
                 filledIcon(colourOf(TrayState::waiting)),
                 filledIcon(colourOf(TrayState::problem))};
        const std::lock_guard lock(mutex);
        icon.cbSize = sizeof(icon);
        icon.hWnd = window;
        icon.uID = kIconId;
        // NIF_SHOWTIP is needed because version 4 otherwise hides the standard tooltip.
        icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
        icon.uCallbackMessage = kIconMessage;
        icon.hIcon = icons[static_cast<std::size_t>(TrayState::waiting)];
        copyInto(icon.szTip, "Scorvane: waiting for the game");
        shown = Shell_NotifyIconW(NIM_ADD, &icon) != FALSE;
        icon.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &icon);
    }

    void ended() {
        const std::lock_guard lock(mutex);
        Shell_NotifyIconW(NIM_DELETE, &icon);
        for (const HICON each : icons) {
            DestroyIcon(each);
        }
    }
};

Tray::Tray(std::function<void(TrayCommand)> onCommand, std::function<bool()> startsWithWindows,
           std::function<bool()> streamOff)
    : window_(std::make_unique<Window>()) {
    window_->onCommand = std::move(onCommand);
    window_->startsWithWindows = std::move(startsWithWindows);
    window_->streamOff = std::move(streamOff);
    Window& window = *window_;
    window.thread = std::make_unique<WindowThread>(
        kTrayClass, Window::onMessage, [&window](HWND made) { window.made(made); },
        [&window] { window.ended(); });
}

// The window goes (and with it the icon) before what its commands use.
Tray::~Tray() {
    // reset() joins the thread while icon and mutex, which ended() uses, still exist; left to
    // Window's own destructor they would go first, being declared after thread.
    window_->thread.reset();
}

bool Tray::shown() const {
    return window_->shown;
}

void Tray::show(TrayState state, const std::string& tooltip) {
    const std::lock_guard lock(window_->mutex);
    auto& icon = window_->icon;
    // Only the flagged fields are taken, and setting uFlags afresh keeps the text of an earlier
    // notify() from being shown again.
    icon.uFlags = NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    icon.hIcon = window_->icons[static_cast<std::size_t>(state)];
    copyInto(icon.szTip, tooltip);
    Shell_NotifyIconW(NIM_MODIFY, &icon);
}

void Tray::notify(const std::string& title, const std::string& text) {
    const std::lock_guard lock(window_->mutex);
    auto& icon = window_->icon;
    icon.uFlags = NIF_INFO;
    icon.dwInfoFlags = NIIF_WARNING;
    copyInto(icon.szInfoTitle, title);
    copyInto(icon.szInfo, text);
    Shell_NotifyIconW(NIM_MODIFY, &icon);
}

void* Tray::window() const {
    return window_->handle;
}

} // namespace scorvane::platform
