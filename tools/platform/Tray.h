#pragma once

#include <functional>
#include <memory>
#include <string>

namespace scorvane::platform {

// What the tray icon's colour says.
enum class TrayState { recording, waiting, problem };

// The commands of the tray icon's menu, in the menu's order.
enum class TrayCommand {
    switchStreamOn, // shown only while the game's stream is off
    openSeason,     // also a double-click on the icon
    copyOverlayAddress,
    openMatchFolder,
    showLog,
    startWithWindows, // shown with a check mark while the program starts with Windows
    quit,
};

// The window class of the tray's window, for a test to find the window of a process.
inline constexpr const wchar_t* kTrayClass = L"ScorvaneTray";

// An icon in Windows' notification area with its menu, run by a window and a thread of its
// own. Commands reach onCommand on that thread; startsWithWindows and streamOff, asked on that
// thread as the menu opens, say whether Start with Windows has its check mark and whether the
// item that switches the stream on is shown. Elsewhere than on Windows there is no icon
// (shown() is false) and nothing reaches onCommand.
class Tray {
public:
    Tray(std::function<void(TrayCommand)> onCommand, std::function<bool()> startsWithWindows,
         std::function<bool()> streamOff = {});
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Whether the icon is in the notification area.
    bool shown() const;
    // The icon's colour and its tooltip (cut to the 127 characters Windows shows).
    void show(TrayState state, const std::string& tooltip);
    // A notification beside the icon, for a problem the player should see once.
    void notify(const std::string& title, const std::string& text);

    // The menu item's id, as WM_COMMAND carries it to the tray's window.
    static unsigned menuId(TrayCommand command) { return 100 + static_cast<unsigned>(command); }
    // The tray's window (an HWND on Windows), to which the menu's commands are sent.
    void* window() const;

private:
    struct Window;
    std::unique_ptr<Window> window_;
};

} // namespace scorvane::platform
