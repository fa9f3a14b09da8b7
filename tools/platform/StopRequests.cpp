#include "StopRequests.h"

#include <algorithm>
#include <atomic>
#include <thread>

#if defined(_WIN32)
# include <windows.h>
#else
# include <csignal>
#endif

namespace scorvane::platform {
namespace {

std::atomic<bool> stopFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
std::atomic<bool> doneFlag{false};

#if defined(_WIN32)

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        stopFlag = true;
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this returns, and Windows ends it anyway after 5 s: give the
        // program most of that to finish its writes.
        stopFlag = true;
        for (int i = 0; i < 90 && !doneFlag; ++i) {
            Sleep(50);
        }
        return TRUE;
    default:
        return FALSE;
    }
}
#else
extern "C" void onStopSignal(int) {
    stopFlag = true;
}
#endif

} // namespace

void catchStopRequests() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal: what has ended is still written.
    sigaction(SIGHUP, &action, nullptr);
#endif
}

void ignoreClosedOutput() {
#if !defined(_WIN32) // Windows fails the write and sends no signal
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

bool stopRequested() {
    return stopFlag;
}

void sleepUnlessStopped(std::chrono::milliseconds time) {
    // In steps, so a stop is seen within a fifth of a second.
    constexpr auto kStep = std::chrono::milliseconds(200);
    while (time.count() > 0 && !stopFlag) {
        const auto step = std::min(time, kStep);
        std::this_thread::sleep_for(step);
        time -= step;
    }
}

void stopDone() {
    doneFlag = true;
}

void requestStop() {
    stopFlag = true;
}

bool waitUntilStopDone(std::chrono::milliseconds limit) {
    constexpr auto kStep = std::chrono::milliseconds(50);
    while (!doneFlag && limit.count() > 0) {
        std::this_thread::sleep_for(kStep);
        limit -= kStep;
    }
    return doneFlag;
}

} // namespace scorvane::platform
