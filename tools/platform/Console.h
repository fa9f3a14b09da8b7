#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <streambuf>

namespace scorvane::platform {

// While it lives, a console this program writes to shows UTF-8: std::cout and std::cerr write
// to a console window in UTF-16 on Windows, and its code page is put back on the way out.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
#if defined(_WIN32) // elsewhere the console takes UTF-8 as it is
    unsigned previousCodePage_ = 0;
    std::unique_ptr<std::streambuf> outBuffer_;
    std::unique_ptr<std::streambuf> errBuffer_;
    std::streambuf* previousOut_ = nullptr;
    std::streambuf* previousErr_ = nullptr;
#endif
};

// The width of the console standard output shows in, in columns; nothing when it goes to a
// file or a pipe.
std::optional<std::size_t> consoleColumns();

// True when this program is alone in its console window, as when Explorer started it: the
// window closes the moment it ends.
bool consoleOfItsOwn();

// Waits until Enter is pressed (or input ends).
void waitForEnter();

} // namespace scorvane::platform
