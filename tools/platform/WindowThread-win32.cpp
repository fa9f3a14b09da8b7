/*
 * Keeps a window on one thread from creation to destruction, as Windows delivers its messages only
 * to the thread that made it. The constructor waits until that thread has tried to make the window
 * and run made. The destructor posts a message that leads through DestroyWindow and WM_DESTROY to
 * the end of the loop, then joins.
 */
#include "WindowThread-win32.h"

#include <future>
#include <utility>

namespace scorvane::platform {
namespace {

// Posted because DestroyWindow works only on the window's own thread; a window procedure must use
// other numbers and pass this one on.
constexpr UINT kCloseWindow = WM_APP + 100;

} // namespace

LRESULT windowThreadDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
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

WindowThread::WindowThread(const wchar_t* className, WNDPROC onMessage,
                           std::function<void(HWND)> made, std::function<void()> ended) {
    std::promise<HWND> ready;
    auto handle = ready.get_future();
    thread_ = std::thread(
        [&ready, className, onMessage, made = std::move(made), ended = std::move(ended)] {
            const HINSTANCE instance = GetModuleHandleW(nullptr);
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = onMessage;
            windowClass.hInstance = instance;
            windowClass.lpszClassName = className;
            RegisterClassW(&windowClass);
            const HWND window = CreateWindowExW(0, className, L"Scorvane", WS_OVERLAPPED, 0, 0, 0,
                                                0, nullptr, nullptr, instance, nullptr);
            if (window != nullptr && made) {
                made(window);
            }
            // Set after made, so what made stores is ready when the constructor returns.
            ready.set_value(window);
            if (window == nullptr) {
                return;
            }
            MSG message;
            // 0 means WM_QUIT and -1 an error; both end the loop.
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            if (ended) {
                ended();
            }
        });
    handle_ = handle.get();
}

WindowThread::~WindowThread() {
    // The destructor must not run on the window's thread, which cannot join itself.
    if (handle_ != nullptr) {
        PostMessageW(handle_, kCloseWindow, 0, 0);
    }
    thread_.join();
}

} // namespace scorvane::platform
