/*
 * Runs one child program for the length of a test and lets the test watch, stop and collect it.
 * The constructor starts the child through startProcess or startProcessWithPipes and keeps the
 * result in id_, which the stopping and waiting methods act on. status_ stays at -1 until wait()
 * has seen the child exit, and the destructor relies on that to decide whether there is still
 * something to kill. Windows and the other platforms have separate versions of everything that
 * touches the process itself; the polling in waitFor() is shared.
 */
#include "BackgroundProcess.h"

#include "Files.h"
#include "Process.h"

#include <stdexcept>
#include <thread>

#if defined(_WIN32)
# include <windows.h>

# include "platform/SessionEnd.h"

# include <string_view>
#else
# include <csignal>
# include <sys/wait.h>
#endif

namespace scorvane::test {

// A refused start comes back as id 0 with the reason in failure and is thrown here, so an object
// that was constructed has a non-zero id_.
BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, Output output) {
    // On this path nothing creates the stdout and stderr files, so out() and err() are meant for
    // Output::files only: readFile throws on a file it cannot open.
    if (output != Output::files) {
        std::string failure;
        id_ = startProcessWithPipes(argv, output == Output::fullPipes, pipes_, failure);
        if (id_ == 0) {
            throw std::runtime_error(failure);
        }
        return;
    }
    const auto outPath = folder_.path() / "stdout";
    const auto errPath = folder_.path() / "stderr";
    // There from the start, so the test can read them before the child has run at all.
    writeFile(outPath, "");
    writeFile(errPath, "");
    std::string failure;
    id_ = startProcess(argv, outPath, errPath, failure);
    if (id_ == 0) {
        throw std::runtime_error(failure);
    }
}

bool BackgroundProcess::waitFor(const std::function<bool()>& done,
                                std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // done() is tested before the clock, so it runs at least once even with a limit of zero. With
    // a limit of 50 ms and a quick done(), the tests fall at about 0, 20, 40 and 60 ms, and the
    // last one gives up.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string BackgroundProcess::out() const {
    return readFile(folder_.path() / "stdout");
}

std::string BackgroundProcess::err() const {
    return readFile(folder_.path() / "stderr");
}

#if defined(_WIN32)

BackgroundProcess::~BackgroundProcess() {
    const auto handle = reinterpret_cast<HANDLE>(id_);
    // A negative status_ means that wait() has not stored an exit status, so the process may still
    // be running.
    if (status_ < 0) {
        TerminateProcess(handle, 1);
        // Terminated processes go at once; the limit only keeps a fault from hanging the run.
        WaitForSingleObject(handle, 10000);
    }
    // The handle has to outlive the wait above, and it also keeps the process object valid for
    // GetProcessId and GetExitCodeProcess during the life of this object.
    CloseHandle(handle);
    closePipes(pipes_);
}

void BackgroundProcess::interrupt() {
    // A console control event reaches only processes on the same console: end it instead.
    TerminateProcess(reinterpret_cast<HANDLE>(id_), 130);
}

void BackgroundProcess::terminate() {
    interrupt();
}

void BackgroundProcess::hangUp() {
    interrupt();
}

namespace {

// Carries the question into an EnumWindows pass and the answer out of it: found stays null unless
// findWindow meets a match.
struct WindowSearch {
    DWORD process;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK findWindow(HWND window, LPARAM searchAddress) {
    auto& search = *reinterpret_cast<WindowSearch*>(searchAddress);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Room for 63 characters and the terminator. GetClassNameW cuts longer names short, so a
    // longer class name would not compare equal.
    wchar_t className[64] = {};
    if (process == search.process && GetClassNameW(window, className, 64) > 0 &&
        std::wstring_view(className) == search.className) {
        search.found = window;
        // FALSE stops the enumeration, so the first match is kept.
        return FALSE;
    }
    return TRUE;
}

} // namespace

// The limit applies to finding the window and then again to its answer, so one call can take about
// twice the limit.
bool BackgroundProcess::sendToWindow(const wchar_t* className, unsigned message,
                                     std::uintptr_t wParam, std::intptr_t lParam,
                                     std::chrono::milliseconds limit) {
    WindowSearch search{GetProcessId(reinterpret_cast<HANDLE>(id_)), className, nullptr};
    // The window may not exist yet when the child has only just started, so the enumeration is
    // repeated until it turns up.
    if (!waitFor(
            [&] {
                EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
                return search.found != nullptr;
            },
            limit)) {
        return false;
    }
    DWORD_PTR answer = 0;
    // Zero means that the send failed or timed out. The answer itself counts only for
    // WM_QUERYENDSESSION, where FALSE is the program's refusal to let the session end.
    return SendMessageTimeoutW(search.found, message, wParam, lParam, SMTO_NORMAL,
                               static_cast<UINT>(limit.count()), &answer) != 0 &&
           (message != WM_QUERYENDSESSION || answer != FALSE);
}

bool BackgroundProcess::endSession(std::chrono::milliseconds limit) {
    // The && keeps the order Windows uses: WM_ENDSESSION goes out only after the query was
    // accepted, and its TRUE says that the session really is ending.
    return sendToWindow(platform::kSessionEndClass, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                        limit) &&
           sendToWindow(platform::kSessionEndClass, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, limit);
}

bool BackgroundProcess::closeConsole(std::chrono::milliseconds limit) {
    // kernelbase is where it is in every process of the session, as the console relies on.
    const FARPROC routine = GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine");
    if (routine == nullptr) {
        return false;
    }
    // The event number travels as the thread's parameter value itself, not as a pointer to it, so
    // no memory has to be written in the child.
    const HANDLE thread = CreateRemoteThread(
        reinterpret_cast<HANDLE>(id_), nullptr, 0,
        reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(routine)),
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(CTRL_CLOSE_EVENT)), 0, nullptr);
    if (thread == nullptr) {
        return false;
    }
    const bool returned =
        WaitForSingleObject(thread, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
    // This gives up only our handle; a handler that outran the limit goes on running in the child.
    CloseHandle(thread);
    return returned;
}

int BackgroundProcess::wait(std::chrono::milliseconds limit) {
    const auto handle = reinterpret_cast<HANDLE>(id_);
    DWORD exitCode = 0;
    // Once a status of zero or more is stored, later calls return it without waiting again.
    if (status_ < 0 &&
        WaitForSingleObject(handle, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(handle, &exitCode)) {
        status_ = static_cast<int>(exitCode);
    }
    return status_;
}

#else

BackgroundProcess::~BackgroundProcess() {
    // After wait() has collected the child, its pid may belong to another process, so it must not
    // be signalled any more. Otherwise the blocking waitpid collects the killed child, which would
    // stay a zombie without it.
    if (status_ < 0) {
        ::kill(static_cast<pid_t>(id_), SIGKILL);
        ::waitpid(static_cast<pid_t>(id_), nullptr, 0);
    }
    closePipes(pipes_);
}

void BackgroundProcess::interrupt() {
    ::kill(static_cast<pid_t>(id_), SIGINT);
}

void BackgroundProcess::terminate() {
    ::kill(static_cast<pid_t>(id_), SIGTERM);
}

void BackgroundProcess::hangUp() {
    ::kill(static_cast<pid_t>(id_), SIGHUP);
}

// True says only that the hang-up was sent. Nothing here waits for the program to act on it, so
// follow with wait() to see the result.
bool BackgroundProcess::endSession(std::chrono::milliseconds) {
    hangUp();
    return true;
}

bool BackgroundProcess::closeConsole(std::chrono::milliseconds) {
    hangUp();
    return true;
}

bool BackgroundProcess::sendToWindow(const wchar_t*, unsigned, std::uintptr_t, std::intptr_t,
                                     std::chrono::milliseconds) {
    return false;
}

// waitpid gives 0 while the child runs and its pid just once, when it is collected. On later calls
// it fails, and the stored status_ ends the polling at once.
int BackgroundProcess::wait(std::chrono::milliseconds limit) {
    waitFor(
        [&] {
            int status = 0;
            if (::waitpid(static_cast<pid_t>(id_), &status, WNOHANG) == id_) {
                // A death by signal is reported as a shell does: SIGTERM, number 15, gives 143.
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return status_ >= 0;
        },
        limit);
    return status_;
}

#endif

} // namespace scorvane::test
