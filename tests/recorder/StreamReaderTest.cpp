#include "StreamReader.h"
#include "FakeGame.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace scorvane::recorder {
namespace {

using test::GameEvent;
using test::streamBytes;

// Every message the splitter finds in bytes fed in pieces of the given size (0: all at once).
std::vector<std::string> split(const std::string& bytes, std::size_t piece) {
    MessageSplitter splitter;
    std::vector<std::string> messages;
    const std::size_t step = piece == 0 ? bytes.size() : piece;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        EXPECT_TRUE(splitter.feed(std::string_view(bytes).substr(at, step),
                                  [&](std::string_view text) { messages.emplace_back(text); }));
    }
    return messages;
}

TEST(MessageSplitter, FindsEachMessageHoweverTheBytesAreCut) {
    // Braces and quotes inside strings, escapes, a name with a character of two bytes.
    const std::vector<std::string> messages = {
        R"({"Event":"A","Data":{"Name":"J\u00fcrgen } {"}})",
        R"({"Event":"B","Data":"{\"Name\":\"\\\"}{\\\\\"}"})",
        "{\"Event\":\"C\",\"Data\":{\"Name\":\"J\xC3\xBCrgen\"}}",
    };
    std::string bytes;
    for (const auto& message : messages) {
        bytes += message;
    }
    for (const std::size_t piece : {0u, 1u, 2u, 3u, 7u, 64u}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(split(bytes, piece), messages);
    }
}

TEST(MessageSplitter, PassesOverBytesBetweenMessages) {
    const std::string message = R"({"Event":"A","Data":{}})";
    EXPECT_EQ(split("\r\n" + message + "}]\"x 12\n" + message + " ", 1),
              (std::vector<std::string>{message, message}));
}

TEST(MessageSplitter, RefusesAMessageOverTheLimitAndStartsAfresh) {
    MessageSplitter splitter;
    std::vector<std::string> messages;
    const auto collect = [&](std::string_view text) { messages.emplace_back(text); };
    const std::string opening = R"({"Event":"A","Data":")";
    ASSERT_TRUE(splitter.feed(opening, collect));
    const std::string filler(64 * 1024, 'x');
    bool refused = false;
    for (std::size_t sent = opening.size(); !refused && sent <= kLargestMessage;
         sent += filler.size()) {
        refused = !splitter.feed(filler, collect);
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(splitter.held(), 0u);
    // The largest message that fits still passes.
    std::string largest = opening + std::string(kLargestMessage - opening.size() - 2, 'y') + "\"}";
    ASSERT_EQ(largest.size(), kLargestMessage);
    EXPECT_TRUE(splitter.feed(largest, collect));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].size(), kLargestMessage);
}

TEST(DecodeMessage, ReadsDataAsTextOrAsObject) {
    const GameEvent state = test::updateState(
        "AB12", {{"Nova7", "Steam|76561198000000001|0", 0, 452, 2, 1, 3, 5, 1}}, 3, 1,
        {{"PlaylistId", 11},
         {"bHasTarget", true},
         {"Target", {{"Name", "Nova7"}, {"TeamNum", 1}}}});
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
    const auto event = decodeMessage(
        R"({"Event":"UpdateState","Data":{"Players":[{"Name":7,"Score":1.5,"Goals":"2",)"
        R"("Saves":99999999999,"Shots":-3,"Assists":2.0},5],"Game":{"Teams":3,"bReplay":1,)"
        R"("Target":{"Name":""}},"Unknown":{"a":[1]}}})",
        error);
    ASSERT_TRUE(event) << error;
    ASSERT_EQ(event->players.size(), 1u);
    const PlayerEntry& player = event->players[0];
    EXPECT_EQ(player.name, "7");
    EXPECT_EQ(player.score, 0);
    EXPECT_EQ(player.goals, 0);
    EXPECT_EQ(player.saves, 0);
    EXPECT_EQ(player.shots, -3);
    EXPECT_EQ(player.assists, 2);
    EXPECT_TRUE(event->teams.empty());
    EXPECT_FALSE(event->playlistId);
    EXPECT_FALSE(event->target);
    EXPECT_TRUE(event->replay);

    const auto ended =
        decodeMessage(R"({"Event":"MatchEnded","Data":{"WinnerTeamNum":-1}})", error);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->winnerTeam, -1);
    const auto unknown = decodeMessage(R"({"Event":"BallHit","Data":"{\"Ball\":{}}"})", error);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->kind, EventKind::other);
}

TEST(DecodeMessage, ReadsEachFieldFromItsOwnPlace) {
    // Data before Event; a player's nested Attacker with fields of the same names; a key sent
    // twice (the last counts); a second Game without a Target; a long name full of escapes,
    // which the parser hands over in parts.
    std::string longName;
    for (int i = 0; i < 3000; ++i) {
        longName += "a\\\\\\\"\\u00fc";
    }
    std::string expectedName;
    for (int i = 0; i < 3000; ++i) {
        expectedName += "a\\\"\xC3\xBC";
    }
    const std::string payload =
        R"({"Players":[{"Name":"Nova7","Score":1,"Attacker":{"Name":"Quill","Score":9},)"
        R"("Score":5,"Goals":[2],"Saves":3},{"Name":")" +
        longName +
        R"("}],"Game":{"Target":{"Name":"Nova7"},"PlaylistId":11},"Game":{"PlaylistId":13},)"
        R"("MatchGuid":"AB12"})";
    for (const bool asText : {true, false}) {
        SCOPED_TRACE(asText);
        const std::string data = asText ? nlohmann::json(payload).dump() : payload;
        std::string error;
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
    const auto event = decodeMessage(
        "{\"Event\":\"UpdateState\",\"Data\":{\"Players\":[{\"Name\":\"J\xFCrgen\"}]}}", error);
    ASSERT_TRUE(event) << error;
    ASSERT_EQ(event->players.size(), 1u);
    EXPECT_EQ(event->players[0].name, "J\xC3\xBCrgen");
}

TEST(DecodeMessage, RefusesWhatDoesNotParseAndSaysWhy) {
    const std::string deep =
        std::string(kDeepestNesting + 1, '[') + std::string(kDeepestNesting + 1, ']');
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
        SCOPED_TRACE(text.substr(0, 60));
        std::string error;
        EXPECT_FALSE(decodeMessage(text, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

} // namespace
} // namespace scorvane::recorder
