#include "Console.h"

#include <cstdio>
#include <iostream>
#include <streambuf>

#if defined(_WIN32)
# ifndef NOMINMAX
#  define NOMINMAX
# endif
# ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
# endif
# include <windows.h>

# include "Utf8.h"

# include <algorithm>
# include <array>
# include <cstring>
# include <memory>
#else
# include <sys/ioctl.h>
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
    ~ConsoleBuffer() override { show(pending().size()); }

protected:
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
        return text.size();
    }
    // Shows the first bytes and keeps the rest for later.
    bool show(std::size_t bytes) {
        const auto text = pending();
        const auto wide = widen(text.substr(0, bytes));
        bool shown = true;
        for (std::size_t done = 0; done < wide.size() && shown;) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            shown = WriteConsoleW(console_, wide.data() + done, chunk, &written, nullptr) != 0 &&
                    written > 0;
            done += written;
        }
        const auto rest = text.size() - bytes;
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
        previousCodePage_ = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
    }
    for (const auto& [stream, handle] :
         {std::pair{&std::cout, STD_OUTPUT_HANDLE}, std::pair{&std::cerr, STD_ERROR_HANDLE}}) {
        if (isConsole(handle)) {
            std::fflush(stdout);
            auto& buffer = handle == STD_OUTPUT_HANDLE ? outBuffer_ : errBuffer_;
            buffer = std::make_unique<ConsoleBuffer>(GetStdHandle(handle));
            (handle == STD_OUTPUT_HANDLE ? previousOut_ : previousErr_) =
                stream->rdbuf(buffer.get());
        }
    }
}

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
        std::fflush(stdout);
        SetConsoleOutputCP(previousCodePage_);
    }
}

std::optional<std::size_t> consoleColumns() {
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &console)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(console.srWindow.Right - console.srWindow.Left + 1);
}

bool consoleOfItsOwn() {
    // A hidden console, or output going to a file or a pipe, has no one at the window.
    DWORD processes[2];
    return isConsole(STD_OUTPUT_HANDLE) && GetConsoleProcessList(processes, 2) == 1;
}

#else

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

std::optional<std::size_t> consoleColumns() {
    winsize size{};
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
    std::getline(std::cin, line);
}

} // namespace scorvane::platform
