#include "ScorvanePlugin.h"

#include <iomanip>
#include <locale>
#include <sstream>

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
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::put_time(&local, pattern.c_str());
    return text.str();
}
