#include "LocalTime.h"

#include "system/Clock.h"

#include <ctime>
#include <string>

namespace scorvane {

namespace {

// strftime straight into a buffer: a stream costs more than the rest of the stamp. The
// patterns used are all digits, which no locale changes.
std::string format(const char* pattern, const std::tm& local) {
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, pattern, &local);
    return std::string(text, length);
}

} // namespace

LocalStamps localStamps(std::time_t when) {
    const auto local = system::localTime(when);
    // No local time to be had: UTC still names the moment.
    const std::tm moment = local ? *local : system::universalTime(when);
    return {format("%Y%m%dT%H%M%S", moment), format("%Y-%m-%d", moment)};
}

} // namespace scorvane
