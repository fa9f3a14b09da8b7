#pragma once

#include "Result.h"

#include <ctime>

namespace scorvane::system {

// `when` in the machine's local time; fails when the system has none for it.
Result<std::tm> localTime(std::time_t when);
// `when` in UTC.
std::tm universalTime(std::time_t when);

} // namespace scorvane::system
