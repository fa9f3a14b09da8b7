#include "platform/Console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace scorvane::test {
namespace {

// In a child: standard output and error to a file or to a pipe as told; 0 when
// outputGoesToFiles() says files exactly when both are.
int childStatus(bool outToFile, bool errToFile) {
    char name[] = "/tmp/scorvane-console-XXXXXX";
    const int file = ::mkstemp(name);
    ::unlink(name);
    int pipeEnds[2] = {-1, -1};
    if (file < 0 || ::pipe(pipeEnds) != 0) {
        return 3;
    }
    ::dup2(outToFile ? file : pipeEnds[1], STDOUT_FILENO);
    ::dup2(errToFile ? file : pipeEnds[1], STDERR_FILENO);
    return platform::outputGoesToFiles() == (outToFile && errToFile) ? 0 : 1;
}

// Files take every line, so the printer is given no bound; a pipe may stop taking them. Each
// case in a child of its own, whose standard streams it replaces.
TEST(OutputGoesToFiles, OnlyWhenBothStreamsAreFiles) {
    for (const bool outToFile : {false, true}) {
        for (const bool errToFile : {false, true}) {
            SCOPED_TRACE(std::string("output to a ") + (outToFile ? "file" : "pipe") +
                         ", error to a " + (errToFile ? "file" : "pipe"));
            EXPECT_EXIT(std::_Exit(childStatus(outToFile, errToFile)), testing::ExitedWithCode(0),
                        "");
        }
    }
}

} // namespace
} // namespace scorvane::test
