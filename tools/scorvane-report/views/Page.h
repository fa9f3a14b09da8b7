#pragma once

#include "season/Report.h"

#include <string>

namespace scorvane::report {

// The report as one self-contained HTML page: the tables and, per game mode, an inline SVG
// chart of the rating with one point per match. It loads nothing from anywhere.
std::string renderHtml(const Report& report);

} // namespace scorvane::report
