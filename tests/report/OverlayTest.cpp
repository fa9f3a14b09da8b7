// The overlay page as the watch writes it, read as text: what a browser would show, without one.
#include "scorvane-report/views/Overlay.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace scorvane::report {
namespace {

using test::occurrences;

// Contains both a tag and a src attribute, so the searches below can tell whether it reached the
// page as markup.
const std::string kHostile = "<img src=x onerror=alert(1)>";

// Builds one mode's row. A streak above 0 is a run of wins, below 0 a run of losses: 2 is shown as
// W2, -2 as L2 and 0 as a dash. last10 has one character for each mark, in the order shown. An
// empty optional means that there is no rating or change to show.
ModeSession mode(std::string name, int streak, std::optional<double> now,
                 std::optional<double> change, std::string last10,
                 std::optional<double> latestChange = std::nullopt) {
    ModeSession session;
    session.latestChange = latestChange;
    session.mode = std::move(name);
    session.currentStreak = streak;
    session.mmrNow = now;
    session.mmrChange = change;
    session.last10 = std::move(last10);
    return session;
}

// The five figures all differ, so two that changed places on the page would be noticed. The mode
// is markup and has to be escaped as well. decided keeps its default here; the test of a match
// without a winner clears it.
SessionMatch latestMatch(bool win, std::int32_t mvp) {
    SessionMatch match;
    match.mode = "<b>Duel</b>";
    match.stats.win = win;
    match.stats.score = 300;
    match.stats.goals = 7;
    match.stats.assists = 2;
    match.stats.saves = 5;
    match.stats.shots = 9;
    match.stats.mvp = mvp;
    return match;
}

// Four modes cover the forms a row can take: a loss, a gain, a mode without name or marks, and one
// without a rating. The exact fragments below tie each figure to its class and place.
TEST(Overlay, ShowsEveryFigureEscapedOnAPageThatLoadsNothing) {
    SessionSummary session;
    session.wins = 2;
    session.losses = 3;
    // The first mode has two different changes: -8.75 belongs in its row, -4.5 in the line of the
    // latest match, which was played in the same mode. Mixing them up breaks both fragments.
    session.modes = {mode("<b>Duel</b>", -2, 681.25, -8.75, "LL", -4.5),
                     mode("Doubles_Ranked", 2, 1121.0, 21.0, "WLW"), mode("", 0, 700.0, 0.0, ""),
                     mode("Hoops", 1, std::nullopt, std::nullopt, "W")};
    const auto page = renderOverlay(kHostile, session, latestMatch(false, 1));

    EXPECT_EQ(occurrences(page, "<meta http-equiv=\"refresh\" content=\"2\">"), 1u);
    // The player's name keeps its src=x as plain text, so the search is for src=" with the quote.
    // "<img" and "<b>" would turn up if the player's or a mode's name were left unescaped.
    for (const char* outside : {"src=\"", "href", "url(", "@import", "<img", "<b>"}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    // One script, its own, which reads its address and reaches nothing, and never takes text
    // from it as markup.
    ASSERT_EQ(occurrences(page, "<script"), 1u);
    // The assertion before this guarantees that the tag is found. The slice ends before the
    // closing tag, so the searches cover the script and not the rest of the page.
    const auto from = page.find("<script");
    const auto script = page.substr(from, page.find("</script>", from) - from);
    // "src" without a quote is strict enough to fail as well if the player's name were copied into
    // the script.
    for (const char* reach : {"fetch", "XMLHttpRequest", "EventSource", "import", "innerHTML",
                              "write(", "src", "location.href", "eval"}) {
        EXPECT_EQ(script.find(reach), std::string::npos) << reach;
    }
    for (const char* shown : {
             "<span class=\"sv-wins sv-win\">2</span> - <span class=\"sv-losses sv-loss\">3</span> "
             "<span class=\"sv-player\">&lt;img src=x onerror=alert(1)&gt;</span>",
             "<tr class=\"sv-mode\"><td><span class=\"sv-name\">&lt;b&gt;Duel&lt;/b&gt;</span></td>"
             "<td class=\"sv-streak sv-loss\">L2</td><td class=\"sv-mmr\">681.25</td>"
             "<td><span class=\"sv-change sv-down\">-8.75</span></td><td class=\"sv-marks\"><span "
             "class=\"sv-loss\">L</span><span class=\"sv-loss\">L</span></td></tr>",
             "<tr class=\"sv-mode\"><td><span class=\"sv-name\">Doubles_Ranked</span></td>"
             "<td class=\"sv-streak sv-win\">W2</td><td class=\"sv-mmr\">1121.00</td>"
             "<td><span class=\"sv-change sv-up\">+21.00</span></td><td class=\"sv-marks\"><span "
             "class=\"sv-win\">W</span><span class=\"sv-loss\">L</span><span "
             "class=\"sv-win\">W</span></td></tr>",
             // No game mode, no match yet, the rating where it started.
             "<tr class=\"sv-mode\"><td><span class=\"sv-name\">(no game mode)</span></td>"
             "<td class=\"sv-streak sv-loss\">-</td><td class=\"sv-mmr\">700.00</td>"
             "<td><span class=\"sv-change sv-level\">0.00</span></td><td "
             "class=\"sv-marks\"></td></tr>",
             // No rating to go by.
             "<tr class=\"sv-mode\"><td><span class=\"sv-name\">Hoops</span></td><td "
             "class=\"sv-streak sv-win\">W1</td><td class=\"sv-mmr\">-</td><td></td>",
             // The latest match's own change, and its figures a line of their own.
             "<div class=\"sv-latest\"><span class=\"sv-loss\">LOSS</span> <span "
             "class=\"sv-mode\">&lt;b&gt;Duel&lt;/b&gt;</span> <span class=\"sv-change "
             "sv-down\">-4.50</span> &middot; <span class=\"sv-mvp\">MVP</span></div>\n<div "
             "class=\"sv-latest\">Score <span class=\"sv-score\">300</span> &middot; Goals <span "
             "class=\"sv-goals\">7</span> &middot; Assists <span class=\"sv-assists\">2</span> "
             "&middot; Saves <span class=\"sv-saves\">5</span> &middot; Shots <span "
             "class=\"sv-shots\">9</span></div>",
         }) {
        // Exactly one: zero means that a figure is missing or differently marked up, two that a
        // row or line was written twice.
        EXPECT_EQ(occurrences(page, shown), 1u) << shown << "\n" << page;
    }
}

// A match without a winner is shown as such, counted apart, and marked neither W nor L.
TEST(Overlay, ShowsAMatchWithoutAWinnerApart) {
    // The undecided match is in noResult and not in losses, so the heading must read 2 - 1 with
    // the third figure in brackets. In last10 its mark is the dash between L and W.
    SessionSummary session;
    session.wins = 2;
    session.losses = 1;
    session.noResult = 1;
    session.modes = {mode("Duel", 1, 700.0, 0.0, "WL-W")};
    auto latest = latestMatch(false, 0);
    // win is false as well, so a page that looked at win alone would call this match a loss.
    latest.decided = false;
    const auto page = renderOverlay("Nova7", session, latest);
    for (const char* shown : {
             "<span class=\"sv-wins sv-win\">2</span> - <span class=\"sv-losses sv-loss\">1</span> "
             "<span "
             "class=\"sv-none\">(1 no result)</span> <span class=\"sv-player\">Nova7</span>",
             "<span class=\"sv-win\">W</span><span class=\"sv-loss\">L</span><span "
             "class=\"sv-none\">-</span><span class=\"sv-win\">W</span>",
             "<div class=\"sv-latest\"><span class=\"sv-none\">NO RESULT</span>",
         }) {
        EXPECT_EQ(occurrences(page, shown), 1u) << shown << "\n" << page;
    }
    // The brackets limit the search to the text of an element, so a class name or style rule
    // cannot trip it.
    EXPECT_EQ(page.find(">LOSS<"), std::string::npos);
}

// The table of modes and the latest match are optional parts: without data they must be left out
// whole, not shown empty.
TEST(Overlay, ShowsOnlyWhatTheSessionHas) {
    const struct {
        const char* what;
        bool modes;
        std::optional<SessionMatch> latest;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"before the first match",
         false,
         std::nullopt,
         {"<span class=\"sv-wins sv-win\">0</span> - <span class=\"sv-losses sv-loss\">0</span>"},
         {"<table class=\"sv-modes\">", "class=\"sv-latest\""}},
        {"a win without MVP",
         true,
         latestMatch(true, 0),
         {"<table class=\"sv-modes\">",
          "<div class=\"sv-latest\"><span class=\"sv-win\">WIN</span>"},
         {"MVP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new summary for each case. The win case fills in no totals, as its texts concern the
        // table and the latest match.
        SessionSummary session;
        if (c.modes) {
            session.modes = {mode("Duel", 1, 700.0, 5.0, "W")};
        }
        const auto page = renderOverlay("Nova7", session, c.latest);
        for (const auto& text : c.present) {
            EXPECT_EQ(occurrences(page, text), 1u) << text << "\n" << page;
        }
        // Searched for in the whole page, style and script included, so "MVP" may not stand
        // anywhere when the player was not MVP.
        for (const auto& text : c.absent) {
            EXPECT_EQ(page.find(text), std::string::npos) << text << "\n" << page;
        }
    }
}

} // namespace
} // namespace scorvane::report
