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

const std::string kHostile = "<img src=x onerror=alert(1)>";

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

TEST(Overlay, ShowsEveryFigureEscapedOnAPageThatLoadsNothing) {
    SessionSummary session;
    session.wins = 2;
    session.losses = 3;
    session.modes = {mode("<b>Duel</b>", -2, 681.25, -8.75, "LL", -4.5),
                     mode("Doubles_Ranked", 2, 1121.0, 21.0, "WLW"), mode("", 0, 700.0, 0.0, ""),
                     mode("Hoops", 1, std::nullopt, std::nullopt, "W")};
    const auto page = renderOverlay(kHostile, session, latestMatch(false, 1));

    EXPECT_EQ(occurrences(page, "<meta http-equiv=\"refresh\" content=\"2\">"), 1u);
    for (const char* outside : {"<script", "src=\"", "href", "url(", "@import", "<img", "<b>"}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    for (const char* shown : {
             "<span class=\"wins win\">2</span> - <span class=\"losses loss\">3</span> "
             "<span class=\"player\">&lt;img src=x onerror=alert(1)&gt;</span>",
             "<tr class=\"mode\"><td><span class=\"name\">&lt;b&gt;Duel&lt;/b&gt;</span></td>"
             "<td class=\"streak loss\">L2</td><td class=\"mmr\">681.25</td>"
             "<td><span class=\"change down\">-8.75</span></td><td class=\"marks\"><span "
             "class=\"loss\">L</span><span class=\"loss\">L</span></td></tr>",
             "<tr class=\"mode\"><td><span class=\"name\">Doubles_Ranked</span></td>"
             "<td class=\"streak win\">W2</td><td class=\"mmr\">1121.00</td>"
             "<td><span class=\"change up\">+21.00</span></td><td class=\"marks\"><span "
             "class=\"win\">W</span><span class=\"loss\">L</span><span "
             "class=\"win\">W</span></td></tr>",
             // No game mode, no match yet, the rating where it started.
             "<tr class=\"mode\"><td><span class=\"name\">(no game mode)</span></td>"
             "<td class=\"streak loss\">-</td><td class=\"mmr\">700.00</td>"
             "<td><span class=\"change level\">0.00</span></td><td class=\"marks\"></td></tr>",
             // No rating to go by.
             "<tr class=\"mode\"><td><span class=\"name\">Hoops</span></td><td class=\"streak "
             "win\">W1</td><td class=\"mmr\">-</td><td></td>",
             // The latest match's own change, and its figures a line of their own.
             "<div class=\"latest\"><span class=\"loss\">LOSS</span> <span "
             "class=\"mode\">&lt;b&gt;Duel&lt;/b&gt;</span> <span class=\"change "
             "down\">-4.50</span> &middot; <span class=\"mvp\">MVP</span></div>\n<div "
             "class=\"latest\">Score <span class=\"score\">300</span> &middot; Goals <span "
             "class=\"goals\">7</span> &middot; Assists <span class=\"assists\">2</span> "
             "&middot; Saves <span class=\"saves\">5</span> &middot; Shots <span "
             "class=\"shots\">9</span></div>",
         }) {
        EXPECT_EQ(occurrences(page, shown), 1u) << shown << "\n" << page;
    }
}

// A match without a winner is shown as such, counted apart, and marked neither W nor L.
TEST(Overlay, ShowsAMatchWithoutAWinnerApart) {
    SessionSummary session;
    session.wins = 2;
    session.losses = 1;
    session.noResult = 1;
    session.modes = {mode("Duel", 1, 700.0, 0.0, "WL-W")};
    auto latest = latestMatch(false, 0);
    latest.decided = false;
    const auto page = renderOverlay("Nova7", session, latest);
    for (const char* shown : {
             "<span class=\"wins win\">2</span> - <span class=\"losses loss\">1</span> <span "
             "class=\"none\">(1 no result)</span> <span class=\"player\">Nova7</span>",
             "<span class=\"win\">W</span><span class=\"loss\">L</span><span "
             "class=\"none\">-</span><span class=\"win\">W</span>",
             "<div class=\"latest\"><span class=\"none\">NO RESULT</span>",
         }) {
        EXPECT_EQ(occurrences(page, shown), 1u) << shown << "\n" << page;
    }
    EXPECT_EQ(page.find(">LOSS<"), std::string::npos);
}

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
         {"<span class=\"wins win\">0</span> - <span class=\"losses loss\">0</span>"},
         {"<table>", "class=\"latest\""}},
        {"a win without MVP",
         true,
         latestMatch(true, 0),
         {"<table>", "<div class=\"latest\"><span class=\"win\">WIN</span>"},
         {"MVP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SessionSummary session;
        if (c.modes) {
            session.modes = {mode("Duel", 1, 700.0, 5.0, "W")};
        }
        const auto page = renderOverlay("Nova7", session, c.latest);
        for (const auto& text : c.present) {
            EXPECT_EQ(occurrences(page, text), 1u) << text << "\n" << page;
        }
        for (const auto& text : c.absent) {
            EXPECT_EQ(page.find(text), std::string::npos) << text << "\n" << page;
        }
    }
}

} // namespace
} // namespace scorvane::report
