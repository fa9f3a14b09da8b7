#pragma once

#include "File.h"
#include "Result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Writing a file whole on every system: what is at the path first, a new file made and filled,
// and the one-step replace that puts it in place.
namespace scorvane::system {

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

// Makes a file at path and fills it with bytes, only when nothing is there: a file, a folder
// or a link of that name (whatever it points to) fails it with std::errc::file_exists and is
// left as it is. A file left half written is removed.
Result<void> createFile(const std::filesystem::path& path, std::string_view bytes);

// Empties the file at path, or makes it, and writes bytes, through a link as any program
// writing a file does.
Result<void> overwriteFile(const std::filesystem::path& path, std::string_view bytes);

// Makes a file at path that was not there and fills it with bytes. Whatever is at path is
// removed first, a link itself and never what it points to, and the file is created only if
// nothing came back meanwhile; a file left half written is removed.
Result<void> writeNewFile(const std::filesystem::path& path, std::string_view bytes);
// Writes bytes to what is at path, a pipe or a device, as it is.
Result<void> writeToStream(const std::filesystem::path& path, std::string_view bytes);
// Writes bytes after whatever this program has printed so far.
Result<void> writeToStandardOutput(std::string_view bytes);

// Opens the file at path for reading and for adding to its end (every write goes there, however
// far a read has gone), made empty when missing. Only a regular file with no other name is
// opened: a link of that name fails it with std::errc::too_many_symbolic_link_levels, a file
// with another name (a hard link) with std::errc::too_many_links, a folder with
// std::errc::is_a_directory, a pipe or a device with std::errc::invalid_argument; what the
// link points to is never opened for writing.
Result<File> openForAppending(const std::filesystem::path& path);

// Makes the folder at path (its parent must exist); fails with std::errc::file_exists when
// something is there.
Result<void> makeFolder(const std::filesystem::path& path);

// Puts from in place of to in one step, so a reader sees the old file or the new one, never a
// mix.
Result<void> replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace scorvane::system
