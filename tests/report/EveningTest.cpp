// The page a player keeps open: the match as its list and tonight's block read it, and the
// page itself, which loads nothing from elsewhere and sets every name as text; and the season's
// page as served, which loads its longest tables' rows when asked.

#include "MatchFiles.h"

#include "matchfile/MatchFile.h"
#include "scorvane-report/views/Evening.h"
#include "scorvane-report/views/Page.h"
#include "scorvane-report/views/RatingForm.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <regex>
#include <string>

namespace scorvane::test {
namespace {

const std::string kHostile = "<img src=x onerror=alert(1)>&\"'";

nlohmann::json matchOf(const MatchRows& rows, const std::optional<std::string>& player) {
    MatchFileParser parser;
    const auto bytes = matchFileBytes(rows);
    EXPECT_FALSE(parser.parse(bytes));
    return nlohmann::json::parse(
        report::matchJson(report::readMatch(parser), "2026-12-15/m.csv", player));
}

// Three players, a hostile name among them; team 0 wins unless told otherwise.
MatchRows threePlayers(std::int32_t winningTeam) {
    MatchRows rows;
    rows.time = "20261215T203000";
    rows.mode = "Doubles_Ranked";
    rows.players = {player("Nova7", 0, 912.5f, 420), player(kHostile, 0, 800.0f, 200),
                    player("Quill", 1, 1000.0f, 310)};
    rows.players[0].mvp = 1;
    rows.players[0].teamScore = 3;
    rows.players[1].teamScore = 3;
    rows.players[2].teamScore = 1;
    rows.winningTeam = winningTeam;
    return rows;
}

TEST(MatchJson, SaysTheResultFromThePlayersSide) {
    struct Case {
        const char* name;
        std::int32_t winningTeam;
        std::optional<std::string> player;
        nlohmann::json result;
        nlohmann::json ownTeam;
    } const cases[] = {
        {"won", 0, "Nova7", "win", 0},
        {"lost", 1, "Nova7", "loss", 0},
        {"no row says Win 1", -1, "Nova7", "no_result", 0},
        {"the other side", 0, "Quill", "loss", 1},
        {"not in the match", 0, "Someone", nullptr, nullptr},
        {"no player known", 0, std::nullopt, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto match = matchOf(threePlayers(c.winningTeam), c.player);
        EXPECT_EQ(match["result"], c.result);
        EXPECT_EQ(match["own_team"], c.ownTeam);
    }
}

TEST(MatchJson, KeepsEveryRowAndFigureAsTheFileHasThem) {
    const auto match = matchOf(threePlayers(0), "Nova7");
    EXPECT_EQ(match["file"], "2026-12-15/m.csv");
    EXPECT_EQ(match["time"], "2026-12-15 20:30:00");
    EXPECT_EQ(match["mode"], "Doubles_Ranked");
    ASSERT_EQ(match["teams"].size(), 2u);
    EXPECT_EQ(match["teams"][0]["team"], 0);
    EXPECT_EQ(match["teams"][0]["score"], 3);
    EXPECT_EQ(match["teams"][1]["score"], 1);
    const auto& nova = match["teams"][0]["players"][0];
    EXPECT_EQ(nova, nlohmann::json::parse(R"({"name":"Nova7","score":420,"goals":1,"assists":2,
        "saves":3,"shots":4,"damage":0,"mvp":true,"win":1,"mmr":"912.5"})"));
    // A name is data in JSON, never markup: it comes back byte for byte.
    EXPECT_EQ(match["teams"][0]["players"][1]["name"], kHostile);
    EXPECT_EQ(match["teams"][1]["players"][0]["name"], "Quill");
}

TEST(TonightJson, PutsTheSessionAndItsMatchesTogether) {
    const auto tonight = nlohmann::json::parse(report::tonightJson(
        kHostile, R"({"session":{"matches":2}})", {R"({"file":"b"})", R"({"file":"a"})"}));
    EXPECT_EQ(tonight["player"], kHostile);
    EXPECT_EQ(tonight["latest"]["session"]["matches"], 2);
    EXPECT_EQ(tonight["matches"], nlohmann::json::parse(R"([{"file":"b"},{"file":"a"}])"));
    EXPECT_TRUE(
        nlohmann::json::parse(report::tonightJson(std::nullopt, "null", {}))["player"].is_null());
}

TEST(EveningPage, LoadsNothingFromElsewhereAndSetsNamesAsText) {
    const auto form = report::renderRatingForm({"Duel", "Ranked Doubles 2v2"}, "a1b2");
    for (const auto& page : {report::renderEvening(), report::renderEvening(form)}) {
        EXPECT_FALSE(std::regex_search(page, std::regex(R"(https?:|//[a-z]|src=|@import|url\()")))
            << page;
        EXPECT_EQ(page.find("innerHTML"), std::string::npos);
        EXPECT_EQ(page.find("insertAdjacentHTML"), std::string::npos);
        EXPECT_EQ(page.find("document.write"), std::string::npos);
    }
    // Without a form the place beside tonight's block is empty, so hidden; the form goes in it,
    // after the record and before tonight's matches.
    EXPECT_NE(report::renderEvening().find(R"(<div id="rating-now" class="rating-now"></div>)"),
              std::string::npos);
    const auto page = report::renderEvening(form);
    const auto place = page.find(R"(<div id="rating-now" class="rating-now">)" + form + "</div>");
    ASSERT_NE(place, std::string::npos) << page;
    EXPECT_LT(page.find(R"(id="record")"), place);
    EXPECT_GT(page.find(R"(id="tonight-matches")"), place);
}

} // namespace
} // namespace scorvane::test

namespace scorvane::test {
namespace {

// A season of days and opponents: day i is 2026-11-(i+1), opponent i played i+1 matches, the
// hostile name among them.
report::Report longSeason(std::size_t days, std::size_t opponents) {
    report::Report season;
    season.player = "Nova7";
    season.modes.push_back({});
    season.modes.back().mode = "Duel";
    for (std::size_t i = 0; i < days; ++i) {
        season.days.push_back({static_cast<std::uint32_t>(20261001 + i), 1, 1, 0, 0});
    }
    for (std::size_t i = 0; i < opponents; ++i) {
        report::Companion opponent;
        opponent.name = i == 25 ? kHostile : "Opponent " + std::to_string(i);
        opponent.matches = static_cast<int>(opponents - i);
        season.opponents.push_back(opponent);
    }
    return season;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// The rows of one table of the page, by its class.
std::string table(const std::string& page, const std::string& kind) {
    const auto start = page.find("<table class=\"" + kind + "\">");
    return start == std::string::npos ? ""
                                      : page.substr(start, page.find("</table>", start) - start);
}

TEST(SeasonPage, ServedItShowsTheNewestDaysAndLargestOpponentsFirst) {
    const auto season = longSeason(45, 50);
    const auto served = report::renderHtml(season, report::PageUse::served);
    EXPECT_EQ(count(table(served, "days"), "<tr><th scope=\"row\">"), report::kRowsAtFirst);
    EXPECT_NE(table(served, "days").find("<th scope=\"row\">2026-10-45"), std::string::npos);
    EXPECT_LT(table(served, "days").find("2026-10-45"), table(served, "days").find("2026-10-44"));
    EXPECT_NE(served.find(R"(data-part="days" data-from="30">15 more days</button>)"),
              std::string::npos);
    EXPECT_EQ(count(table(served, "opponents"), "<tr><th scope=\"row\">"), 20u);
    EXPECT_NE(served.find(R"(data-part="opponents" data-from="20">30 more opponents</button>)"),
              std::string::npos);
    // Its one script may ask its server and nothing else; a name is never markup.
    EXPECT_NE(served.find("content=\"default-src 'none'; style-src 'unsafe-inline'; script-src "
                          "'unsafe-inline'; connect-src 'self'\""),
              std::string::npos);
    EXPECT_EQ(served.find("innerHTML"), std::string::npos);
    EXPECT_FALSE(std::regex_search(served, std::regex(R"(https?:|//[a-z]|src=|@import|url\()")));

    // The file as it was: every day in date order, no script, no button.
    const auto file = report::renderHtml(season);
    EXPECT_EQ(count(table(file, "days"), "<tr><th scope=\"row\">"), 45u);
    EXPECT_LT(table(file, "days").find("2026-10-01"), table(file, "days").find("2026-10-02"));
    EXPECT_EQ(file.find("<script"), std::string::npos);
    EXPECT_EQ(file.find("<button"), std::string::npos);
}

TEST(SeasonPage, LoadsTheRestAPartAtATime) {
    const auto season = longSeason(45, 250);
    struct Case {
        report::SeasonPart part;
        std::size_t from;
        std::size_t rows;
        nlohmann::json next;
        std::string first;
    } const cases[] = {
        {report::SeasonPart::days, 30, 15, nullptr, "2026-10-15"},
        {report::SeasonPart::days, 45, 0, nullptr, ""},
        {report::SeasonPart::opponents, 20, 200, 220, "Opponent 20"},
        {report::SeasonPart::opponents, 220, 30, nullptr, "Opponent 220"},
        {report::SeasonPart::opponents, 5000, 0, nullptr, ""},
        {report::SeasonPart::teammates, 0, 0, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const auto answer = nlohmann::json::parse(report::seasonRowsJson(season, c.part, c.from));
        ASSERT_EQ(answer["rows"].size(), c.rows);
        EXPECT_EQ(answer["next"], c.next);
        if (c.rows > 0) {
            EXPECT_EQ(answer["rows"][0][0], c.first);
        }
    }
    // A name comes as data, byte for byte.
    const auto withHostile =
        nlohmann::json::parse(report::seasonRowsJson(season, report::SeasonPart::opponents, 25));
    EXPECT_EQ(withHostile["rows"][0][0], kHostile);
}

} // namespace
} // namespace scorvane::test
