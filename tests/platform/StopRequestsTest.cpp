#include "platform/StopRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace scorvane::test {
namespace {

// A stop request stays for the life of the process, so each case runs in a child of its own.
// The child exits with 0 when the stop was seen; a signal left uncaught ends it instead.

TEST(StopRequests, EachStopSignalIsCaughtAndRemembered) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                platform::catchStopRequests();
                if (platform::stopRequested()) {
                    std::_Exit(2);
                }
                std::raise(signal);
                std::_Exit(platform::stopRequested() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << "signal " << signal;
    }
}

// An hour's sleep ends once a stop is asked for, whether before or while it sleeps; a sleep
// that never looks would hold the test until ctest ends it.
TEST(StopRequests, AStopEndsASleep) {
    EXPECT_EXIT(
        {
            platform::catchStopRequests();
            std::thread other([] { std::raise(SIGTERM); });
            platform::sleepUnlessStopped(std::chrono::hours(1));
            other.join();
            std::_Exit(platform::stopRequested() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace scorvane::test
