/*
 * Wraps GetLastError's code, so call it before another system call replaces it.
 */
#include "SystemError.h"

#include <windows.h>

namespace scorvane::system {

Failure lastSystemFailure() {
    return failureOf(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

} // namespace scorvane::system
