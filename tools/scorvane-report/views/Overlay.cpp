/*
 * Builds the session overlay as one whole HTML page: the session's wins and losses, a table of
 * game modes, and the latest match. renderOverlay writes the head with the style and script,
 * orders the modes, and lets the append functions add their rows to the same string from top to
 * bottom. The script in the head reads the page's address and only sets classes on the root
 * element, which the style turns into layouts and hidden parts; the text made here is the same for
 * each choice. Class names therefore tie markup, style and script together and have to change in
 * all three.
 */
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
// push the figures off the right edge end in an ellipsis instead. Colours and sizes are
// variables on :root and every element has a class of its own (sv-...), so that OBS's Custom
// CSS can restyle the overlay without knowing its rules.
constexpr const char* kStyle = R"(<style>
:root {
  --sv-background: transparent;
  --sv-text: #fff;
  --sv-outline: #000;
  --sv-win: #4ade80;
  --sv-loss: #f87171;
  --sv-none: #cbd5e1;
  --sv-note: #fde047;
  --sv-font: "Segoe UI", "Helvetica Neue", Arial, sans-serif;
  --sv-size: 26px;
  --sv-session-size: 44px;
  --sv-detail-size: 22px;
  --sv-padding: 12px 20px;
  --sv-player-width: 560px;
  --sv-name-width: 260px;
  --sv-latest-mode-width: 380px;
}
html, body { background: var(--sv-background); margin: 0; }
body, .sv-note {
  padding: var(--sv-padding);
  font: 700 var(--sv-size)/1.2 var(--sv-font);
  color: var(--sv-text);
  white-space: nowrap;
  text-shadow: -2px -2px 0 var(--sv-outline), 2px -2px 0 var(--sv-outline),
               -2px 2px 0 var(--sv-outline), 2px 2px 0 var(--sv-outline), 0 0 8px var(--sv-outline);
}
.sv-session { font-size: var(--sv-session-size); }
.sv-player { font-size: var(--sv-size); opacity: 0.9; }
.sv-player, .sv-name, .sv-latest .sv-mode {
  display: inline-block; overflow: hidden; text-overflow: ellipsis; vertical-align: bottom;
}
.sv-player { max-width: var(--sv-player-width); }
.sv-name { max-width: var(--sv-name-width); }
.sv-latest .sv-mode { max-width: var(--sv-latest-mode-width); }
table { border-collapse: collapse; }
td { padding: 1px 16px 1px 0; }
.sv-up, .sv-win { color: var(--sv-win); }
.sv-down, .sv-loss { color: var(--sv-loss); }
.sv-none { color: var(--sv-none); }
.sv-marks { letter-spacing: 1px; }
.sv-typed { font-size: var(--sv-detail-size); opacity: 0.8; }
.sv-more td { font-size: var(--sv-detail-size); opacity: 0.9; }
.sv-latest { font-size: var(--sv-detail-size); margin-top: 6px; }
.sv-latest + .sv-latest { margin-top: 0; }
.sv-note { white-space: normal; font-size: var(--sv-detail-size); color: var(--sv-note); }
.sv-layout-compact { --sv-session-size: var(--sv-size); }
.sv-layout-compact .sv-session, .sv-layout-compact .sv-modes {
  display: inline-table; vertical-align: middle; margin-right: 16px;
}
.sv-layout-compact .sv-mode ~ .sv-mode, .sv-layout-compact .sv-more,
.sv-layout-compact .sv-latest { display: none; }
.sv-hide-record .sv-session, .sv-hide-player .sv-player, .sv-hide-streak .sv-streak,
.sv-hide-rating .sv-mmr, .sv-hide-rating .sv-change, .sv-hide-last10 .sv-marks,
.sv-hide-streak.sv-hide-rating.sv-hide-last10 .sv-modes, .sv-hide-latest .sv-latest {
  display: none;
}
</style>
)";

// The overlay's own choices, from its address: the file --watch writes and the page scorvane
// serves read them alike. What it does not know is said on the overlay, in a note kept outside
// the body, which scorvane's page swaps as the session moves.
constexpr const char* kChoices = R"(<script>
(function () {
  var parts = ['record', 'player', 'streak', 'rating', 'last10', 'latest'];
  var layouts = ['full', 'compact'];
  var root = document.documentElement, unknown = [];
  new URLSearchParams(location.search).forEach(function (value, name) {
    if (name === 'layout') {
      if (layouts.indexOf(value) >= 0) {
        root.classList.add('sv-layout-' + value);
      } else {
        unknown.push('layout=' + value);
      }
    } else if (name === 'show') {
      var shown = value.split(',');
      shown.forEach(function (part) {
        if (parts.indexOf(part) < 0) { unknown.push('show=' + part); }
      });
      parts.forEach(function (part) {
        if (shown.indexOf(part) < 0) { root.classList.add('sv-hide-' + part); }
      });
    } else {
      unknown.push(name);
    }
  });
  if (unknown.length > 0) {
    var note = document.createElement('div');
    note.className = 'sv-note';
    note.textContent = 'Overlay: not known: ' + unknown.join(', ') +
        ' (layout=full|compact, show=' + parts.join(',') + ')';
    root.appendChild(note);
  }
})();
</script>
)";

// Rows the table has room for below the session line and above the latest match.
constexpr std::size_t kModeRows = 5;

// A change of exactly 0 gets sv-level, which has no rule in the style and so keeps the text's own
// colour.
std::string signedChange(double change) {
    const char* direction = change > 0 ? "sv-up" : change < 0 ? "sv-down" : "sv-level";
    return fmt::format(R"(<span class="sv-change {}">{}</span>)", direction,
                       twoDecimalChange(change));
}

// Writes one row of five cells, the number that appendMore's colspan spans. An unknown rating
// shows "-" and an unknown change leaves its cell empty, so the columns stay lined up. The raw
// strings go out as markup, while the mode's name passes through htmlText first.
void appendMode(std::string& out, const ModeSession& mode) {
    fmt::format_to(std::back_inserter(out),
                   R"(<tr class="sv-mode"><td><span class="sv-name">{}</span></td>)"
                   R"(<td class="sv-streak {}">{}</td><td class="sv-mmr">{}</td><td>{}</td>)"
                   R"(<td class="sv-marks">)",
                   htmlText(modeName(mode.mode)), mode.currentStreak > 0 ? "sv-win" : "sv-loss",
                   streak(mode.currentStreak),
                   mode.mmrNow ? twoDecimals(*mode.mmrNow) +
                                     (mode.ratingSource == RatingSource::checkpoints
                                          ? R"( <span class="sv-typed">typed</span>)"
                                          : "")
                               : "-",
                   mode.mmrChange ? signedChange(*mode.mmrChange) : "");
    // Any mark other than 'W' or 'L' shows as a neutral dash.
    for (const char result : mode.last10) {
        out += result == 'W'   ? "<span class=\"sv-win\">W</span>"
               : result == 'L' ? "<span class=\"sv-loss\">L</span>"
                               : "<span class=\"sv-none\">-</span>";
    }
    out += "</td></tr>\n";
}

// The modes left out of the table, summed in one line.
void appendMore(std::string& out, const std::vector<const ModeSession*>& rest) {
    // Modes at 2-1, 0-1 and 1-0 give "+3 more modes: 3-2". Matches without a result are not part
    // of this line.
    int wins = 0, losses = 0;
    for (const auto* mode : rest) {
        wins += mode->wins;
        losses += mode->losses;
    }
    fmt::format_to(std::back_inserter(out),
                   R"(<tr class="sv-more"><td colspan="5">+{} more mode{}: {}-{}</td></tr>)"
                   "\n",
                   rest.size(), rest.size() == 1 ? "" : "s", wins, losses);
}

// Writes two lines, the outcome and then the figures. mode is the session's entry for this match's
// mode, or null when there is none, and the rating change is then left out.
void appendLatest(std::string& out, const SessionMatch& match, const ModeSession* mode) {
    const auto& stats = match.stats;
    // Both this iterator and += write at the end of out, so the two can be mixed and the pieces
    // still come in the order of the statements.
    auto to = std::back_inserter(out);
    const auto outcome = outcomeOf(stats.win, match.decided);
    fmt::format_to(
        to, R"(<div class="sv-latest"><span class="{}">{}</span> <span class="sv-mode">{}</span>)",
        outcome == Outcome::win    ? "sv-win"
        : outcome == Outcome::loss ? "sv-loss"
                                   : "sv-none",
        outcome == Outcome::win    ? "WIN"
        : outcome == Outcome::loss ? "LOSS"
                                   : "NO RESULT",
        htmlText(modeName(match.mode)));
    if (mode != nullptr && mode->latestChange) {
        out += " " + signedChange(*mode->latestChange);
    }
    if (stats.mvp != 0) {
        out += " &middot; <span class=\"sv-mvp\">MVP</span>";
    }
    out += "</div>\n<div class=\"sv-latest\">";
    const struct {
        const char* label;
        const char* kind;
        std::int32_t number;
    } figures[] = {{"Score", "sv-score", stats.score},
                   {"Goals", "sv-goals", stats.goals},
                   {"Assists", "sv-assists", stats.assists},
                   {"Saves", "sv-saves", stats.saves},
                   {"Shots", "sv-shots", stats.shots}};
    for (const auto& figure : figures) {
        // The first figure is known by its own kind pointer, and each later one gets the dot
        // before it: "Score 420 · Goals 2".
        fmt::format_to(to, R"({}{} <span class="{}">{}</span>)",
                       figure.kind == figures[0].kind ? "" : " &middot; ", figure.label,
                       figure.kind, figure.number);
    }
    out += "</div>\n";
}

} // namespace

std::string renderOverlay(const std::string& player, const SessionSummary& session,
                          const std::optional<SessionMatch>& latest) {
    // The refresh reloads the page from its own address every 2 seconds. The address keeps its
    // parameters, so the script sets the same layout and hidden parts again after each load.
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta http-equiv=\"refresh\" content=\"2\">\n"
                      "<title>Session</title>\n";
    out += kStyle;
    out += kChoices;
    out += "</head>\n<body>\n";
    // The bracket with the count of matches without a result appears only above 0, so most
    // sessions read plainly as "3 - 1" and the player's name.
    fmt::format_to(
        std::back_inserter(out),
        R"(<div class="sv-session"><span class="sv-wins sv-win">{}</span> - )"
        R"(<span class="sv-losses sv-loss">{}</span>{} <span class="sv-player">{}</span></div>)"
        "\n",
        session.wins, session.losses,
        session.noResult > 0
            ? fmt::format(R"( <span class="sv-none">({} no result)</span>)", session.noResult)
            : std::string(),
        htmlText(player));
    // The mode being played first, then the others by when they were last played.
    std::vector<const ModeSession*> modes;
    const ModeSession* latestMode = nullptr;
    // The table sorts pointers into session.modes instead of copying the entries, and latestMode
    // is one of them. It stays null without a latest match or when no mode has the same text.
    for (const auto& mode : session.modes) {
        modes.push_back(&mode);
        if (latest && mode.mode == latest->mode) {
            latestMode = &mode;
        }
    }
    // Larger pairs go first and true is larger than false, so latestMode leads whatever its time.
    // With latestMode null the first half is false for each mode and the time alone decides. The
    // first row matters beyond its looks: the compact layout hides every mode row after it.
    std::stable_sort(modes.begin(), modes.end(), [&](const ModeSession* a, const ModeSession* b) {
        return std::pair(a == latestMode, a->latestTime) >
               std::pair(b == latestMode, b->latestTime);
    });
    if (!modes.empty()) {
        // The line for the left-out modes takes a row of its own, so the table stays within
        // kModeRows: five modes get five rows, while six get four and "+2 more modes".
        const auto shown = modes.size() <= kModeRows ? modes.size() : kModeRows - 1;
        out += "<table class=\"sv-modes\">\n";
        for (std::size_t i = 0; i < shown; ++i) {
            appendMode(out, *modes[i]);
        }
        if (shown < modes.size()) {
            // The two iterators make a new vector of the pointers from shown on, in the order just
            // sorted.
            appendMore(out, {modes.begin() + static_cast<std::ptrdiff_t>(shown), modes.end()});
        }
        out += "</table>\n";
    }
    // Without a latest match both of its lines are left out, and the page ends after the table.
    if (latest) {
        appendLatest(out, *latest, latestMode);
    }
    out += "</body>\n</html>\n";
    return out;
}

} // namespace scorvane::report
