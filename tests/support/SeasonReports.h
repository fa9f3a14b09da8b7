#pragma once

#include "season/Report.h"

#include <filesystem>

namespace scorvane::test {

// The report of every match file below folder and of the ratings typed in there, as the report
// program builds it; a folder left
// unread or no report fails the test.
report::Report reportOf(const std::filesystem::path& folder,
                        const report::ReportOptions& options = {});

} // namespace scorvane::test
