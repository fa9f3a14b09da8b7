#include "Sheet.h"

#include "matchfile/CsvFormat.h"

namespace scorvane::report {
namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : "; ") + name;
    }
    return text;
}

// As UTF-8 on every system: a narrow string on Windows would be in the code page, and fail on
// names outside it.
std::string relativePath(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const auto text = file.lexically_relative(folder).generic_u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

std::string renderSheet(const Report& report, const std::filesystem::path& folder) {
    // A byte-order mark, as Excel writes "CSV UTF-8": without it Excel opens the file in the
    // system's code page and garbles every name outside ASCII.
    std::string out = "\xEF\xBB\xBF" + std::string(kSheetHeader) + "\n";
    for (const auto& match : report.matches) {
        const auto& stats = match.stats;
        out += formatStamp(match.time) + "," + csvText(match.mode) + ",";
        for (const int number :
             {static_cast<int>(stats.win), match.decided ? 0 : 1, stats.score, stats.goals,
              stats.assists, stats.saves, stats.shots, stats.mvp, stats.teamScore}) {
            out += std::to_string(number) + ",";
        }
        out += match.mmrText + "," + (match.mmrChange ? formatRating(*match.mmrChange) : "") + "," +
               csvText(joined(match.teammates)) + "," + csvText(joined(match.opponents)) + "," +
               csvText(relativePath(match.file, folder)) + "\n";
    }
    return out;
}

} // namespace scorvane::report
