#pragma once

#include "system/Unicode.h"

#include <string>
#include <vector>

// Every text the programs handle is UTF-8; Windows keeps arguments in UTF-16 or a code page.
namespace scorvane::platform {

// The arguments after the program's name. Windows hands main() text in the ANSI code page, so
// there they are read again from the UTF-16 command line.
std::vector<std::string> programArguments(int argc, char** argv);

// The system room converts paths and wide text; the programs name them here as they always did.
using system::narrow;
using system::pathFromUtf8;
using system::utf8Path;
using system::widen;

} // namespace scorvane::platform
