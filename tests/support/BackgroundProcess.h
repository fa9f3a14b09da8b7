#pragma once

#include "TempDir.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace scorvane::test {

// Where a background program's standard output and error go.
enum class Output {
    files,       // files the test reads as they grow
    fullPipes,   // pipes nobody reads, full from the start: every write waits
    closedPipes, // pipes whose reader has gone: every write fails
};

// The exit status of a program that stopped on interrupt(), terminate() or hangUp(): a clean
// exit, except on Windows, which has no signal to send, so the process is ended there.
#if defined(_WIN32)
inline constexpr int kInterrupted = 130;
#else
inline constexpr int kInterrupted = 0;
#endif

// A program left running while the test goes on, its standard output and error caught in
// files the test can read as they grow. A process still running at the end is killed.
class BackgroundProcess {
public:
    explicit BackgroundProcess(const std::vector<std::string>& argv, Output output = Output::files);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    std::string out() const;
    std::string err() const;

    // Polls until done() holds or the time is up; whether it held.
    static bool waitFor(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(20));

    // Asks the program to stop as Ctrl+C does; on Windows the process is ended.
    void interrupt();
    // Asks the program to stop as a termination request (SIGTERM) does; on Windows the process
    // is ended.
    void terminate();
    // Tells the program its terminal has closed (SIGHUP); on Windows the process is ended.
    void hangUp();
    // Ends the user's session for the program as logging off does: on Windows WM_QUERYENDSESSION
    // then WM_ENDSESSION to its hidden window (waiting for the window to be there), returning
    // once the program's handling of WM_ENDSESSION has returned; elsewhere a hang-up. False when
    // the program has no such window within the limit or did not take the message.
    bool endSession(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Closes the program's console window as Windows tells a program so: CTRL_CLOSE_EVENT, on a
    // thread started in the program at kernelbase's CtrlRoutine as the console starts it,
    // returning once the program's handlers have returned; elsewhere a hang-up. False when the
    // event could not be given or its handling did not return within the limit.
    bool closeConsole(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Sends a message to the program's top-level window of the class given (on Windows; waiting
    // for the window to be there) and returns once the window has handled it; false when there
    // is no such window within the limit, or it did not answer, or elsewhere than on Windows.
    bool sendToWindow(const wchar_t* className, unsigned message, std::uintptr_t wParam,
                      std::intptr_t lParam,
                      std::chrono::milliseconds limit = std::chrono::seconds(20));
    // The exit status, or -1 when the program is still running after the time given.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    TempDir folder_;
    std::intptr_t id_ = 0;             // process id, or on Windows process handle
    std::vector<std::intptr_t> pipes_; // reading ends held and never read
    int status_ = -1;
};

} // namespace scorvane::test
