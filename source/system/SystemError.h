#pragma once

#include "Result.h"

#include <string>

namespace scorvane::system {

// The failure the C library's errno names; EIO when it names none.
Failure errnoFailure(int number);

// The failure of the system call just made: GetLastError on Windows, errno elsewhere.
Failure lastSystemFailure();

} // namespace scorvane::system
