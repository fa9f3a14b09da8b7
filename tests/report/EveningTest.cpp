// The page a player keeps open: the match as its list and tonight's block read it, and the
// page itself, which loads nothing from elsewhere and sets every name as text.

#include "MatchFiles.h"

#include "matchfile/MatchFile.h"
#include "scorvane-report/views/Evening.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
    const auto page = report::renderEvening();
    EXPECT_FALSE(std::regex_search(page, std::regex(R"(https?:|//[a-z]|src=|@import|url\()")))
        << page;
    EXPECT_EQ(page.find("innerHTML"), std::string::npos);
    EXPECT_EQ(page.find("insertAdjacentHTML"), std::string::npos);
    EXPECT_EQ(page.find("document.write"), std::string::npos);
    // The place left for a form beside tonight's block.
    EXPECT_NE(page.find(R"(<div id="rating-now" class="rating-now"></div>)"), std::string::npos);
}

} // namespace
} // namespace scorvane::test
