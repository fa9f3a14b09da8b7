#include "ScorvanePlugin.h"

#include <ctime>
#include <string>

std::string ScorvanePlugin::formatLocalTime(std::string pattern, std::time_t when) {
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
    // strftime straight into a buffer: a stream costs more than the rest of the stamp. The
    // patterns used are all digits, which no locale changes.
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, pattern.c_str(), &local);
    return std::string(text, length);
}
