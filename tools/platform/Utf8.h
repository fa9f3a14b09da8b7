#pragma once

#include <string>
#include <vector>

// Every text the programs handle is UTF-8; Windows keeps arguments in UTF-16 or a code page.
namespace scorvane::platform {

// The arguments after the program's name. Windows hands main() text in the ANSI code page, so
// there they are read again from the UTF-16 command line.
std::vector<std::string> programArguments(int argc, char** argv);

} // namespace scorvane::platform
