/*
 * Reads errno, so call it before anything else can change it.
 */
#include "SystemError.h"

#include <cerrno>

namespace scorvane::system {

Failure lastSystemFailure() {
    return errnoFailure(errno);
}

} // namespace scorvane::system
