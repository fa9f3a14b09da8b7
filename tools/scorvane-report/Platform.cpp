/*
 * Wraps what differs between Windows and POSIX systems: arguments and paths as UTF-8, console
 * output, reading and writing files, starting a browser, stop requests and file stamps. The read
 * and write loops at the top are shared, and each system passes in its own call for a single step.
 * Failures come back as text or as an enum value with a text, taken from errno or the system's
 * error straight after the failing call. A watch would call catchStopRequests() first, then poll
 * stopRequested() or sleep with sleepUnlessStopped(), and call stopDone() after its last write.
 */
#include "Platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <streambuf>
#include <system_error>
#include <thread>

#if defined(_WIN32)
# ifndef NOMINMAX
#  define NOMINMAX
# endif
# ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
# endif
# include <windows.h>

# include <array>
# include <cstring>
# include <memory>

# include <shellapi.h>

# include <fcntl.h>
# include <io.h>
# include <sys/stat.h>
#else
# include <chrono>
# include <csignal>

# include <fcntl.h>
# include <spawn.h>
# include <sys/ioctl.h>
# include <sys/stat.h>
# include <sys/wait.h>
# include <unistd.h>

// POSIX leaves it to the program to declare this; posix_spawnp below passes it on.
extern char** environ;
#endif

namespace scorvane::report {
namespace {

// For errno values only; Windows error codes need the system category, as in replaceFile().
std::string errorText(int number) {
    return std::generic_category().message(number);
}

// Reads from an open descriptor until its end; the loop covers a file that grows meanwhile.
template <class ReadSome>
FileRead readAll(ReadSome readSome, std::size_t expected, std::string& bytes, std::size_t limit,
                 std::string& error) {
    // Refused before any memory is taken for it.
    if (expected > limit) {
        return FileRead::tooLarge;
    }
    // The spare byte lets a file of the expected size end without growing the buffer: for 100
    // bytes there are 101, so the first read may take 100 and the next still has room to meet the
    // end. It also keeps the buffer from being empty, which doubling could not enlarge.
    bytes.resize(expected + 1);
    std::size_t size = 0;
    for (;;) {
        // The buffer is full, so the file is longer than expected. The limit is tested before
        // doubling, so a file that keeps growing cannot take memory without bound.
        if (size == bytes.size()) {
            if (size > limit) {
                return FileRead::tooLarge;
            }
            bytes.resize(size * 2);
        }
        const auto got = readSome(bytes.data() + size, bytes.size() - size);
        // A signal broke off the call before it read anything, so it is simply made again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // On this path bytes keeps its enlarged size and partial content; it is fit for use only
        // after FileRead::read.
        if (got < 0) {
            error = errorText(errno);
            return FileRead::failed;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    // The file may have outgrown the limit and still have fitted in the doubled buffer.
    if (size > limit) {
        return FileRead::tooLarge;
    }
    bytes.resize(size);
    return FileRead::read;
}

// Writes all of bytes to an open descriptor, however the system splits them up.
template <class WriteSome>
std::optional<std::string> writeAll(WriteSome writeSome, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto wrote = writeSome(bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing counts as an input/output error, or the loop would never end.
        if (wrote <= 0) {
            return errorText(wrote < 0 ? errno : EIO);
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return std::nullopt;
}

// Up to size bytes from the start of an open file.
template <class ReadSome> std::string readStart(ReadSome readSome, std::size_t size) {
    std::string start(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const auto part = readSome(start.data() + got, size - got);
        if (part < 0 && errno == EINTR) {
            continue;
        }
        // An error is treated like the end of the file: the caller gets what was read so far,
        // perhaps nothing.
        if (part <= 0) {
            break;
        }
        got += static_cast<std::size_t>(part);
    }
    start.resize(got);
    return start;
}

} // namespace

// The flush belongs to the test, because a full disk or a closed pipe may show only when the
// buffered bytes really go out.
std::optional<std::string> writeToStandardOutput(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        return errorText(errno);
    }
    return std::nullopt;
}

#if defined(_WIN32)

namespace {

// The first call measures and the second converts. Empty text is answered beforehand, since the
// system call fails on a length of 0.
std::string narrow(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

// The counterpart of narrow(). With no flags set, bytes that are not UTF-8 become replacement
// characters and do not fail the call.
std::wstring widen(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
    return wide;
}

// GetConsoleMode succeeds on a console handle only, so a stream sent to a file or a pipe gives
// false.
bool isConsole(DWORD stream) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

// Closes the file however reading it ends.
struct FileHandle {
    int fd;
    ~FileHandle() {
        // A failed open leaves -1 here, which must not be closed.
        if (fd >= 0) {
            _close(fd);
        }
    }
};

// _write takes an unsigned count but returns an int, so a step is capped at 0x40000000 bytes,
// which fits both. writeAll() asks again for the rest.
int writeSome(int fd, const char* bytes, std::size_t size) {
    return _write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 0x40000000)));
}

// Writes bytes to a descriptor just opened for it, and closes it.
std::optional<std::string> fillAndClose(int fd, std::string_view bytes) {
    // Callers pass the result of the open directly, so errno still tells why it failed.
    if (fd < 0) {
        return errorText(errno);
    }
    auto failure = writeAll(
        [fd](const char* from, std::size_t size) { return writeSome(fd, from, size); }, bytes);
    // Closing can report a write that failed late. An earlier failure is the better reason and is
    // kept.
    if (_close(fd) != 0 && !failure) {
        failure = errorText(errno);
    }
    return failure;
}

} // namespace

// The given arguments are ignored, because they come in the system's code page and may have lost
// characters; the wide command line has them all. Counting starts at 1 to leave out the program's
// name.
std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i) {
        arguments.push_back(narrow(wide[i]));
    }
    // The array is one block that the caller must release this way.
    LocalFree(wide);
    return arguments;
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(widen(text));
}

std::string utf8Path(const std::filesystem::path& path) {
    return narrow(path.native());
}

namespace {

// Writes UTF-8 text to a console window as UTF-16, which every console shows whatever its code
// page. A character cut at the end of the buffer waits for the rest of its bytes.
class ConsoleBuffer final : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }
    // At the end nothing more can arrive, so even a cut character is shown.
    ~ConsoleBuffer() override { show(pending().size()); }

protected:
    // Called when the buffer is full. sync() leaves at most the 3 bytes of a cut character in it,
    // so there is room for next. An end-of-file value asks for the flush alone.
    int_type overflow(int_type next) override {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(next, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(next);
            pbump(1);
        }
        return traits_type::not_eof(next);
    }
    int sync() override { return show(wholeCharacters(pending())) ? 0 : -1; }

private:
    std::string_view pending() const {
        return {pbase(), static_cast<std::size_t>(pptr() - pbase())};
    }
    // The length of text up to a last character whose bytes are not all there yet.
    static std::size_t wholeCharacters(std::string_view text) {
        for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
            const auto byte = static_cast<unsigned char>(text[text.size() - back]);
            if ((byte & 0xC0) == 0x80) {
                continue; // a continuation byte: look further back for its lead
            }
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? text.size() - back : text.size();
        }
        // Three continuation bytes at the end either complete a character of four or are not
        // UTF-8, so there is nothing to wait for.
        return text.size();
    }
    // Shows the first bytes and keeps the rest for later.
    bool show(std::size_t bytes) {
        const auto text = pending();
        const auto wide = widen(text.substr(0, bytes));
        bool shown = true;
        // The console may take less than it is offered, so this goes on from what was written.
        // Writing nothing counts as failure and ends the loop.
        for (std::size_t done = 0; done < wide.size() && shown;) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            shown = WriteConsoleW(console_, wide.data() + done, chunk, &written, nullptr) != 0 &&
                    written > 0;
            done += written;
        }
        const auto rest = text.size() - bytes;
        // The ranges may overlap, hence memmove. setp() puts the write position back to the start,
        // so it is moved on past the kept bytes. This happens after a failure too, so the buffer
        // never stays full.
        std::memmove(bytes_.data(), text.data() + bytes, rest);
        setp(bytes_.data(), bytes_.data() + bytes_.size());
        pbump(static_cast<int>(rest));
        return shown;
    }

    // Comes from GetStdHandle and belongs to the process, so it is not closed here.
    HANDLE console_;
    std::array<char, 4096> bytes_{};
};

} // namespace

// Two routes lead to the console: std::cout and std::cerr get a ConsoleBuffer, while bytes written
// through stdout rely on the UTF-8 code page. previousCodePage_ is set only if one of the streams
// is a console.
Utf8Console::Utf8Console() {
    if (isConsole(STD_OUTPUT_HANDLE) || isConsole(STD_ERROR_HANDLE)) {
        previousCodePage_ = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
    }
    // Each stream is judged by itself, as the report may go to a file while messages stay in the
    // window.
    for (const auto& [stream, handle] :
         {std::pair{&std::cout, STD_OUTPUT_HANDLE}, std::pair{&std::cerr, STD_ERROR_HANDLE}}) {
        if (isConsole(handle)) {
            // What stdout already holds must appear before anything the new buffer writes.
            std::fflush(stdout);
            auto& buffer = handle == STD_OUTPUT_HANDLE ? outBuffer_ : errBuffer_;
            buffer = std::make_unique<ConsoleBuffer>(GetStdHandle(handle));
            (handle == STD_OUTPUT_HANDLE ? previousOut_ : previousErr_) =
                stream->rdbuf(buffer.get());
        }
    }
}

// The old buffers go back while the console buffers still exist; the members are destroyed only
// after this body, so the streams never point at a dead buffer.
Utf8Console::~Utf8Console() {
    std::cout.flush();
    std::cerr.flush();
    if (outBuffer_) {
        std::cout.rdbuf(previousOut_);
    }
    if (errBuffer_) {
        std::cerr.rdbuf(previousErr_);
    }
    if (previousCodePage_ != 0) {
        // These bytes are UTF-8 and have to leave before the code page changes back.
        std::fflush(stdout);
        SetConsoleOutputCP(previousCodePage_);
    }
}

FileRead readWholeFile(const std::filesystem::path& path, std::string& bytes, std::size_t limit,
                       std::string& error) {
    // Without _O_BINARY the runtime would turn CR LF into LF and take a Ctrl-Z as the end of the
    // file.
    const FileHandle file{_wopen(path.c_str(), _O_RDONLY | _O_BINARY)};
    struct _stat64 status {};
    if (file.fd < 0 || _fstat64(file.fd, &status) != 0) {
        error = errorText(errno);
        return FileRead::failed;
    }
    if (status.st_size < 0) {
        return FileRead::tooLarge;
    }
    const auto readSome = [&](char* into, std::size_t room) {
        const auto most = static_cast<unsigned>(room < 0x40000000 ? room : 0x40000000);
        return _read(file.fd, into, most);
    };
    return readAll(readSome, static_cast<std::size_t>(status.st_size), bytes, limit, error);
}

FileAtPath lookAt(const std::filesystem::path& path, std::size_t startBytes) {
    FileAtPath found;
    // Folders are recognised first, because _wopen cannot open one and would make it look like
    // nothing usable.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        found.kind = FileAtPath::Kind::folder;
        return found;
    }
    const FileHandle file{_wopen(path.c_str(), _O_RDONLY | _O_BINARY)};
    struct _stat64 status {};
    if (file.fd < 0 || _fstat64(file.fd, &status) != 0) {
        return found;
    }
    // A device or a pipe is not read from: that could wait for input or use some of it up.
    if ((status.st_mode & _S_IFMT) != _S_IFREG) {
        found.kind = FileAtPath::Kind::stream;
        return found;
    }
    found.kind = FileAtPath::Kind::regularFile;
    found.start = readStart(
        [&](char* into, std::size_t room) {
            return _read(file.fd, into,
                         static_cast<unsigned>(std::min<std::size_t>(room, 0x40000000)));
        },
        startBytes);
    return found;
}

std::optional<std::string> writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
    // DeleteFileW removes a link itself; what is still there after it makes the create fail.
    DeleteFileW(path.c_str());
    // _O_EXCL makes the open fail if anything has the name, so no existing file is ever written
    // over in place.
    const int fd =
        _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        return errorText(errno);
    }
    auto failure = fillAndClose(fd, bytes);
    // A file written halfway is removed, so that a failure leaves no broken output behind.
    if (failure) {
        DeleteFileW(path.c_str());
    }
    return failure;
}

std::optional<std::string> writeToStream(const std::filesystem::path& path,
                                         std::string_view bytes) {
    // Neither created nor emptied: the path has to exist already.
    return fillAndClose(_wopen(path.c_str(), _O_WRONLY | _O_BINARY), bytes);
}

BrowserStart openInBrowser(const std::filesystem::path& page, std::string& error) {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(page, ignored);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", absolute.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a number dressed as a handle, and values above 32 mean success.
    if (result > 32) {
        return BrowserStart::started;
    }
    // Having no program for the file type is told apart from other failures and sets no error
    // text.
    if (result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE) {
        return BrowserStart::noProgram;
    }
    error = "the shell cannot open it (error " + std::to_string(result) + ")";
    return BrowserStart::failed;
}

std::optional<std::size_t> consoleColumns() {
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &console)) {
        return std::nullopt;
    }
    // Both edges belong to the window: Left 0 and Right 119 make 120 columns. This is the visible
    // part, not the wider buffer behind it.
    return static_cast<std::size_t>(console.srWindow.Right - console.srWindow.Left + 1);
}

bool consoleOfItsOwn() {
    // A hidden console, or output going to a file or a pipe, has no one at the window.
    DWORD processes[2];
    // A shell that started the program is attached to the same console and makes the count at
    // least 2. With more processes than the array holds, the call returns the number needed, which
    // is not 1 either.
    return isConsole(STD_OUTPUT_HANDLE) && GetConsoleProcessList(processes, 2) == 1;
}

#else

namespace {

struct FileHandle {
    int fd;
    ~FileHandle() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

std::optional<std::string> fillAndClose(int fd, std::string_view bytes) {
    if (fd < 0) {
        return errorText(errno);
    }
    auto failure = writeAll(
        [fd](const char* from, std::size_t size) { return ::write(fd, from, size); }, bytes);
    if (::close(fd) != 0 && !failure) {
        failure = errorText(errno);
    }
    return failure;
}

} // namespace

// argc may be 0, and then there is no program name to skip.
std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

std::string utf8Path(const std::filesystem::path& path) {
    return path.string();
}

// Nothing needs setting up or putting back here; text goes to the terminal as the bytes it is.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

FileRead readWholeFile(const std::filesystem::path& path, std::string& bytes, std::size_t limit,
                       std::string& error) {
    // O_CLOEXEC keeps the descriptor out of a browser started by openInBrowser().
    const FileHandle file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat status {};
    // Asks the open descriptor rather than the path, so the size is that of the very file being
    // read.
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
        error = errorText(errno);
        return FileRead::failed;
    }
    if (status.st_size < 0) {
        return FileRead::tooLarge;
    }
    const auto readSome = [&](char* into, std::size_t room) { return ::read(file.fd, into, room); };
    return readAll(readSome, static_cast<std::size_t>(status.st_size), bytes, limit, error);
}

FileAtPath lookAt(const std::filesystem::path& path, std::size_t startBytes) {
    FileAtPath found;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return found;
    }
    struct stat output {};
    // Device and inode together identify a file, so this is true when the output was redirected to
    // the file at path, whatever name or link leads there.
    found.isStandardOutput = ::fstat(STDOUT_FILENO, &output) == 0 &&
                             output.st_dev == status.st_dev && output.st_ino == status.st_ino;
    if (S_ISDIR(status.st_mode)) {
        found.kind = FileAtPath::Kind::folder;
        return found;
    }
    // Decided before any open, which on a pipe could block or disturb the other end.
    if (!S_ISREG(status.st_mode)) {
        found.kind = FileAtPath::Kind::stream;
        return found;
    }
    found.kind = FileAtPath::Kind::regularFile;
    // Should a pipe be put there meanwhile, opening it must not wait for a writer.
    const FileHandle file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    // The path may have changed since the first look, so the opened file is tested again. If it is
    // no longer a regular file, start stays as it was.
    struct stat opened {};
    if (file.fd >= 0 && ::fstat(file.fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        found.start = readStart(
            [&](char* into, std::size_t room) { return ::read(file.fd, into, room); }, startBytes);
    }
    return found;
}

std::optional<std::string> writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
    // unlink() removes a link itself; what is still there after it makes the create fail.
    ::unlink(path.c_str());
    // O_EXCL refuses a name that is taken, and O_NOFOLLOW a link. The mode 0666 is cut down by the
    // user's umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errorText(errno);
    }
    auto failure = fillAndClose(fd, bytes);
    if (failure) {
        ::unlink(path.c_str());
    }
    return failure;
}

std::optional<std::string> writeToStream(const std::filesystem::path& path,
                                         std::string_view bytes) {
    return fillAndClose(::open(path.c_str(), O_WRONLY | O_CLOEXEC), bytes);
}

BrowserStart openInBrowser(const std::filesystem::path& page, std::string& error) {
    std::string target = page.string();
    // The spawn call wants pointers to writable characters, so this is an array and not a literal.
    char program[] = "xdg-open";
    char* arguments[] = {program, target.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser's own chatter stays out of the report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // Returns the error number itself and does not report through errno. With the "p" form the
    // program is looked up in PATH.
    const int started = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        error = "xdg-open cannot be started: " + errorText(started);
        return BrowserStart::failed;
    }
    // xdg-open may stay as long as the browser it started: a moment's wait tells a failure
    // from a browser that is running.
    for (int waited = 0; waited < 50; ++waited) {
        // 50 looks 100 ms apart make a wait of about 5 seconds at most. WNOHANG returns 0 at once
        // while the child still runs.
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
            error = "xdg-open failed" + (WIFEXITED(status)
                                             ? " with status " + std::to_string(WEXITSTATUS(status))
                                             : std::string());
            return BrowserStart::failed;
        }
        // The child's status cannot be had, for instance because ended children are not kept for
        // the process, so there is no failure to report.
        if (done < 0 && errno != EINTR) {
            return BrowserStart::started;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Still running after the wait, which is taken as a browser that is open.
    return BrowserStart::started;
}

std::optional<std::size_t> consoleColumns() {
    winsize size{};
    // Some terminals do not know their width and report 0, which is treated like having none.
    if (::isatty(STDOUT_FILENO) == 0 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 ||
        size.ws_col == 0) {
        return std::nullopt;
    }
    return size.ws_col;
}

bool consoleOfItsOwn() {
    return false;
}

#endif

void waitForEnter() {
    std::cout << "\nPress Enter to close this window." << std::flush;
    std::string line;
    // Returns at the end of input as well, so a closed standard input does not hold the program
    // up.
    std::getline(std::cin, line);
}

// Stopping the watch, its clock and the overlay's replace.
namespace {

// Set by the handlers below and never cleared, so after a stop request each later sleep ends at
// once.
std::atomic<bool> stopFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

#if defined(_WIN32)
// Tells the waiting console handler that the watch has finished.
std::atomic<bool> doneFlag{false};

// Windows runs this on a thread of its own, so it can wait while the watch goes on. TRUE marks the
// event as handled and, for Ctrl-C, keeps the process from being ended.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        stopFlag = true;
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this returns: give the watch a moment to finish its write.
        stopFlag = true;
        // 40 steps of 50 ms give the watch up to 2 seconds.
        for (int i = 0; i < 40 && !doneFlag; ++i) {
            Sleep(50);
        }
        return TRUE;
    default:
        return FALSE;
    }
}
#else
// Only stores to a lock-free atomic, one of the few things allowed in a signal handler.
extern "C" void onStopSignal(int) {
    stopFlag = true;
}
#endif

} // namespace

void catchStopRequests() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    // Zeroed flags mean no SA_RESTART: a signal can break off a blocking call with EINTR, which
    // the read and write loops above therefore repeat.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

bool stopRequested() {
    return stopFlag;
}

void sleepUnlessStopped(std::chrono::milliseconds time) {
    // In steps, so a stop is seen within a fifth of a second.
    constexpr auto kStep = std::chrono::milliseconds(200);
    // The last step is what is left: 500 ms go as 200, 200 and 100.
    while (time.count() > 0 && !stopFlag) {
        const auto step = std::min(time, kStep);
        std::this_thread::sleep_for(step);
        time -= step;
    }
}

void stopDone() {
#if defined(_WIN32)
    doneFlag = true;
#endif
}

// Writes the clock in the form of a match file's Timestamp and parses it the same way, so the
// result compares directly with match times. It is 0 if that fails.
MatchTime localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    const auto length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
    return parseMatchTime(std::string_view(text, length)).value_or(0);
}

// Moves from over to in one step, so a reader need not meet a half-written page. Both have to be
// on the same volume, as neither branch copies.
std::optional<std::string> replaceFile(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
#if defined(_WIN32)
    // A browser reading the old page may hold it open for a moment without sharing it.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            break;
        }
        const DWORD error = GetLastError();
        // Only the errors of a file in use are worth another try. Attempts 0 to 10 with 20 ms
        // between them wait about 200 ms in all before the error is returned.
        if (attempt == 10 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
            return std::system_category().message(static_cast<int>(error));
        }
        Sleep(20);
    }
#else
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error) {
        return error.message();
    }
#endif
    return std::nullopt;
}

std::optional<FileStamp> stampOf(const std::filesystem::path& path, bool folder) {
#if defined(_WIN32)
    // Not std::filesystem's: its times here come from _wstat64, to the whole second, and a
    // file completed or a folder given new files within the second of the last look would
    // look unchanged.
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A path that is missing, or is a file where a folder was asked for or the reverse, has no
    // stamp.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) {
        return std::nullopt;
    }
    // 100 ns steps from 1601, counted from 1970 so that nanoseconds fit in 64 bits.
    constexpr std::int64_t kFrom1601To1970 = 116444736000000000;
    // The time comes in two 32-bit halves; the high one is widened before the shift, which would
    // otherwise lose it.
    const auto ticks =
        static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                  data.ftLastWriteTime.dwLowDateTime);
    // The offset is taken away before multiplying, since nanoseconds since 1601 would overflow.
    // One second after the start of 1970 is 10000000 ticks past the offset and becomes 1000000000
    // ns.
    return FileStamp{
        (std::uintmax_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
        std::filesystem::file_time_type(std::chrono::nanoseconds((ticks - kFrom1601To1970) * 100))};
#else
    std::error_code error;
    FileStamp stamp;
    if (!folder) { // which a folder has not
        stamp.size = std::filesystem::file_size(path, error);
        if (error) {
            return std::nullopt;
        }
    }
    stamp.time = std::filesystem::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    return stamp;
#endif
}

} // namespace scorvane::report
