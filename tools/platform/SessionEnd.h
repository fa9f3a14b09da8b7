#pragma once

#include <memory>

namespace scorvane::platform {

// While it lives, the end of the user's session (log off, shut down, restart) asks the program
// to stop as Ctrl+C does, and holds the session's end until the program says it is done
// (stopDone) or most of the time Windows gives has passed, so that what has ended is written
// first. On Windows a hidden window of the class kSessionEndClass takes WM_QUERYENDSESSION and
// WM_ENDSESSION, which a program that has loaded the window functions gets instead of the
// console's log-off and shut-down events; its WM_CLOSE asks for a stop too. Elsewhere the
// terminal's hang-up and the termination request do this (catchStopRequests).
class SessionEnd {
public:
    SessionEnd();
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    struct Window;
    std::unique_ptr<Window> window_;
};

// The window class of the hidden window, for a test to find the window of a process.
inline constexpr const wchar_t* kSessionEndClass = L"ScorvaneSessionEnd";

} // namespace scorvane::platform
