/*
 * Hands a page or an address to the system's own opener and reports the outcome as a BrowserStart.
 * Both public functions pass their target to one helper per platform: shellOpen() asks the Windows
 * shell, xdgOpen() spawns a child process and watches it for a few seconds. The error text is
 * written only where failed is returned; started and noProgram leave the caller's string as it
 * was.
 */
#include "Browser.h"

#include "Utf8.h"
#include "system/Unicode.h"

#include <string>
#include <system_error>

#if defined(_WIN32)
# include <windows.h>

# include <shellapi.h>
#else
# include <cerrno>
# include <chrono>
# include <thread>

# include <fcntl.h>
# include <spawn.h>
# include <sys/wait.h>
# include <unistd.h>

extern char** environ;
#endif

namespace scorvane::platform {

#if defined(_WIN32)

namespace {

BrowserStart shellOpen(const wchar_t* target, std::string& error) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW's HINSTANCE is really a number: above 32 means success, anything lower is an
    // error code. A 2 (file not found), for example, ends as failed with "(error 2)".
    if (result > 32) {
        return BrowserStart::started;
    }
    if (result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE) {
        return BrowserStart::noProgram;
    }
    error = "the shell cannot open it (error " + std::to_string(result) + ")";
    return BrowserStart::failed;
}

} // namespace

BrowserStart openInBrowser(const std::filesystem::path& page, std::string& error) {
    std::error_code ignored;
    return shellOpen(std::filesystem::absolute(page, ignored).c_str(), error);
}

BrowserStart openAddressInBrowser(const std::string& address, std::string& error) {
    return shellOpen(system::widen(address).c_str(), error);
}

#else

namespace {

// The target is taken by value because the argument array needs pointers to writable characters.
BrowserStart xdgOpen(std::string target, std::string& error) {
    char program[] = "xdg-open";
    char* arguments[] = {program, target.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser's own chatter stays out of the report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawnp looks the program up in PATH and returns its error number instead of setting
    // errno, so the message below is made from the return value.
    const int started = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        error = "xdg-open cannot be started: " + std::generic_category().message(started);
        return BrowserStart::failed;
    }
    // xdg-open may stay as long as the browser it started: a moment's wait tells a failure
    // from a browser that is running.
    for (int waited = 0; waited < 50; ++waited) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                return BrowserStart::started;
            }
            // xdg-open's status when it finds no program for the file.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
                return BrowserStart::noProgram;
            }
            // A child ended by a signal has no exit status to tell, so the text then stops at
            // "xdg-open failed".
            error = "xdg-open failed" + (WIFEXITED(status)
                                             ? " with status " + std::to_string(WEXITSTATUS(status))
                                             : std::string());
            return BrowserStart::failed;
        }
        // When the child cannot be waited for, its outcome cannot be learned, and the spawn that
        // worked counts as started. An interrupted call, or 0 for a child still running, goes on
        // to the next round.
        if (done < 0 && errno != EINTR) {
            return BrowserStart::started;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Fifty rounds of 100 ms have passed, about five seconds, without the child ending.
    return BrowserStart::started;
}

} // namespace

BrowserStart openInBrowser(const std::filesystem::path& page, std::string& error) {
    return xdgOpen(page.string(), error);
}

BrowserStart openAddressInBrowser(const std::string& address, std::string& error) {
    return xdgOpen(address, error);
}

#endif

} // namespace scorvane::platform
