#include "Overlay.h"

#include "ReportTexts.h"
#include "SafeText.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace scorvane::report {
namespace {

// Sized for a 1000x400 browser source: every line keeps to one line, and names that could
// push the figures off the right edge end in an ellipsis instead.
constexpr const char* kStyle = R"(<style>
html, body { background: transparent; margin: 0; }
body {
  padding: 12px 20px;
  font: 700 26px/1.2 "Segoe UI", "Helvetica Neue", Arial, sans-serif;
  color: #fff;
  white-space: nowrap;
  text-shadow: -2px -2px 0 #000, 2px -2px 0 #000, -2px 2px 0 #000, 2px 2px 0 #000,
               0 0 8px #000;
}
.session { font-size: 44px; }
.player { font-size: 26px; opacity: 0.9; }
.player, .name, .latest .mode {
  display: inline-block; overflow: hidden; text-overflow: ellipsis; vertical-align: bottom;
}
.player { max-width: 560px; }
.name { max-width: 260px; }
.latest .mode { max-width: 380px; }
table { border-collapse: collapse; }
td { padding: 1px 16px 1px 0; }
.up, .win { color: #4ade80; }
.down, .loss { color: #f87171; }
.none { color: #cbd5e1; }
.marks { letter-spacing: 1px; }
.typed { font-size: 18px; opacity: 0.8; }
.more td { font-size: 22px; opacity: 0.9; }
.latest { font-size: 22px; margin-top: 6px; }
.latest + .latest { margin-top: 0; }
</style>
)";

// Rows the table has room for below the session line and above the latest match.
constexpr std::size_t kModeRows = 5;

std::string signedChange(double change) {
    const char* direction = change > 0 ? "up" : change < 0 ? "down" : "level";
    return fmt::format(R"(<span class="change {}">{}</span>)", direction, twoDecimalChange(change));
}

void appendMode(std::string& out, const ModeSession& mode) {
    fmt::format_to(std::back_inserter(out),
                   R"(<tr class="mode"><td><span class="name">{}</span></td>)"
                   R"(<td class="streak {}">{}</td><td class="mmr">{}</td><td>{}</td>)"
                   R"(<td class="marks">)",
                   htmlText(modeName(mode.mode)), mode.currentStreak > 0 ? "win" : "loss",
                   streak(mode.currentStreak),
                   mode.mmrNow
                       ? twoDecimals(*mode.mmrNow) + (mode.ratingSource == RatingSource::checkpoints
                                                          ? R"( <span class="typed">typed</span>)"
                                                          : "")
                       : "-",
                   mode.mmrChange ? signedChange(*mode.mmrChange) : "");
    for (const char result : mode.last10) {
        out += result == 'W'   ? "<span class=\"win\">W</span>"
               : result == 'L' ? "<span class=\"loss\">L</span>"
                               : "<span class=\"none\">-</span>";
    }
    out += "</td></tr>\n";
}

// The modes left out of the table, summed in one line.
void appendMore(std::string& out, const std::vector<const ModeSession*>& rest) {
    int wins = 0, losses = 0;
    for (const auto* mode : rest) {
        wins += mode->wins;
        losses += mode->losses;
    }
    fmt::format_to(std::back_inserter(out),
                   R"(<tr class="more"><td colspan="5">+{} more mode{}: {}-{}</td></tr>)"
                   "\n",
                   rest.size(), rest.size() == 1 ? "" : "s", wins, losses);
}

void appendLatest(std::string& out, const SessionMatch& match, const ModeSession* mode) {
    const auto& stats = match.stats;
    auto to = std::back_inserter(out);
    const auto outcome = outcomeOf(stats.win, match.decided);
    fmt::format_to(to,
                   R"(<div class="latest"><span class="{}">{}</span> <span class="mode">{}</span>)",
                   outcome == Outcome::win    ? "win"
                   : outcome == Outcome::loss ? "loss"
                                              : "none",
                   outcome == Outcome::win    ? "WIN"
                   : outcome == Outcome::loss ? "LOSS"
                                              : "NO RESULT",
                   htmlText(modeName(match.mode)));
    if (mode != nullptr && mode->latestChange) {
        out += " " + signedChange(*mode->latestChange);
    }
    if (stats.mvp != 0) {
        out += " &middot; <span class=\"mvp\">MVP</span>";
    }
    out += "</div>\n<div class=\"latest\">";
    const struct {
        const char* label;
        const char* kind;
        std::int32_t number;
    } figures[] = {{"Score", "score", stats.score},
                   {"Goals", "goals", stats.goals},
                   {"Assists", "assists", stats.assists},
                   {"Saves", "saves", stats.saves},
                   {"Shots", "shots", stats.shots}};
    for (const auto& figure : figures) {
        fmt::format_to(to, R"({}{} <span class="{}">{}</span>)",
                       figure.kind == figures[0].kind ? "" : " &middot; ", figure.label,
                       figure.kind, figure.number);
    }
    out += "</div>\n";
}

} // namespace

std::string renderOverlay(const std::string& player, const SessionSummary& session,
                          const std::optional<SessionMatch>& latest) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta http-equiv=\"refresh\" content=\"2\">\n"
                      "<title>Session</title>\n";
    out += kStyle;
    out += "</head>\n<body>\n";
    fmt::format_to(
        std::back_inserter(out),
        R"(<div class="session"><span class="wins win">{}</span> - )"
        R"(<span class="losses loss">{}</span>{} <span class="player">{}</span></div>)"
        "\n",
        session.wins, session.losses,
        session.noResult > 0
            ? fmt::format(R"( <span class="none">({} no result)</span>)", session.noResult)
            : std::string(),
        htmlText(player));
    // The mode being played first, then the others by when they were last played.
    std::vector<const ModeSession*> modes;
    const ModeSession* latestMode = nullptr;
    for (const auto& mode : session.modes) {
        modes.push_back(&mode);
        if (latest && mode.mode == latest->mode) {
            latestMode = &mode;
        }
    }
    std::stable_sort(modes.begin(), modes.end(), [&](const ModeSession* a, const ModeSession* b) {
        return std::pair(a == latestMode, a->latestTime) >
               std::pair(b == latestMode, b->latestTime);
    });
    if (!modes.empty()) {
        const auto shown = modes.size() <= kModeRows ? modes.size() : kModeRows - 1;
        out += "<table>\n";
        for (std::size_t i = 0; i < shown; ++i) {
            appendMode(out, *modes[i]);
        }
        if (shown < modes.size()) {
            appendMore(out, {modes.begin() + static_cast<std::ptrdiff_t>(shown), modes.end()});
        }
        out += "</table>\n";
    }
    if (latest) {
        appendLatest(out, *latest, latestMode);
    }
    out += "</body>\n</html>\n";
    return out;
}

} // namespace scorvane::report
