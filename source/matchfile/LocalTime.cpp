#include "LocalTime.h"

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
    std::tm local{};
#if defined(_WIN32)
    const bool converted = localtime_s(&local, &when) == 0;
#else
    const bool converted = localtime_r(&when, &local) != nullptr;
#endif
    if (!converted) {
        // No local time to be had: UTC still names the moment.
#if defined(_WIN32)
        gmtime_s(&local, &when);
#else
        gmtime_r(&when, &local);
#endif
    }
    return {format("%Y%m%dT%H%M%S", local), format("%Y-%m-%d", local)};
}

} // namespace scorvane
