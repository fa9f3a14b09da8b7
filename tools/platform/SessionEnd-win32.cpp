#include "SessionEnd.h"

#include "StopRequests.h"
#include "WindowThread-win32.h"

#include <windows.h>

#include <chrono>

namespace scorvane::platform {
namespace {

// Windows ends a program about 5 s after its WM_ENDSESSION returns or once the user forces the
// end: most of that is for the last writes.
constexpr auto kLongestHold = std::chrono::milliseconds(4500);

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
    default:
        return windowThreadDefault(window, message, wParam, lParam);
    }
}

} // namespace

struct SessionEnd::Window {
    WindowThread thread{kSessionEndClass, onMessage, {}};
};

SessionEnd::SessionEnd() : window_(std::make_unique<Window>()) {}

SessionEnd::~SessionEnd() = default;

} // namespace scorvane::platform
