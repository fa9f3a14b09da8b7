/*
 * Converts times through the reentrant POSIX calls, which fill the caller's own tm instead of one
 * shared by all threads.
 */
#include "Clock.h"

#include "SystemError.h"

#include <cerrno>

namespace scorvane::system {

Result<std::tm> localTime(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        return errnoFailure(errno);
    }
    return local;
}

std::tm universalTime(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    return utc;
}

} // namespace scorvane::system
