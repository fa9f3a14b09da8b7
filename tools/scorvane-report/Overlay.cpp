/*
 * Builds the overlay as one self-contained HTML page: the session's wins and losses with the
 * player, a table row per game mode, and the latest match if there is one. renderOverlay() only
 * makes the string, and writeOverlay() hands a page to the shared output writer. The page reloads
 * itself, so writing the file again is enough to update what is on show.
 */
#include "Overlay.h"

#include "OutputFile.h"
#include "Render.h"

#include <array>
#include <charconv>
#include <cmath>

namespace scorvane::report {
namespace {

// The four hard shadows, one to each corner, form a black outline that keeps white text readable
// on whatever lies behind the transparent page.
constexpr const char* kStyle = R"(<style>
html, body { background: transparent; margin: 0; }
body {
  padding: 16px 24px;
  font: 700 34px/1.3 "Segoe UI", "Helvetica Neue", Arial, sans-serif;
  color: #fff;
  text-shadow: -2px -2px 0 #000, 2px -2px 0 #000, -2px 2px 0 #000, 2px 2px 0 #000,
               0 0 8px #000;
}
.session { font-size: 52px; }
.player { font-size: 30px; opacity: 0.9; }
table { border-collapse: collapse; }
td { padding: 2px 22px 2px 0; white-space: nowrap; }
.up, .win { color: #4ade80; }
.down, .loss { color: #f87171; }
.marks { letter-spacing: 4px; }
.latest { font-size: 28px; margin-top: 8px; }
</style>
)";

std::string modeName(const std::string& mode) {
    return mode.empty() ? "(no game mode)" : mode;
}

// Writes five cells whatever is known, so the columns line up between modes: a missing rating
// becomes a dash and a missing change an empty cell.
void appendMode(std::string& out, const ModeSession& mode) {
    out += "<tr class=\"mode\"><td class=\"name\">" + htmlText(modeName(mode.mode)) + "</td>";
    out += "<td class=\"streak ";
    out += mode.currentStreak > 0 ? "win" : "loss";
    out += "\">" + streakText(mode.currentStreak) + "</td>";
    out += "<td class=\"mmr\">" + (mode.mmrNow ? twoDecimals(*mode.mmrNow) : "-") + "</td>";
    if (mode.mmrChange) {
        const double change = *mode.mmrChange;
        // "level" has no rule in kStyle, so an unchanged rating keeps the white of the body.
        const char* direction = change > 0 ? "up" : change < 0 ? "down" : "level";
        out += "<td class=\"change " + std::string(direction) + "\">" + (change > 0 ? "+" : "") +
               twoDecimals(change) + "</td>";
    } else {
        out += "<td class=\"change\"></td>";
    }
    out += "<td class=\"marks\">";
    // One mark per character, in the order of last10; anything but 'W' is shown as a loss.
    for (const char result : mode.last10) {
        out += result == 'W' ? "<span class=\"win\">W</span>" : "<span class=\"loss\">L</span>";
    }
    out += "</td></tr>\n";
}

void appendLatest(std::string& out, const SessionMatch& match) {
    const auto& stats = match.stats;
    out += "<div class=\"latest\"><span class=\"";
    // Each text closes the class attribute opened above and then gives the label, so colour and
    // word cannot disagree.
    out += stats.win ? "win\">WIN" : "loss\">LOSS";
    // Mode and player names are free text and pass through htmlText(), or a "<" in one would be
    // read as markup. The numbers need no escaping.
    out += "</span> " + htmlText(modeName(match.mode));
    out += " &middot; Score <span class=\"score\">" + std::to_string(stats.score) + "</span>";
    out += " &middot; Goals <span class=\"goals\">" + std::to_string(stats.goals) + "</span>";
    out += " &middot; Assists <span class=\"assists\">" + std::to_string(stats.assists) + "</span>";
    out += " &middot; Saves <span class=\"saves\">" + std::to_string(stats.saves) + "</span>";
    out += " &middot; Shots <span class=\"shots\">" + std::to_string(stats.shots) + "</span>";
    if (stats.mvp != 0) {
        out += " &middot; <span class=\"mvp\">MVP</span>";
    }
    out += "</div>\n";
}

} // namespace

std::string renderOverlay(const std::string& player, const SessionSummary& session,
                          const std::optional<SessionMatch>& latest) {
    // The refresh tag loads the page anew every 2 seconds without any script.
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta http-equiv=\"refresh\" content=\"2\">\n"
                      "<title>Session</title>\n";
    out += kStyle;
    out += "</head>\n<body>\n";
    out += "<div class=\"session\"><span class=\"wins win\">" + std::to_string(session.wins) +
           "</span> - <span class=\"losses loss\">" + std::to_string(session.losses) +
           "</span> <span class=\"player\">" + htmlText(player) + "</span></div>\n";
    // An empty session gets no table at all, just the line of zero wins and losses.
    if (!session.modes.empty()) {
        out += "<table>\n";
        for (const auto& mode : session.modes) {
            appendMode(out, mode);
        }
        out += "</table>\n";
    }
    if (latest) {
        appendLatest(out, *latest);
    }
    out += "</body>\n</html>\n";
    return out;
}

std::optional<std::string> writeOverlay(const std::filesystem::path& path,
                                        const std::string& page) {
    return writeOutputFile(path, page, false);
}

} // namespace scorvane::report
