/*
 * Builds a Failure from an errno value; 0 becomes EIO because a zero error_code means success.
 */
#include "SystemError.h"

#include <cerrno>

namespace scorvane::system {

Failure errnoFailure(int number) {
    return failureOf(std::error_code(number != 0 ? number : EIO, std::generic_category()));
}

} // namespace scorvane::system
