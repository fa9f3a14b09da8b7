#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Every file the programs write (the report's page and sheet, the watch's overlay) is written
// here, so that none of them can ever replace a match file.
namespace scorvane::report {

// The path as Windows opens it, on every system: the dots and spaces that end its last part are
// dropped (a last part of nothing else leaves the folder it is in).
std::filesystem::path asWindowsOpens(const std::filesystem::path& path);

// Why nothing may be written at path, or nothing: it is a folder, or it reads as a match file
// (its first line is the match file header), through any link and by the name as Windows
// opens it. Only a regular file is read, and only its start: a pipe or a terminal is not.
// The reason reads after the path's name: "is a match file".
std::optional<std::string> outputRefusal(const std::filesystem::path& path);

// Writes bytes at path unless outputRefusal() refuses it. A file is written beside its place
// as path + ".new" (whatever has that name is removed first, never followed), then put in
// place in one step, so a reader finds the old file or the new one whole; a link at path is
// replaced, not written through. A pipe, a terminal or this program's own standard output is
// written to as it is, after what was printed before. In text mode, lines end as text files do
// on this system. Nothing on success, else why not.
std::optional<std::string> writeOutputFile(const std::filesystem::path& path,
                                           const std::string& bytes, bool textMode);

// Writes the overlay page as every output file is written: a browser reloading meanwhile gets
// the old page or the new one whole. Nothing on success, else why not.
std::optional<std::string> writeOverlay(const std::filesystem::path& path, const std::string& page);

} // namespace scorvane::report
