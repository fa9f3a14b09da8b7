/*
 * Gathers every match file found below a folder into one season, adds the checkpoints of its
 * ratings file and builds the report from both.
 */
#include "SeasonReports.h"

#include "matchfile/FolderWalk.h"
#include "season/Season.h"

#include <gtest/gtest.h>

namespace scorvane::test {

report::Report reportOf(const std::filesystem::path& folder, const report::ReportOptions& options) {
    report::Season season;
    const auto search = findMatchFiles(folder);
    for (const auto& path : search.matchFiles) {
        season.read(path);
    }
    EXPECT_TRUE(search.unreadFolders.empty());
    const auto ratings = readRatingsFile(folder / "ratings.csv");
    EXPECT_TRUE(ratings) << ratings.error();
    if (ratings) {
        season.setCheckpoints(ratings->checkpoints);
    }
    const auto built = report::buildReport(season, options);
    EXPECT_TRUE(built.has_value());
    // EXPECT lets the function go on, so after a failed build the caller still gets a default
    // report.
    return built.value_or(report::Report{});
}

} // namespace scorvane::test
