#pragma once

#include <string>

// Where the build put the programs and the module the tests run, and the bundled examples.
// Only BuiltFiles.cpp knows the build's folders, so every other test file compiles the same in
// any clone and a compiler cache filled by one clone serves the next.
namespace scorvane::test {

std::string pluginPath();
std::string failingModulePath();
std::string simhostLibraryPath();
std::string hostProgram();
std::string reportProgram();
std::string recorderProgram();
std::string gameProgram();
std::string scorvaneProgram();
std::string examplesDir();

} // namespace scorvane::test
