#pragma once

// Only for the platform's *-win32.cpp files.

#include <windows.h>

#include <functional>
#include <thread>

namespace scorvane::platform {

// A hidden top-level window with its message loop on a thread of its own (a message-only
// window is not told that the session ends, nor can it own a tray icon). The window's
// procedure hands what it does not take to windowThreadDefault, which ends the loop when the
// owner goes.
class WindowThread {
public:
    // made runs on the thread once the window is there, before its first message; ended after
    // its last. A window that cannot be made leaves handle() null and runs neither.
    WindowThread(const wchar_t* className, WNDPROC onMessage, std::function<void(HWND)> made,
                 std::function<void()> ended = {});
    // Closes the window and waits for its thread.
    ~WindowThread();
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    HWND handle() const { return handle_; }

private:
    std::thread thread_;
    HWND handle_ = nullptr;
};

LRESULT windowThreadDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace scorvane::platform
