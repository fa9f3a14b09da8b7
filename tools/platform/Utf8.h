#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Every text the programs handle is UTF-8; Windows keeps arguments and paths in UTF-16 or a
// code page, and only the functions here convert.
namespace scorvane::platform {

// The arguments after the program's name. Windows hands main() text in the ANSI code page, so
// there they are read again from the UTF-16 command line.
std::vector<std::string> programArguments(int argc, char** argv);

// A path from UTF-8 text, and its UTF-8 text: on Windows path::string() gives the ANSI code
// page, which cannot name every folder.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Path(const std::filesystem::path& path);

#if defined(_WIN32)
// UTF-8 text as the UTF-16 the system's wide functions take, and back.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view wide);
#endif

} // namespace scorvane::platform
