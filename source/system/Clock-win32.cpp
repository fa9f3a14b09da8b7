/*
 * Converts times through the Windows runtime's calls, which take the result first and return an
 * error code directly.
 */
#include "Clock.h"

#include "SystemError.h"

namespace scorvane::system {

Result<std::tm> localTime(std::time_t when) {
    std::tm local{};
    if (const errno_t failed = localtime_s(&local, &when); failed != 0) {
        return errnoFailure(failed);
    }
    return local;
}

std::tm universalTime(std::time_t when) {
    std::tm utc{};
    gmtime_s(&utc, &when);
    return utc;
}

} // namespace scorvane::system
