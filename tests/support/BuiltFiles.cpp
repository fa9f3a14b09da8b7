/*
 * Turns path macros, which the build must define for this source file, into strings. The values
 * are fixed at compile time, and no function checks that its path exists.
 */
#include "BuiltFiles.h"

namespace scorvane::test {

std::string pluginPath() {
    return SCORVANE_PLUGIN_PATH;
}
std::string failingModulePath() {
    return SCORVANE_FAILING_MODULE;
}
std::string simhostLibraryPath() {
    return SCORVANE_SIMHOST_LIBRARY;
}
std::string hostProgram() {
    return SCORVANE_HOST_PROGRAM;
}
std::string reportProgram() {
    return SCORVANE_REPORT_PROGRAM;
}
std::string recorderProgram() {
    return SCORVANE_RECORDER_PROGRAM;
}
std::string gameProgram() {
    return SCORVANE_GAME_PROGRAM;
}
std::string scorvaneProgram() {
    return SCORVANE_PROGRAM;
}
std::string examplesDir() {
    return SCORVANE_EXAMPLES_DIR;
}

} // namespace scorvane::test
