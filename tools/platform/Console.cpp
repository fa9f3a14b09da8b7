/*
 * Fits the standard streams to the console they write to, and prints lines without holding up the
 * threads that make them. On Windows the classes change something global (a stream's buffer, the
 * code page, the input mode), keep the old value and put it back when they end, so objects that
 * change the same stream must end in reverse order; elsewhere they do nothing. Text written to a
 * PrintedLines is cut into lines by its Buffer, queued by LinePrinter in Shared, and written by a
 * single thread that lets go of the lock while it writes.
 */
#include "Console.h"
#include "system/Unicode.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <streambuf>
#include <utility>

#if defined(_WIN32)
# include <windows.h>

# include "Utf8.h"

# include <algorithm>
# include <array>
# include <cstring>
# include <memory>
#else
# include <sys/ioctl.h>
# include <sys/stat.h>
# include <unistd.h>
#endif

namespace scorvane::platform {

#if defined(_WIN32)

namespace {

bool isConsole(DWORD stream) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

} // namespace

namespace {

// Writes UTF-8 text to a console window as UTF-16, which every console shows whatever its code
// page. A character cut at the end of the buffer waits for the rest of its bytes.
class ConsoleBuffer final : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }
    // Shows even an unfinished character, since the rest of its bytes can no longer come.
    ~ConsoleBuffer() override { show(pending().size()); }

protected:
    // sync() leaves at most three bytes of an unfinished character behind, so there is room for
    // next in the 4096 bytes afterwards.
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
        // An unfinished character has at most three bytes so far, so looking three back is enough
        // to find its lead.
        for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
            const auto byte = static_cast<unsigned char>(text[text.size() - back]);
            if ((byte & 0xC0) == 0x80) {
                continue; // a continuation byte: look further back for its lead
            }
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            // For "a" followed by E2 82, the lead E2 is found at back = 2 and asks for 3 bytes:
            // the result is 1, and the two bytes wait for the third.
            return length > back ? text.size() - back : text.size();
        }
        // Reached with empty text, or when the last three bytes are all continuation bytes, as in
        // a complete four-byte character: nothing is held back.
        return text.size();
    }
    // Shows the first bytes and keeps the rest for later.
    bool show(std::size_t bytes) {
        const auto text = pending();
        const auto wide = system::widen(text.substr(0, bytes));
        bool shown = true;
        for (std::size_t done = 0; done < wide.size() && shown;) {
            DWORD written = 0;
            // WriteConsoleW may take less than it is given, so the loop goes on from what was
            // written. A call that writes nothing ends it, or it would never stop.
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            shown = WriteConsoleW(console_, wide.data() + done, chunk, &written, nullptr) != 0 &&
                    written > 0;
            done += written;
        }
        const auto rest = text.size() - bytes;
        // text points into bytes_ itself, so the source and target can overlap, which memcpy does
        // not allow. The shown bytes leave the buffer even when the write failed.
        std::memmove(bytes_.data(), text.data() + bytes, rest);
        setp(bytes_.data(), bytes_.data() + bytes_.size());
        pbump(static_cast<int>(rest));
        return shown;
    }

    HANDLE console_;
    std::array<char, 4096> bytes_{};
};

} // namespace

Utf8Console::Utf8Console() {
    if (isConsole(STD_OUTPUT_HANDLE) || isConsole(STD_ERROR_HANDLE)) {
        // Stays 0 when neither stream is a console, which tells the destructor to leave the code
        // page alone.
        previousCodePage_ = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
    }
    for (const auto& [stream, handle] :
         {std::pair{&std::cout, STD_OUTPUT_HANDLE}, std::pair{&std::cerr, STD_ERROR_HANDLE}}) {
        if (isConsole(handle)) {
            // What the C runtime still holds must come out first, as the new buffer writes
            // straight to the console and would overtake it.
            std::fflush(stdout);
            auto& buffer = handle == STD_OUTPUT_HANDLE ? outBuffer_ : errBuffer_;
            buffer = std::make_unique<ConsoleBuffer>(GetStdHandle(handle));
            (handle == STD_OUTPUT_HANDLE ? previousOut_ : previousErr_) =
                stream->rdbuf(buffer.get());
        }
    }
}

Utf8Console::~Utf8Console() {
    // Flushed while the console buffers are still in place. The streams must let go of them before
    // the members are destroyed, or they would point to freed memory.
    std::cout.flush();
    std::cerr.flush();
    if (outBuffer_) {
        std::cout.rdbuf(previousOut_);
    }
    if (errBuffer_) {
        std::cerr.rdbuf(previousErr_);
    }
    if (previousCodePage_ != 0) {
        std::fflush(stdout);
        SetConsoleOutputCP(previousCodePage_);
    }
}

std::optional<std::size_t> consoleColumns() {
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &console)) {
        return std::nullopt;
    }
    // Both edges belong to the window: 0 to 119 is 120 columns.
    return static_cast<std::size_t>(console.srWindow.Right - console.srWindow.Left + 1);
}

bool outputGoesToFiles() {
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_DISK &&
           GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_DISK;
}

bool consoleOfItsOwn() {
    // A hidden console, or output going to a file or a pipe, has no one at the window.
    DWORD processes[2];
    // The call returns the number of processes attached to the console, even when the array is too
    // small for them, so 1 means this program alone.
    return isConsole(STD_OUTPUT_HANDLE) && GetConsoleProcessList(processes, 2) == 1;
}

bool useParentConsole() {
    // A console given at the start (Wine gives a child its parent's) is used as it is.
    if (GetConsoleWindow() == nullptr && !AttachConsole(ATTACH_PARENT_PROCESS)) {
        return false;
    }
    struct Stream {
        DWORD id;
        const wchar_t* console;
        FILE* file;
        const wchar_t* mode;
    };
    for (const Stream& stream : {Stream{STD_INPUT_HANDLE, L"CONIN$", stdin, L"r"},
                                 Stream{STD_OUTPUT_HANDLE, L"CONOUT$", stdout, L"w"},
                                 Stream{STD_ERROR_HANDLE, L"CONOUT$", stderr, L"w"}}) {
        const HANDLE given = GetStdHandle(stream.id);
        if (given != nullptr && given != INVALID_HANDLE_VALUE &&
            GetFileType(given) != FILE_TYPE_UNKNOWN) {
            continue; // the prompt's redirection, or the console already
        }
        const HANDLE console =
            CreateFileW(stream.console, GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            // Later GetStdHandle calls, such as those in isConsole(), now find the console, so a
            // Utf8Console has to be made after this function to take effect.
            SetStdHandle(stream.id, console);
            // The C runtime set its streams up without one: std::cin reads through them.
            static_cast<void>(_wfreopen(stream.console, stream.mode, stream.file));
        }
    }
    return true;
}

namespace {

bool goesNowhere(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ||
           GetFileType(handle) == FILE_TYPE_UNKNOWN;
}

// A message box takes some thousands of characters before it runs off the screen.
constexpr std::size_t kLongestWords = 3000;

} // namespace

WordsInAMessageBox::WordsInAMessageBox() {
    if (GetConsoleWindow() != nullptr || !goesNowhere(STD_OUTPUT_HANDLE) ||
        !goesNowhere(STD_ERROR_HANDLE)) {
        return;
    }
    // One buffer serves both streams, so the box shows output and errors in the order they were
    // written.
    kept_ = std::make_unique<std::stringbuf>();
    previousOut_ = std::cout.rdbuf(kept_.get());
    previousErr_ = std::cerr.rdbuf(kept_.get());
}

WordsInAMessageBox::~WordsInAMessageBox() {
    release();
}

// kept_ also tells whether the streams are redirected, so a second call does nothing, as when the
// destructor follows shown().
void WordsInAMessageBox::release() {
    if (kept_) {
        std::cout.rdbuf(previousOut_);
        std::cerr.rdbuf(previousErr_);
        kept_.reset();
    }
}

int WordsInAMessageBox::shown(int status) {
    if (!kept_) {
        return status;
    }
    std::string words = kept_->str();
    release();
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) {
        words.pop_back();
    }
    if (words.size() > kLongestWords) {
        std::size_t cut = kLongestWords;
        // words[cut] is the first byte to go. If a three-byte character lies at 2999 to 3001, cut
        // moves from 3000 back to 2999 and the whole character goes.
        while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80) {
            --cut; // not inside a character
        }
        words.resize(cut);
        words += "...";
    }
    if (!words.empty()) {
        MessageBoxW(nullptr, system::widen(words).c_str(), L"Scorvane",
                    MB_OK | MB_SETFOREGROUND | (status == 0 ? MB_ICONINFORMATION : MB_ICONWARNING));
    }
    return status;
}

QuickEditOff::QuickEditOff() {
    // The input buffer of the console itself, also when standard input is redirected.
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD mode = 0;
    // The console takes the QuickEdit bit only with ENABLE_EXTENDED_FLAGS.
    if (GetConsoleMode(input, &mode) && (mode & ENABLE_QUICK_EDIT_MODE) != 0 &&
        SetConsoleMode(input, (mode | ENABLE_EXTENDED_FLAGS) & ~DWORD{ENABLE_QUICK_EDIT_MODE})) {
        // The handle is kept only when the mode was really changed; a null input_ tells restore()
        // that there is nothing to undo.
        input_ = input;
        previousMode_ = mode;
        return;
    }
    CloseHandle(input);
}

void QuickEditOff::restore() {
    if (input_ != nullptr) {
        // The saved mode may lack ENABLE_EXTENDED_FLAGS, without which the QuickEdit bit would not
        // come back.
        SetConsoleMode(input_, static_cast<DWORD>(previousMode_) | ENABLE_EXTENDED_FLAGS);
        CloseHandle(input_);
        input_ = nullptr;
    }
}

#else

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

std::optional<std::size_t> consoleColumns() {
    winsize size{};
    // A terminal that does not know its size reports 0 columns, which counts as no width.
    if (::isatty(STDOUT_FILENO) == 0 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 ||
        size.ws_col == 0) {
        return std::nullopt;
    }
    return size.ws_col;
}

bool outputGoesToFiles() {
    struct stat out {};
    struct stat err {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
           ::fstat(STDERR_FILENO, &err) == 0 && S_ISREG(err.st_mode);
}

bool consoleOfItsOwn() {
    return false;
}

bool useParentConsole() {
    return false;
}

WordsInAMessageBox::WordsInAMessageBox() = default;
WordsInAMessageBox::~WordsInAMessageBox() = default;

void WordsInAMessageBox::release() {}

int WordsInAMessageBox::shown(int status) {
    return status;
}

QuickEditOff::QuickEditOff() = default;

void QuickEditOff::restore() {}

#endif

// A restore() called earlier has cleared what there was to undo, so this one then does nothing.
QuickEditOff::~QuickEditOff() {
    restore();
}

// What the printer and its thread share, guarded by mutex. One condition variable serves both
// directions: it tells the thread of work and finish() of the end, hence notify_all throughout.
struct LinePrinter::Shared {
    struct Line {
        Channel channel;
        std::string text;
    };

    // A line is shown with its line end: an empty one takes room too.
    static std::size_t room(const std::string& text) { return text.size() + 1; }

    // Lines beyond the bound are counted instead; the count goes where they would have been.
    void add(Channel channel, std::string text) {
        const std::lock_guard lock(mutex);
        // Lines that come after finish() are dropped without being counted.
        if (finishing) {
            return;
        }
        if (room(text) > boundBytes - heldBytes) {
            // With nothing else held, the count is the next line to show.
            ++notShown;
            wake.notify_all();
            return;
        }
        if (notShown > 0) {
            // The count goes to the error channel, whichever channel the missing lines were for.
            std::string count = notShownLine();
            heldBytes += room(count);
            lines.push_back({Channel::err, std::move(count)});
        }
        heldBytes += room(text);
        lines.push_back({channel, std::move(text)});
        wake.notify_all();
    }

    // Needs the mutex held. Taking the line resets the count, so it is told once, by add() or by
    // run(), whichever gets there first.
    std::string notShownLine() {
        std::string line = "... " + std::to_string(notShown) +
                           (notShown == 1 ? " line not shown" : " lines not shown");
        notShown = 0;
        return line;
    }

    // Held lines come first, then an outstanding count, and only then the end, so finishing does
    // not discard what was queued.
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !lines.empty() || notShown > 0 || finishing; });
            Line line;
            if (!lines.empty()) {
                line = std::move(lines.front());
                lines.pop_front();
                // Room is given back when a line is taken, not when it has been shown.
                heldBytes -= room(line.text);
            } else if (notShown > 0) {
                line = {Channel::err, notShownLine()};
            } else {
                finished = true;
                wake.notify_all();
                return;
            }
            // The write may block for as long as the stream's reader does. With the lock held,
            // print() would block along with it.
            lock.unlock();
            std::ostream& stream = line.channel == Channel::out ? out : err;
            stream << line.text << std::endl;
            // A stream that failed (a pipe whose reader has gone) may take the next line.
            stream.clear();
            // Read without the lock, which is why keepIn() has to come before the first line.
            if (log) {
                log->add(line.text);
            }
            lock.lock();
        }
    }

    Shared(std::ostream& outStream, std::ostream& errStream, std::size_t bound)
        : out(outStream), err(errStream), boundBytes(bound) {}

    // Only references: both streams must outlive the thread, which can outlast the printer.
    std::ostream& out;
    std::ostream& err;
    const std::size_t boundBytes;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Line> lines;
    std::optional<LogFile> log;
    // Bytes of the queued lines, each with its line end as room() counts it.
    std::size_t heldBytes = 0;
    std::size_t notShown = 0;
    // Set by finish() and answered by the thread with finished. Neither goes back to false, so a
    // printer cannot be started again.
    bool finishing = false;
    bool finished = false;
};

LinePrinter::LinePrinter(std::ostream& out, std::ostream& err, std::size_t heldBytes)
    : shared_(std::make_shared<Shared>(out, err, heldBytes)) {
    // The thread holds the shared state too: one left waiting on a stream outlives the printer.
    thread_ = std::thread([shared = shared_] { shared->run(); });
}

LinePrinter::~LinePrinter() {
    // True means the thread has left its loop, so join() returns promptly. Otherwise join() could
    // wait forever on a stuck stream, and destroying a thread neither joined nor detached would
    // end the program.
    if (finish(std::chrono::seconds(1))) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

void LinePrinter::print(Channel channel, std::string line) {
    shared_->add(channel, std::move(line));
}

void LinePrinter::keepIn(LogFile log) {
    const std::lock_guard lock(shared_->mutex);
    shared_->log = std::move(log);
}

// May be called more than once: after a success the next call returns true at once, and after a
// timeout it waits afresh.
bool LinePrinter::finish(std::chrono::milliseconds limit) {
    std::unique_lock lock(shared_->mutex);
    shared_->finishing = true;
    shared_->wake.notify_all();
    return shared_->wake.wait_for(lock, limit, [&] { return shared_->finished; });
}

// Gathers characters into lines; a line longer than the printer holds is cut there, and the
// printer counts it as not shown.
class PrintedLines::Buffer final : public std::streambuf {
public:
    Buffer(LinePrinter& printer, Channel channel) : printer_(printer), channel_(channel) {}

protected:
    // The buffer has no put area, so single characters arrive here and longer runs in xsputn().
    // Only '\n' passes text on to the printer; a flush does not.
    int_type overflow(int_type next) override {
        if (!traits_type::eq_int_type(next, traits_type::eof())) {
            put(traits_type::to_char_type(next));
        }
        return traits_type::not_eof(next);
    }
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        for (std::streamsize i = 0; i < size; ++i) {
            put(text[i]);
        }
        return size;
    }

private:
    void put(char c) {
        if (c == '\n') {
            printer_.print(channel_, std::move(line_));
            // A moved-from string has no promised content, so it is emptied before the next line.
            line_.clear();
        } else if (line_.size() <= LinePrinter::kHeldBytes) {
            // Past the limit characters are dropped until the next '\n', so line_ stops growing at
            // 262145 characters.
            line_ += c;
        }
    }

    LinePrinter& printer_;
    Channel channel_;
    std::string line_;
};

PrintedLines::PrintedLines(LinePrinter& printer, Channel channel)
    : std::ostream(nullptr), buffer_(std::make_unique<Buffer>(printer, channel)) {
    // The base class is built before buffer_ exists, so it starts with no buffer. Setting one here
    // also clears the error state that a null buffer left.
    rdbuf(buffer_.get());
}

// Defined here because unique_ptr needs the complete Buffer to delete it.
PrintedLines::~PrintedLines() = default;

void waitForEnter() {
    std::cout << "\nPress Enter to close this window." << std::flush;
    std::string line;
    std::getline(std::cin, line);
}

int statusShown(int status, bool alwaysWait) {
    // consoleOfItsOwn() is false outside Windows, so even alwaysWait does not wait there.
    if ((status != 0 || alwaysWait) && consoleOfItsOwn()) {
        waitForEnter();
    }
    return status;
}

} // namespace scorvane::platform
