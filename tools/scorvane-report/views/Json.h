#pragma once

#include "season/Report.h"

#include <string>

namespace scorvane::report {

// The report as one JSON object.
std::string renderJson(const Report& report);

} // namespace scorvane::report
