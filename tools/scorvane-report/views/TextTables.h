#pragma once

#include "season/Report.h"

#include <string>

namespace scorvane::report {

// The report as plain text tables for a terminal.
std::string renderTable(const Report& report);

// Why a --player gets no report: "no matches of NAME[ from DATE on]; the names in the most
// match files: ...", for the terminal.
std::string noMatchesOf(const std::string& player, const Season& season,
                        const ReportOptions& options);

} // namespace scorvane::report
