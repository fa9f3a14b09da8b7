/*
 * Checks decodeMessage, which turns one JSON message of the game's stream into a typed event, or
 * gives nothing and a reason. Messages come from the FakeGame helpers or are written out by hand,
 * and many are decoded twice, with Data as a JSON string and as an object, since both forms must
 * give the same event. The tests separate two kinds of trouble: a bad value inside a readable
 * message leaves its field at a default, and a refused figure is named in oddFigures, while a
 * message that is broken as a whole is refused.
 */
#include "scorvane-recorder/StreamEvents.h"
#include "FakeGame.h"
#include "scorvane-recorder/Recorder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace scorvane::recorder {
namespace {

using namespace std::chrono_literals;
using test::GameEvent;
using test::streamBytes;

TEST(DecodeMessage, ReadsDataAsTextOrAsObject) {
    const GameEvent state = test::updateState(
        "AB12", {{"Nova7", "Steam|76561198000000001|0", 0, 452, 2, 1, 3, 5, 1}}, 3, 1,
        {{"PlaylistId", 11},
         {"bHasTarget", true},
         {"Target", {{"Name", "Nova7"}, {"TeamNum", 1}}}});
    // Both forms run through the same expectations, so a field read in only one of them fails
    // under its own trace.
    for (const bool asText : {true, false}) {
        SCOPED_TRACE(asText);
        std::string error;
        const auto event = decodeMessage(streamBytes({state}, asText), error);
        ASSERT_TRUE(event) << error;
        EXPECT_EQ(event->kind, EventKind::updateState);
        EXPECT_EQ(event->matchGuid, "AB12");
        ASSERT_EQ(event->players.size(), 1u);
        const PlayerEntry& player = event->players[0];
        EXPECT_EQ(player.name, "Nova7");
        EXPECT_EQ(player.primaryId, "Steam|76561198000000001|0");
        EXPECT_EQ(player.shortcut, "1");
        EXPECT_EQ(player.team, 0); // left out, as 0 is
        EXPECT_EQ(player.score, 452);
        EXPECT_EQ(player.shots, 5);
        ASSERT_EQ(event->teams.size(), 2u);
        EXPECT_EQ(event->teams[1].score, 1);
        EXPECT_EQ(event->playlistId, 11);
        ASSERT_TRUE(event->target);
        EXPECT_EQ(event->target->team, 1);
        EXPECT_FALSE(event->replay);
    }
}

TEST(DecodeMessage, TakesOddFieldsAsMissing) {
    std::string error;
    // Nearly each field has an unexpected type or range. The number 7 as a name becomes the text
    // "7". As figures, 1.5 is not whole, "2" is text, 99999999999 does not fit 32 bits and -3 is
    // negative, so all four read as 0, while 2.0 is whole and counts as 2.
    const auto event = decodeMessage(
        R"({"Event":"UpdateState","Data":{"Players":[{"Name":7,"Score":1.5,"Goals":"2",)"
        R"("Saves":99999999999,"Shots":-3,"Assists":2.0},5],"Game":{"Teams":3,"bReplay":1,)"
        R"("Target":{"Name":""}},"Unknown":{"a":[1]}}})",
        error);
    ASSERT_TRUE(event) << error;
    // The second entry of Players is the bare number 5. It is passed over and does not become an
    // empty player.
    ASSERT_EQ(event->players.size(), 1u);
    const PlayerEntry& player = event->players[0];
    EXPECT_EQ(player.name, "7");
    EXPECT_EQ(player.score, 0);
    EXPECT_EQ(player.goals, 0);
    EXPECT_EQ(player.saves, 0);
    EXPECT_EQ(player.shots, 0);
    EXPECT_EQ(player.assists, 2);
    EXPECT_TRUE(event->teams.empty());
    EXPECT_FALSE(event->playlistId);
    // A Target with an empty name counts as no target.
    EXPECT_FALSE(event->target);
    // bReplay was sent as the number 1, which is taken as true.
    EXPECT_TRUE(event->replay);

    const auto ended =
        decodeMessage(R"({"Event":"MatchEnded","Data":{"WinnerTeamNum":-1}})", error);
    ASSERT_TRUE(ended);
    // A negative winner is kept as sent, unlike a player's figures, where a value below 0 is
    // refused.
    EXPECT_EQ(ended->winnerTeam, -1);
    // An event name the decoder does not know is no error: the message decodes, with the kind
    // other.
    const auto unknown = decodeMessage(R"({"Event":"BallHit","Data":"{\"Ball\":{}}"})", error);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->kind, EventKind::other);
}

TEST(DecodeMessage, ReadsEachFieldFromItsOwnPlace) {
    // Data before Event; a player's nested Attacker with fields of the same names; a key sent
    // twice (the last counts); a second Game without a Target; a long name full of escapes,
    // which the parser hands over in parts.
    std::string longName;
    // Each round adds 11 characters of JSON, an "a" and the escapes for a backslash, a quote and
    // U+00FC, so the name is 33000 characters long on the wire.
    for (int i = 0; i < 3000; ++i) {
        longName += "a\\\\\\\"\\u00fc";
    }
    std::string expectedName;
    // The same name decoded: 5 bytes a round, as U+00FC takes two in UTF-8, 15000 in all.
    for (int i = 0; i < 3000; ++i) {
        expectedName += "a\\\"\xC3\xBC";
    }
    // Nova7's Score is sent as 1 and then 5, with the Attacker's 9 between them, and 5 must win.
    // Goals is a list and reads as 0, and Saves after it must still be read. The second Game
    // replaces the first as a whole: the playlist becomes 13, and the Target of the first is gone.
    const std::string payload =
        R"({"Players":[{"Name":"Nova7","Score":1,"Attacker":{"Name":"Quill","Score":9},)"
        R"("Score":5,"Goals":[2],"Saves":3},{"Name":")" +
        longName +
        R"("}],"Game":{"Target":{"Name":"Nova7"},"PlaylistId":11},"Game":{"PlaylistId":13},)"
        R"("MatchGuid":"AB12"})";
    for (const bool asText : {true, false}) {
        SCOPED_TRACE(asText);
        // dump puts the payload in quotes and escapes it once more, so the long name is unescaped
        // twice in this form.
        const std::string data = asText ? nlohmann::json(payload).dump() : payload;
        std::string error;
        // With Data first, the event's name is not known yet when its fields arrive, and they must
        // not be lost.
        const auto event =
            decodeMessage(R"({"Data":)" + data + R"(,"Event":"UpdateState"})", error);
        ASSERT_TRUE(event) << error;
        EXPECT_EQ(event->kind, EventKind::updateState);
        EXPECT_EQ(event->matchGuid, "AB12");
        ASSERT_EQ(event->players.size(), 2u);
        EXPECT_EQ(event->players[0].name, "Nova7");
        EXPECT_EQ(event->players[0].score, 5);
        EXPECT_EQ(event->players[0].goals, 0);
        EXPECT_EQ(event->players[0].saves, 3);
        EXPECT_EQ(event->players[1].name, expectedName);
        EXPECT_EQ(event->playlistId, 13);
        EXPECT_FALSE(event->target);
    }
}

TEST(DecodeMessage, ReadsAnEightBitNameAsLatin1) {
    std::string error;
    // The byte FC alone is not valid UTF-8. Read as Latin-1 it is U+00FC, which comes out as the
    // two bytes C3 BC.
    const auto event = decodeMessage(
        "{\"Event\":\"UpdateState\",\"Data\":{\"Players\":[{\"Name\":\"J\xFCrgen\"}]}}", error);
    ASSERT_TRUE(event) << error;
    ASSERT_EQ(event->players.size(), 1u);
    EXPECT_EQ(event->players[0].name, "J\xC3\xBCrgen");
}

// A message from a state's payload, Data as text (as the game sends it) or as the object.
// Escaped by hand: the payload need not be UTF-8.
std::string stateMessage(const std::string& payload, bool asText) {
    std::string data = payload;
    // The object form goes in unchanged; only the text form needs quotes and escapes.
    if (asText) {
        data = "\"";
        for (const char c : payload) {
            data += c == '"' || c == '\\' ? std::string{'\\', c} : std::string{c};
        }
        data += '"';
    }
    return R"({"Event":"UpdateState","Data":)" + data + "}";
}

TEST(DecodeMessage, ReadsWhatOtherWritersOfJsonLetThrough) {
    // Stands once for each half of a surrogate pair that has no partner: a reversed pair gives two
    // of them, and a whole pair beside a half keeps its emoji and gives one.
    const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD
    // A figure is taken when it is a whole number from 0 to 1000000, so 2.0 and -0 pass while 1.5,
    // 1000001 and the text "452" do not. A refused figure reads as 0 and leaves a line in odd. NaN
    // and the infinities are accepted in any case and sign as values, and they leave no line when
    // they stand in a field that is not read or in the name.
    const struct {
        const char* what;
        std::string player; // one player's entry
        std::string name;
        std::array<std::int32_t, 5> figures; // score, goals, assists, saves, shots
        // Names the figure, its value as written and the player. The name may follow the figure in
        // the entry, as with "Late", so the line can only be finished once the entry has been
        // read. A long value is cut: of 100 digits, 40 are shown, then "...".
        std::vector<std::string> odd;
    } cases[] = {
        {"half an emoji",
         R"({"Name":"Kestrel\ud83d","Score":5})",
         "Kestrel" + replacement,
         {5, 0, 0, 0, 0},
         {}},
        {"a reversed pair",
         R"({"Name":"K\udc00\ud83d!"})",
         "K" + replacement + replacement + "!",
         {0, 0, 0, 0, 0},
         {}},
        {"a trailing half alone", R"({"Name":"\uDE00x"})", replacement + "x", {0, 0, 0, 0, 0}, {}},
        {"a whole emoji beside half of one",
         R"({"Name":"\ud83d\ude00\ud83d","Goals":1})",
         "\xF0\x9F\x98\x80" + replacement,
         {0, 1, 0, 0, 0},
         {}},
        {"bare NaN and infinities in fields not read",
         R"({"Name":"Nova7","Boost":NaN,"Speed":-inf,"X":Infinity,"Y":nan,"Z":+INF,"Score":3,)"
         R"("Loc":[-Infinity,nAn,1]})",
         "Nova7",
         {3, 0, 0, 0, 0},
         {}},
        {"NaN in figures",
         R"({"Name":"Nova7","Score":NaN,"Goals":-Infinity,"Saves":2})",
         "Nova7",
         {0, 0, 0, 2, 0},
         {"Score NaN of Nova7", "Goals -Infinity of Nova7"}},
        {"NaN as a name", R"({"Name":NaN,"Shortcut":inf,"Score":1})", "", {1, 0, 0, 0, 0}, {}},
        {"odd numbers",
         R"({"Name":"Nova7","Score":"452","Goals":1.5,"Assists":1e300,"Saves":-3,)"
         R"("Shots":1000001})",
         "Nova7",
         {0, 0, 0, 0, 0},
         {R"(Score "452" of Nova7)", "Goals 1.5 of Nova7", "Assists 1e300 of Nova7",
          "Saves -3 of Nova7", "Shots 1000001 of Nova7"}},
        {"the largest figure and a whole number written as a fraction",
         R"({"Name":"Nova7","Score":1000000,"Goals":2.0,"Saves":-0})",
         "Nova7",
         {1000000, 2, 0, 0, 0},
         {}},
        {"a figure of another type, the name after it",
         R"({"Score":[1],"Goals":true,"Assists":null,"Saves":{"n":1},"Name":"Late"})",
         "Late",
         {0, 0, 0, 0, 0},
         {"Score a list of Late", "Goals true of Late", "Assists null of Late",
          "Saves an object of Late"}},
        {"a long figure of a nameless player",
         R"({"Score":")" + std::string(100, '7') + "\"}",
         "",
         {0, 0, 0, 0, 0},
         {"Score \"" + std::string(40, '7') + "...\" of a player without a name"}},
        {"NaN beside a name in an 8-bit code page",
         "{\"Name\":\"J\xFCrgen\",\"Score\":NaN}",
         "J\xC3\xBCrgen",
         {0, 0, 0, 0, 0},
         {"Score NaN of J\xC3\xBCrgen"}},
    };
    for (const auto& [what, player, name, figures, odd] : cases) {
        for (const bool asText : {true, false}) {
            SCOPED_TRACE(std::string(what) + (asText ? ", Data as text" : ", Data as object"));
            std::string error;
            const auto event =
                decodeMessage(stateMessage(R"({"Players":[)" + player + "]}", asText), error);
            ASSERT_TRUE(event) << error;
            ASSERT_EQ(event->players.size(), 1u);
            const PlayerEntry& entry = event->players[0];
            EXPECT_EQ(entry.name, name);
            // The array must keep the order given at the figures field, with assists before saves;
            // all five are plain integers, so a swap would still compile.
            EXPECT_EQ(
                (std::array{entry.score, entry.goals, entry.assists, entry.saves, entry.shots}),
                figures);
            // The order counts here: the lines come in the order in which the figures stand in the
            // message.
            EXPECT_EQ(event->oddFigures, odd);
        }
    }
}

TEST(DecodeMessage, ReadsTheGameAndItsOddFigures) {
    // A score left out is 0 and not missing, whereas one that was sent and refused is 0 and
    // missing. A team without TeamNum is team 0. The number is used in the odd line even when it
    // follows the score, as for team 1.
    const struct {
        const char* what;
        std::string game;
        std::vector<std::pair<std::int32_t, bool>> teamScores; // score, missing
        std::optional<std::int32_t> playlistId;
        std::vector<std::string> odd;
    } cases[] = {
        {"good figures",
         R"({"Teams":[{"TeamNum":0,"Score":3},{"TeamNum":1}],"PlaylistId":13})",
         {{3, false}, {0, false}},
         13,
         {}},
        {"a team score as text",
         R"({"Teams":[{"Score":1},{"Score":"3","TeamNum":1}],"PlaylistId":1e10})",
         {{1, false}, {0, true}},
         std::nullopt,
         {R"(Score "3" of team 1)", "PlaylistId 1e10"}},
        {"NaN team score and playlist",
         R"({"PlaylistId":NaN,"Teams":[{"Score":-1},{"TeamNum":1,"Score":Infinity}]})",
         {{0, true}, {0, true}},
         std::nullopt,
         {"PlaylistId NaN", "Score -1 of team 0", "Score Infinity of team 1"}},
    };
    for (const auto& [what, game, teamScores, playlistId, odd] : cases) {
        for (const bool asText : {true, false}) {
            SCOPED_TRACE(std::string(what) + (asText ? ", Data as text" : ", Data as object"));
            std::string error;
            const auto event =
                decodeMessage(stateMessage(R"({"Game":)" + game + "}", asText), error);
            ASSERT_TRUE(event) << error;
            std::vector<std::pair<std::int32_t, bool>> scores;
            for (const TeamEntry& team : event->teams) {
                scores.emplace_back(team.score, team.scoreMissing);
            }
            EXPECT_EQ(scores, teamScores);
            EXPECT_EQ(event->playlistId, playlistId);
            // Sorted on both sides, so these cases fix which figures are named but not in which
            // order.
            std::vector<std::string> sorted = event->oddFigures;
            std::sort(sorted.begin(), sorted.end());
            std::vector<std::string> expected = odd;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(sorted, expected);
        }
    }

    std::string error;
    // The winner is sent as a team's name, so both the names of the teams and the winner's have to
    // be read for the two to be matched.
    const auto won = decodeMessage(
        stateMessage(R"({"Game":{"bHasWinner":true,"Winner":"Orange","Teams":[)"
                     R"({"Name":"Blue","TeamNum":0},{"Name":"Orange","TeamNum":1,"Score":2}]}})",
                     true),
        error);
    ASSERT_TRUE(won) << error;
    EXPECT_TRUE(won->hasWinner);
    EXPECT_EQ(won->winnerName, "Orange");
    ASSERT_EQ(won->teams.size(), 2u);
    EXPECT_EQ(won->teams[0].name, "Blue");
    EXPECT_EQ(won->teams[1].name, "Orange");
    // While the match goes on, the flag is false and the winner's name is empty; both are valid
    // values and no reason to refuse the message.
    const auto playing = decodeMessage(
        stateMessage(R"({"Game":{"bHasWinner":false,"Winner":"","Teams":[]}})", false), error);
    ASSERT_TRUE(playing) << error;
    EXPECT_FALSE(playing->hasWinner);
    EXPECT_EQ(playing->winnerName, "");
}

TEST(DecodeMessage, KnowsTheEventsByName) {
    // Two different names both mean that a match has begun. ReplayCreated has a kind of its own,
    // apart from the goal replays, which fall under other like an unknown event.
    const std::pair<const char*, EventKind> cases[] = {
        {"UpdateState", EventKind::updateState},
        {"MatchCreated", EventKind::matchBegun},
        {"MatchInitialized", EventKind::matchBegun},
        {"MatchEnded", EventKind::matchEnded},
        {"PodiumStart", EventKind::podiumStart},
        {"MatchDestroyed", EventKind::matchDestroyed},
        {"ReplayCreated", EventKind::replayCreated},
        {"StatfeedEvent", EventKind::statfeed},
        // Goal replays, under the names the page gives and those the wire uses.
        {"GoalReplayStart", EventKind::other},
        {"GoalReplayWillEnd", EventKind::other},
        {"GoalReplayEnd", EventKind::other},
        {"ReplayPlaybackStart", EventKind::other},
        {"ReplayWillEnd", EventKind::other},
        {"ReplayPlaybackEnd", EventKind::other},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        const auto event = decodeMessage(streamBytes({test::guidEvent(name, "AB12")}), error);
        ASSERT_TRUE(event) << error;
        EXPECT_EQ(event->kind, kind);
    }
}

TEST(DecodeMessage, RefusesWhatDoesNotParseAndSaysWhy) {
    // One level more than allowed, with each bracket closed, so the depth is the only thing wrong
    // with this text.
    const std::string deep =
        std::string(kDeepestNesting + 1, '[') + std::string(kDeepestNesting + 1, ']');
    // Errors inside a Data string name the event they belong to, while errors in the outer message
    // cannot always do so. "[1]" parses but is refused for not being an object. The deep text
    // holds no quotes or backslashes, so the last row can place it in a string as it is.
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {R"({"Event":"UpdateState","Data":{"Players":[}})", "does not parse"},
        {R"({"Event":"UpdateState","Data":"{\"Players\":["})", "UpdateState's Data does not parse"},
        {R"({"Event":"UpdateState","Data":"[1]"})", "UpdateState's Data is not an object"},
        {R"({"Event":"UpdateState","Data":5})", "neither an object nor a string"},
        {R"({"Data":{}})", "no Event name"},
        {R"({"Event":"A","Data":)" + deep + "}", "nested more than 64 deep"},
        {R"({"Event":"A","Data":")" + deep + "\"}", "A's Data does not parse: nested more"},
    };
    for (const auto& [text, reason] : cases) {
        // Cut to 60 characters, as the two deep rows are much longer than a trace needs.
        SCOPED_TRACE(text.substr(0, 60));
        std::string error;
        EXPECT_FALSE(decodeMessage(text, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

} // namespace
} // namespace scorvane::recorder
