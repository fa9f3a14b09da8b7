/*
 * Starts child programs for the tests with the null device as standard input, and with output
 * going to files or to pipes that refuse or block writes. startProcess and startProcessWithPipes
 * return at once: on Windows with a process handle the caller must close, elsewhere with a pid the
 * caller must collect. A program that cannot be started shows as 0 and a failure text on Windows,
 * but elsewhere as a child that exits with 126 or 127. runProcess builds on startProcess, waits up
 * to a limit and then reads the captured files back.
 */
#include "Process.h"

#include "Files.h"
#include "TempDir.h"
#include "platform/Utf8.h"
#include "system/Unicode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#if defined(_WIN32)
# include <windows.h>

# include <cwchar>
#else
# include <cerrno>
# include <csignal>
# include <fcntl.h>
# include <sys/wait.h>
# include <unistd.h>
#endif

namespace scorvane::test {

#if defined(_WIN32)

namespace {

// Narrow texts in the tests are UTF-8, as std::filesystem gives paths here.
using system::widen;

using platform::commandLineArgument;

std::wstring nameOf(const std::wstring& entry) {
    // Entries such as "=C:=C:\dir" keep the drive's current folder: their name starts with '='.
    return entry.substr(0, entry.find(L'=', 1));
}

// This process's environment with each extra entry in place of one of the same name.
std::wstring environmentBlock(const std::vector<std::string>& extraEnvironment) {
    std::vector<std::wstring> extra;
    for (const auto& entry : extraEnvironment) {
        extra.push_back(widen(entry));
    }
    std::wstring block;
    wchar_t* current = GetEnvironmentStringsW();
    // The system's block is a run of null-terminated entries ended by an empty one, so each step
    // jumps over the text and its terminator.
    for (const wchar_t* entry = current; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring name = nameOf(entry);
        bool replaced = false;
        for (const auto& added : extra) {
            // Windows treats variable names as equal whatever their case, so "Path" has to give
            // way to an added "PATH".
            replaced = replaced || _wcsicmp(nameOf(added).c_str(), name.c_str()) == 0;
        }
        if (!replaced) {
            block.append(entry).push_back(L'\0');
        }
    }
    FreeEnvironmentStringsW(current);
    for (const auto& added : extra) {
        block.append(added).push_back(L'\0');
    }
    // The second null in a row ends the block; without it CreateProcessW would read on past the
    // end.
    block.push_back(L'\0');
    return block;
}

// Closes a Windows handle when the scope ends, also on a throw. It cannot be copied, since two
// owners would close the same handle twice.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return handle_; }
    // Both values mean no handle: CreateFileW fails with INVALID_HANDLE_VALUE, while other calls
    // fail with null.
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Time for a process to go once it has been terminated.
constexpr DWORD kEndingLimit = 10000;

// A file handle the child inherits as one of its standard streams.
HANDLE openForChild(const std::wstring& path, DWORD access, DWORD creation) {
    // TRUE marks the handle as inheritable; without it the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // The sharing flags let the test open the file for reading while the child still writes to it.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                       creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::intptr_t startProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& outPath,
                           const std::filesystem::path& errPath, std::string& failure,
                           const std::string& workingDir,
                           const std::vector<std::string>& extraEnvironment) {
    // These are the parent's own handles and close on return; the child keeps writing through the
    // ones it inherited.
    const OwnedHandle out(openForChild(outPath.wstring(), GENERIC_WRITE, CREATE_ALWAYS));
    const OwnedHandle err(openForChild(errPath.wstring(), GENERIC_WRITE, CREATE_ALWAYS));
    const OwnedHandle in(openForChild(L"NUL", GENERIC_READ, OPEN_EXISTING));
    if (!out.valid() || !err.valid() || !in.valid()) {
        throw std::runtime_error("cannot open the child's standard streams");
    }

    std::wstring commandLine;
    for (const auto& argument : argv) {
        commandLine += (commandLine.empty() ? L"" : L" ") + commandLineArgument(widen(argument));
    }
    std::wstring environment = environmentBlock(extraEnvironment);
    const std::wstring folder = widen(workingDir);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    const auto create = [&] {
        // With no application name given, Windows takes the program from the start of the command
        // line. CreateProcessW may write into that buffer, so it must not be const, and the
        // Unicode flag is needed because the environment block holds wide characters.
        return CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                              CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                              folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    };
    // Wine on a busy machine now and then refuses a start with an internal error that the next
    // try does not meet; any other refusal is the program's own and is reported at once.
    bool created = create();
    // The first try and three more make at most four starts. GetLastError is read directly after
    // the failed call, before anything else can change it.
    for (int retry = 0; !created && GetLastError() == ERROR_INTERNAL_ERROR && retry < 3; ++retry) {
        created = create();
    }
    if (!created) {
        failure = "cannot start " + argv.at(0) + ": error " + std::to_string(GetLastError()) + "\n";
        return 0;
    }
    // Only the process handle goes to the caller; the thread handle would leak if it stayed open.
    CloseHandle(process.hThread);
    return reinterpret_cast<std::intptr_t>(process.hProcess);
}

std::intptr_t startProcessWithPipes(const std::vector<std::string>& argv, bool full,
                                    std::vector<std::intptr_t>& readEnds, std::string& failure) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reading[2] = {};
    HANDLE writing[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (!CreatePipe(&reading[i], &writing[i], &inheritable, 4096)) {
            throw std::runtime_error("cannot make a pipe");
        }
        // The child must not inherit a reading end, or it would itself be a reader and its writes
        // would not fail once ours is closed.
        SetHandleInformation(reading[i], HANDLE_FLAG_INHERIT, 0);
        // While filling, the pipe must not wait, or the write that no longer fits would hang the
        // test itself. PIPE_WAIT is set again afterwards so that the child's writes do block.
        DWORD mode = PIPE_NOWAIT;
        if (full && SetNamedPipeHandleState(writing[i], &mode, nullptr, nullptr)) {
            const std::string chunk(4096, '.');
            // Starts at 1 only to enter the loop, which ends when nothing more fits, a write
            // fails, or 1024 chunks (4 MiB) are in.
            DWORD written = 1;
            for (int n = 0; n < 1024 && written > 0; ++n) {
                if (!WriteFile(writing[i], chunk.data(), static_cast<DWORD>(chunk.size()), &written,
                               nullptr)) {
                    break;
                }
            }
            mode = PIPE_WAIT;
            SetNamedPipeHandleState(writing[i], &mode, nullptr, nullptr);
        }
        if (!full) {
            // With the only reading end gone, what the child writes fails instead of waiting.
            CloseHandle(reading[i]);
        }
    }
    const OwnedHandle in(openForChild(L"NUL", GENERIC_READ, OPEN_EXISTING));
    std::wstring commandLine;
    for (const auto& argument : argv) {
        commandLine += (commandLine.empty() ? L"" : L" ") + commandLineArgument(widen(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = writing[0];
    startup.hStdError = writing[1];
    PROCESS_INFORMATION process{};
    const bool created = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    CloseHandle(writing[0]);
    CloseHandle(writing[1]);
    // The reading ends are handed over even when the start failed, and stay open until closePipes.
    // Closing them earlier would turn blocked writes into failing ones.
    if (full) {
        readEnds.push_back(reinterpret_cast<std::intptr_t>(reading[0]));
        readEnds.push_back(reinterpret_cast<std::intptr_t>(reading[1]));
    }
    if (!created) {
        failure = "cannot start " + argv.at(0) + ": error " + std::to_string(GetLastError()) + "\n";
        return 0;
    }
    CloseHandle(process.hThread);
    return reinterpret_cast<std::intptr_t>(process.hProcess);
}

void closePipes(std::vector<std::intptr_t>& readEnds) {
    for (const std::intptr_t end : readEnds) {
        CloseHandle(reinterpret_cast<HANDLE>(end));
    }
    // Clearing the list makes a second call harmless, where stale values could close handles
    // opened since.
    readEnds.clear();
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                         const std::vector<std::string>& extraEnvironment,
                         std::chrono::milliseconds limit) {
    TempDir capture;
    const auto outPath = capture.path() / L"stdout";
    const auto errPath = capture.path() / L"stderr";
    ProcessResult result;
    std::string failure;
    const auto started =
        startProcess(argv, outPath, errPath, failure, workingDir, extraEnvironment);
    if (started == 0) {
        // As a shell reports a program it cannot start.
        result.exitCode = 127;
        result.err = failure;
        return result;
    }
    // Takes over the handle from startProcess, so it is closed on the throwing path as well.
    const OwnedHandle child(reinterpret_cast<HANDLE>(started));
    DWORD exitCode = 0;
    const DWORD waited = WaitForSingleObject(child.get(), static_cast<DWORD>(limit.count()));
    // A timeout is recorded as a test failure but does not throw, so the caller still gets the
    // output so far, with exit code -1. The second wait lets the process go before its files are
    // read.
    if (waited == WAIT_TIMEOUT) {
        TerminateProcess(child.get(), 1);
        WaitForSingleObject(child.get(), kEndingLimit);
        ADD_FAILURE() << argv.at(0) << " still ran after " << limit.count() << " ms and was ended";
        result.exitCode = -1;
    } else if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(child.get(), &exitCode)) {
        throw std::runtime_error("waiting for " + argv.at(0) + " failed");
    } else {
        result.exitCode = static_cast<int>(exitCode);
    }
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

#else

std::intptr_t startProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& outPath,
                           const std::filesystem::path& errPath, std::string&,
                           const std::string& workingDir,
                           const std::vector<std::string>& extraEnvironment) {
    // From here two processes run this code. The child can report trouble only through its exit
    // status: 126 when its streams or folder cannot be set up, 127 when the program cannot be run.
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            dup2(in, 0) < 0) {
            // _exit rather than exit: the child is a copy of the test process and must not run its
            // exit handlers or flush its buffered output a second time.
            _exit(126);
        }
        // The program holds only what a player's start would give it: none of the test's own
        // descriptors, such as a fake game's listening socket that would outlive the game.
        closefrom(3);
        // The output files are already open, so relative paths to them count from the test's
        // folder. A relative program path containing a slash counts from the new one.
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) {
            _exit(126);
        }
        for (const auto& entry : extraEnvironment) {
            // Splits at the first '=' only: "A=b=c" sets A to "b=c".
            const auto eq = entry.find('=');
            setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> args;
        for (const auto& arg : argv) {
            // execvp wants non-const pointers but does not change the texts. They point into argv,
            // which lives until the program replaces this process.
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

std::intptr_t startProcessWithPipes(const std::vector<std::string>& argv, bool full,
                                    std::vector<std::intptr_t>& readEnds, std::string&) {
    int pipes[2][2];
    for (auto& ends : pipes) {
        // Close-on-exec keeps these ends out of other programs the test starts. The copies dup2
        // makes on 1 and 2 lose the flag, so the child's own streams survive execvp.
        if (pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
# if defined(F_SETPIPE_SZ)
        fcntl(ends[1], F_SETPIPE_SZ, 4096); // quicker to fill
# endif
        if (full) {
            // Non-blocking only while filling, so the write to a full pipe returns an error and
            // ends the loop instead of hanging the test.
            fcntl(ends[1], F_SETFL, O_NONBLOCK);
            const std::string chunk(4096, '.');
            while (write(ends[1], chunk.data(), chunk.size()) > 0) {
            }
            // The flag belongs to the open pipe end, which the child will share, so it must be
            // cleared here or the child's writes would fail at once instead of waiting.
            fcntl(ends[1], F_SETFL, 0);
        } else {
            // Closed before the fork, so neither process holds a reader and the child's writes
            // fail.
            close(ends[0]);
        }
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(pipes[0][1], 1) < 0 || dup2(pipes[1][1], 2) < 0 || dup2(in, 0) < 0) {
            _exit(126);
        }
        // Also closes the child's copies of the reading ends, leaving the parent as the only
        // reader.
        closefrom(3);
        std::vector<char*> args;
        for (const auto& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    for (const auto& ends : pipes) {
        // The parent's copies of the writing ends are not needed once the child has its own.
        close(ends[1]);
        if (full) {
            readEnds.push_back(ends[0]);
        }
    }
    return pid;
}

void closePipes(std::vector<std::intptr_t>& readEnds) {
    for (const std::intptr_t end : readEnds) {
        close(static_cast<int>(end));
    }
    readEnds.clear();
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                         const std::vector<std::string>& extraEnvironment,
                         std::chrono::milliseconds limit) {
    // Output goes to files rather than pipes, so a chatty child never blocks on a full pipe.
    TempDir capture;
    const auto outPath = capture.path() / "stdout";
    const auto errPath = capture.path() / "stderr";
    std::string failure;
    const auto pid = static_cast<pid_t>(
        startProcess(argv, outPath, errPath, failure, workingDir, extraEnvironment));

    ProcessResult result;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs, which leaves room to check the time between
        // polls about 5 ms apart.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A child ended by a signal reports 128 plus its number, so SIGKILL, number 9, gives
            // 137.
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // An interrupted call is no failure; it falls through to the time check and is tried
        // again.
        if (done < 0 && errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            // Blocks until the killed child is collected, so it can no longer write when the files
            // are read below. result.exitCode keeps its initial value on this path.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << argv.at(0) << " still ran after " << limit.count()
                          << " ms and was killed";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

#endif

} // namespace scorvane::test
