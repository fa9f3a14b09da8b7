/*
 * Builds the plain text for the terminal: the whole report as tables, or one line saying why a
 * player has none. The report goes out from top to bottom into one string: player and files,
 * headline, then the mode, day and companion tables, ending early when there are no modes. Names
 * from match files pass through terminalText before they reach the output, and one season-wide
 * flag decides whether the tables get a "No result" column.
 */
#include "TextTables.h"

#include "ReportTexts.h"
#include "SafeText.h"

#include <tuple>

namespace scorvane::report {
namespace {

// The first few of the player's teammates or opponents; the JSON has them all.
constexpr std::size_t kCompanionsInTable = 10;

std::string headlineText(const SeasonTotal& total) {
    std::string text;
    for (const auto& fact : headlineFacts(total)) {
        // The still empty text marks the first fact: two facts a and b give "Season: a, b", none
        // gives an empty text.
        text += (text.empty() ? "Season: " : ", ") + fact;
    }
    return text;
}

} // namespace

std::string renderTable(const Report& report) {
    std::string out = "Player: " + terminalText(report.player) + " (" + terminalText(report.why) +
                      ")\n" + filesLine(report) + "\n\n";
    if (report.modes.empty()) {
        return out + "No matches of " + terminalText(report.player) + ".\n";
    }
    out += headlineText(report.total) + "\n";
    if (const auto best = bestLine(report); !best.empty()) {
        out += best + "\n";
    }
    out += "\n";
    // Header and rows must both follow this flag: a column added to only one of them would put the
    // figures under the wrong headings.
    const bool noResult = report.total.noResult > 0;
    std::vector<Row> modes;
    std::vector<int> modeCounts;
    for (const auto& mode : report.modes) {
        modes.push_back(modeRow(mode, terminalText(modeName(mode))));
        // Collected in step with the rows, since addNoResult takes the counts in row order.
        modeCounts.push_back(mode.noResult);
    }
    if (noResult) {
        addNoResult(modes, modeCounts);
    }
    appendTable(out, noResult ? withNoResult(kModeHeader) : kModeHeader, modes);
    out += std::string(kAveragesNote) + "\n";
    if (const auto note = typedNote(report.modes)) {
        out += *note + "\n";
    }
    std::vector<Row> days;
    std::vector<int> dayCounts;
    for (const auto& day : report.days) {
        days.push_back(dayRow(day));
        dayCounts.push_back(day.noResult);
    }
    if (noResult) {
        addNoResult(days, dayCounts);
    }
    out += "\n";
    appendTable(out, noResult ? withNoResult(kDayHeader) : kDayHeader, days);
    // The lists go in as pointers, so that the tuples don't copy them.
    for (const auto& [side, plural, companions] :
         {std::tuple{"Teammate", "teammates", &report.teammates},
          std::tuple{"Opponent", "opponents", &report.opponents}}) {
        if (companions->empty()) {
            continue;
        }
        out += "\n";
        appendTable(out, companionHeader(side, noResult),
                    companionRows(*companions, kCompanionsInTable, terminalText, noResult));
        if (const auto more = moreLine(*companions, kCompanionsInTable, plural); !more.empty()) {
            out += more + "\n";
        }
    }
    return out;
}

std::string noMatchesOf(const std::string& player, const Season& season,
                        const ReportOptions& options) {
    constexpr std::size_t kShown = 5;
    const auto names = namesByFileCount(season, options);
    std::string text = "no matches of " + terminalText(player) +
                       (options.since ? " from " + formatDate(*options.since) + " on" : "") +
                       "; the names in the most match files: ";
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
        text += (i > 0 ? ", " : "") + terminalText(names[i].name) + " (" +
                std::to_string(names[i].files) + ")";
    }
    // Seven names give five and ", and 2 more"; exactly five give no ending.
    if (names.size() > kShown) {
        text += ", and " + std::to_string(names.size() - kShown) + " more";
    }
    return text;
}

} // namespace scorvane::report
