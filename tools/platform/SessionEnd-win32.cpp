#include "SessionEnd.h"

#include "StopRequests.h"

#include <windows.h>

#include <chrono>
#include <future>
#include <thread>

namespace scorvane::platform {
namespace {

// Windows ends a program about 5 s after its WM_ENDSESSION returns or once the user forces the
// end: most of that is for the last writes.
constexpr auto kLongestHold = std::chrono::milliseconds(4500);

constexpr UINT kCloseWindow = WM_APP + 1;

LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            requestStop();
            waitUntilStopDone(kLongestHold);
        }
        return 0;
    case WM_CLOSE:
        requestStop();
        return 0;
    case kCloseWindow:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

struct SessionEnd::Window {
    std::thread thread;
    HWND handle = nullptr;
};

SessionEnd::SessionEnd() : window_(std::make_unique<Window>()) {
    std::promise<HWND> made;
    auto handle = made.get_future();
    // A top-level window, hidden: a message-only window is not told that the session ends.
    window_->thread = std::thread([&made] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = onMessage;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kSessionEndClass;
        RegisterClassW(&windowClass);
        const HWND window = CreateWindowExW(0, kSessionEndClass, L"Scorvane", WS_OVERLAPPED, 0, 0,
                                            0, 0, nullptr, nullptr, instance, nullptr);
        made.set_value(window);
        if (window == nullptr) {
            return;
        }
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    });
    window_->handle = handle.get();
}

SessionEnd::~SessionEnd() {
    if (window_->handle != nullptr) {
        PostMessageW(window_->handle, kCloseWindow, 0, 0);
    }
    window_->thread.join();
}

} // namespace scorvane::platform
