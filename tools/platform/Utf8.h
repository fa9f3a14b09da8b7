#pragma once

#include <string>
#include <vector>

// Every text the programs handle is UTF-8; Windows keeps arguments in UTF-16 or a code page.
namespace scorvane::platform {

// The arguments after the program's name. Windows hands main() text in the ANSI code page, so
// there they are read again from the UTF-16 command line.
std::vector<std::string> programArguments(int argc, char** argv);

// An argument written into a Windows command line so that the started program's C runtime (and
// CommandLineToArgvW) splits it back into exactly this text: quoted when it holds white space or
// a quote, the backslashes before a quote (or the closing one) doubled.
std::wstring commandLineArgument(const std::wstring& argument);

} // namespace scorvane::platform
