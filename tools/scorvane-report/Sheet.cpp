/*
 * Writes the report's matches as CSV, a header line and then one line per match, with file paths
 * given relative to the folder.
 */
#include "Sheet.h"

#include "CsvFormat.h"

namespace scorvane::report {
namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : "; ") + name;
    }
    return text;
}

} // namespace

std::string renderSheet(const Report& report, const std::filesystem::path& folder) {
    std::string out = std::string(kSheetHeader) + "\n";
    for (const auto& match : report.matches) {
        const auto& stats = match.stats;
        out += formatStamp(match.time) + "," + csvText(match.mode) + ",";
        // The win goes out as 1 or 0. The order of this list must match the columns of
        // kSheetHeader.
        for (const int number :
             {static_cast<int>(stats.win), stats.score, stats.goals, stats.assists, stats.saves,
              stats.shots, stats.mvp, stats.teamScore}) {
            out += std::to_string(number) + ",";
        }
        // A match without a rating change gets an empty cell, so that the later columns stay in
        // place.
        out += match.mmrText + "," + (match.mmrChange ? formatRating(*match.mmrChange) : "") + "," +
               csvText(joined(match.teammates)) + "," + csvText(joined(match.opponents)) + "," +
               csvText(match.file.lexically_relative(folder).generic_string()) + "\n";
    }
    return out;
}

} // namespace scorvane::report
