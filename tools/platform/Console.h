#pragma once

#include "LogFile.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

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

// True when standard output and error both go to files on a disk, which take every line without
// waiting on a reader.
bool outputGoesToFiles();

// True when this program is alone in its console window, as when Explorer started it: the
// window closes the moment it ends.
bool consoleOfItsOwn();

// For a program built for Windows' GUI subsystem, which opens no console window of its own:
// started from a prompt, its standard streams that the prompt did not send to a file or a pipe
// go to the prompt's console, as a console program's would. True when it has a console to
// write to; false at a double-click or the user's logon, and elsewhere than on Windows.
bool useParentConsole();

// For a program with no console whose standard output and error go nowhere (a GUI program
// started from a shortcut or the Run dialog): while it lives, what the program writes to
// std::cout and std::cerr is kept, for shown() to put in a message box, so that a refusal or
// what was done is not lost. With a console or with output redirected, and elsewhere than on
// Windows, it keeps nothing and shows nothing.
class WordsInAMessageBox {
public:
    WordsInAMessageBox();
    // Puts the streams back.
    ~WordsInAMessageBox();
    WordsInAMessageBox(const WordsInAMessageBox&) = delete;
    WordsInAMessageBox& operator=(const WordsInAMessageBox&) = delete;

    // Stops keeping: from here on the streams write where they did before.
    void release();
    // Shows what was kept, if anything, as a warning when status is not 0, waiting until the
    // box is closed; returns status.
    int shown(int status);

private:
#if defined(_WIN32)
    std::unique_ptr<std::stringbuf> kept_;
    std::streambuf* previousOut_ = nullptr;
    std::streambuf* previousErr_ = nullptr;
#endif
};

// Waits until Enter is pressed (or input ends).
void waitForEnter();

// The program's exit status, after waiting for Enter when the program is alone in its console
// window and ends with a failure (or always, when asked): that window closes the moment the
// program ends, before anyone could read why.
int statusShown(int status, bool alwaysWait = false);

// While it lives, a click or a selection in this program's console window on Windows does not
// pause the program (the console's QuickEdit mode is off); the mode is put back on the way out.
class QuickEditOff {
public:
    QuickEditOff();
    ~QuickEditOff();
    QuickEditOff(const QuickEditOff&) = delete;
    QuickEditOff& operator=(const QuickEditOff&) = delete;

    // Puts the mode back now, for a program that ends without running destructors.
    void restore();

private:
#if defined(_WIN32)
    void* input_ = nullptr; // the console's input, while the mode is changed
    unsigned long previousMode_ = 0;
#endif
};

enum class Channel { out, err };

// Shows lines on standard output and error from a thread of its own, so that a console or a
// pipe that does not take them (a selection in the window, a reader that stopped reading) never
// holds up the threads that print. Lines wait up to a bound; past it they are counted and the
// count is said once printing goes on ("... 240 lines not shown"). Output to files, which never
// wait on a reader, is given no bound (kUnbounded): a log keeps every line.
class LinePrinter {
public:
    static constexpr std::size_t kHeldBytes = 256 * 1024;
    static constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

    LinePrinter(std::ostream& out, std::ostream& err, std::size_t heldBytes = kHeldBytes);
    // Shows what is held, waiting at most a second for the streams.
    ~LinePrinter();
    LinePrinter(const LinePrinter&) = delete;
    LinePrinter& operator=(const LinePrinter&) = delete;

    // A line without its line end. Returns at once.
    void print(Channel channel, std::string line);

    // Every line shown from now on is also added to the log, on the printer's own thread. Given
    // once, before the first line.
    void keepIn(LogFile log);

    // Shows every line held and stops; false when the streams had not taken them all within the
    // limit (the printing thread is then still waiting on them).
    bool finish(std::chrono::milliseconds limit);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// An output stream whose lines go to a LinePrinter. Each thread that prints has its own.
class PrintedLines : public std::ostream {
public:
    PrintedLines(LinePrinter& printer, Channel channel);
    ~PrintedLines() override;

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
};

} // namespace scorvane::platform
