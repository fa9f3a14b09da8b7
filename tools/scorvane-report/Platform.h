#pragma once

#include "MatchFile.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

// What differs between Windows and the rest, in one place. Every text the program handles is
// UTF-8; Windows keeps arguments, paths and the console in UTF-16 or a code page, and only the
// functions here convert.
namespace scorvane::report {

// The arguments after the program's name. Windows hands main() text in the ANSI code page, so
// there they are read again from the UTF-16 command line.
std::vector<std::string> programArguments(int argc, char** argv);

// A path from UTF-8 text, and its UTF-8 text: on Windows path::string() gives the ANSI code
// page, which cannot name every folder.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Path(const std::filesystem::path& path);

// While it lives, a console this program writes to shows UTF-8: std::cout and std::cerr write
// to a console window in UTF-16 on Windows, and its code page is put back on the way out.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    unsigned previousCodePage_ = 0;
    std::unique_ptr<std::streambuf> outBuffer_;
    std::unique_ptr<std::streambuf> errBuffer_;
    std::streambuf* previousOut_ = nullptr;
    std::streambuf* previousErr_ = nullptr;
};

enum class FileRead { read, tooLarge, failed };

// The whole file into bytes, unless it holds more than limit bytes. On failure, error is the
// system's reason.
FileRead readWholeFile(const std::filesystem::path& path, std::string& bytes, std::size_t limit,
                       std::string& error);

// What a program about to write at path finds there, links followed.
struct FileAtPath {
    enum class Kind {
        nothing,     // nothing that can be opened: a file may be made there
        regularFile, // start holds its first bytes
        folder,
        stream, // a pipe, a terminal or another device: written to as it is, never read
    };
    Kind kind = Kind::nothing;
    bool isStandardOutput = false; // the very file this program's standard output goes to
    std::string start;
};
FileAtPath lookAt(const std::filesystem::path& path, std::size_t startBytes);

// Makes a file at path that was not there and fills it with bytes. Whatever is at path is
// removed first, a link itself and never what it points to, and the file is created only if
// nothing came back meanwhile; a file left half written is removed. Nothing on success, else
// the system's reason.
std::optional<std::string> writeNewFile(const std::filesystem::path& path, std::string_view bytes);
// Writes bytes to what is at path, a pipe or a device, as it is.
std::optional<std::string> writeToStream(const std::filesystem::path& path, std::string_view bytes);
// Writes bytes after whatever this program has printed so far.
std::optional<std::string> writeToStandardOutput(std::string_view bytes);

enum class BrowserStart { started, noProgram, failed };

// Opens a page in the default browser (the shell on Windows, xdg-open elsewhere). noProgram
// when the system has no program for the page's kind of file; failed, with the reason, when
// the browser could not be started for another reason.
BrowserStart openInBrowser(const std::filesystem::path& page, std::string& error);

// The width of the console standard output shows in, in columns; nothing when it goes to a
// file or a pipe.
std::optional<std::size_t> consoleColumns();

// True when this program is alone in its console window, as when Explorer started it: the
// window closes the moment it ends.
bool consoleOfItsOwn();

// Waits until Enter is pressed (or input ends).
void waitForEnter();

// Ctrl+C, a termination request and, on Windows, Ctrl+Break and closing the console window
// ask the watch to stop; from then on stopRequested() is true.
void catchStopRequests();
bool stopRequested();
// Waits about this long, less when a stop is asked for meanwhile.
void sleepUnlessStopped(std::chrono::milliseconds time);
// Tells a console window closing on Windows that the watch has finished its last write.
void stopDone();

// The local clock now, as match files stamp their time.
MatchTime localNow();

// Puts from in place of to in one step, so a reader sees the old file or the new one, never a
// mix. Nothing on success, else why not.
std::optional<std::string> replaceFile(const std::filesystem::path& from,
                                       const std::filesystem::path& to);

// A file's size and modification time: while both stay put, the file is not read again.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of a file, or with folder set of a folder (whose time moves when an entry is added
// or removed), to the system's finest time; nothing when there is none at path.
std::optional<FileStamp> stampOf(const std::filesystem::path& path, bool folder);

} // namespace scorvane::report
