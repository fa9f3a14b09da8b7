/*
 * Checks the reading of a game's event stream at three levels: cutting bytes into JSON messages,
 * decoding one message into an event, and a whole Recorder fed by hand. The splitter tests feed
 * the same bytes in pieces of several sizes, because the result must not depend on where a read
 * ends. Several decoding tests run each payload twice, with Data as an object and as a quoted
 * text, and expect the same event. The recorder tests hand over bytes with a chosen time, then
 * look at the matches written and the lines said. Splitter and recorder keep state between calls,
 * so the order of the feeds is part of each test.
 */
#include "scorvane-recorder/StreamReader.h"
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

// What the splitter makes of bytes fed in pieces of the given size (0: all at once).
struct Split {
    std::vector<std::string> messages;
    // Counts unfinished messages, not braces: three stray braces before a message are one cut.
    std::size_t cuts = 0; // messages passed over because the next began inside them
    std::size_t held = 0; // bytes of an unfinished message at the end
};

// Expects each feed to succeed, so it suits only input that stays within the limit; tests of a
// refusal drive the splitter themselves. The limit can be lowered to reach its edge with short
// messages.
Split splitWithCuts(const std::string& bytes, std::size_t piece,
                    std::size_t largest = kLargestMessage) {
    MessageSplitter splitter(largest);
    Split out;
    // With empty bytes and piece 0 the step is 0 too, but the loop then has nothing to run over,
    // so it still ends.
    const std::size_t step = piece == 0 ? bytes.size() : piece;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        // The text handed to the callback is a view, so it is copied into a string at once rather
        // than kept beyond the call.
        EXPECT_TRUE(splitter.feed(
            std::string_view(bytes).substr(at, step),
            [&](std::string_view text) { out.messages.emplace_back(text); }, [&] { ++out.cuts; }));
    }
    // Read after the last piece: what is held now is the tail that no later byte completed.
    out.held = splitter.held();
    return out;
}

std::vector<std::string> split(const std::string& bytes, std::size_t piece) {
    return splitWithCuts(bytes, piece).messages;
}

TEST(MessageSplitter, FindsEachMessageHoweverTheBytesAreCut) {
    // Braces and quotes inside strings, escapes, a name with a character of two bytes.
    const std::vector<std::string> messages = {
        R"({"Event":"A","Data":{"Name":"J\u00fcrgen } {"}})",
        R"({"Event":"B","Data":"{\"Name\":\"\\\"}{\\\\\"}"})",
        "{\"Event\":\"C\",\"Data\":{\"Name\":\"J\xC3\xBCrgen\"}}",
    };
    // The messages are joined with nothing between them, so the splitter has to find each end from
    // the braces outside strings.
    std::string bytes;
    for (const auto& message : messages) {
        bytes += message;
    }
    // Pieces of 1 put a boundary between every two bytes, also inside an escape and between the
    // two bytes of the last name's letter. State such as "within a string" or "after a backslash"
    // must therefore survive from one feed to the next.
    for (const std::size_t piece : {0u, 1u, 2u, 3u, 7u, 64u}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(split(bytes, piece), messages);
    }
}

TEST(MessageSplitter, PassesOverBytesBetweenMessages) {
    const std::string message = R"({"Event":"A","Data":{}})";
    // The junk after the first message holds a lone quote. Taken as the start of a string it would
    // swallow the second message, so quotes count only once a brace has opened a message.
    EXPECT_EQ(split("\r\n" + message + "}]\"x 12\n" + message + " ", 1),
              (std::vector<std::string>{message, message}));
}

TEST(MessageSplitter, RefusesAMessageOverTheLimitAndStartsAfresh) {
    MessageSplitter splitter;
    std::vector<std::string> messages;
    const auto collect = [&](std::string_view text) { messages.emplace_back(text); };
    // Leaves a string open, so that no amount of filler can complete the message and the limit is
    // what must stop it.
    const std::string opening = R"({"Event":"A","Data":")";
    ASSERT_TRUE(splitter.feed(opening, collect));
    const std::string filler(64 * 1024, 'x');
    bool refused = false;
    // Here sent is the number of bytes fed before this round. The bound ends the loop once more
    // than the limit has gone in, so a splitter that never refuses fails the test instead of
    // looping forever.
    for (std::size_t sent = opening.size(); !refused && sent <= kLargestMessage;
         sent += filler.size()) {
        refused = !splitter.feed(filler, collect);
    }
    EXPECT_TRUE(refused);
    // A refusal drops what was held, which lets the same splitter take the next message without
    // being replaced.
    EXPECT_EQ(splitter.held(), 0u);
    // The largest message that fits still passes.
    std::string largest = opening + std::string(kLargestMessage - opening.size() - 2, 'y') + "\"}";
    ASSERT_EQ(largest.size(), kLargestMessage);
    EXPECT_TRUE(splitter.feed(largest, collect));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].size(), kLargestMessage);
}

TEST(MessageSplitter, PassesOverAMessageCutShortAndReadsOnFromTheNext) {
    const std::string a = R"({"Event":"A","Data":"{\"Name\":\"x\"}"})";
    // Holds {"EventName" and {"Events", which agree with a message start up to its closing quote.
    // No case counts a cut for them, so the quote after Event is part of what marks a start.
    const std::string b = R"({"Event":"B","Data":{"EventName":"MVP","M":{"Events":1}}})";
    const std::string c = R"({"Event":"C","Data":{}})";
    // A message start quoted within a string, as Data sent as text has it, is no start.
    const std::string quoted = R"({"Event":"D","Data":"{\"Event\":\"E\"}{\"Event\""})";
    // The cut inputs end at awkward points. After a trailing backslash the next message's brace
    // would count as escaped, yet it must still open a message. In {"Event"{"Eve followed by a
    // whole message, the half start is not a cut of its own, so the count is 1; three whole starts
    // in a row before a message give 3. An unfinished tail is held, not cut, because nothing has
    // begun after it.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> messages;
        std::size_t cuts;
        std::size_t held;
    } cases[] = {
        {"a stray brace between messages", a + "{" + b + c, {a, b, c}, 1, 0},
        {"stray braces", "{{{" + a + "}" + b, {a, b}, 1, 0},
        {"a message cut short", a + b.substr(0, 30) + c, {a, c}, 1, 0},
        {"cut within a string", b.substr(0, 35) + a + c, {a, c}, 1, 0},
        {"cut right after an escape", R"({"Event":"A","Data":"x\)" + b, {b}, 1, 0},
        {"cut within a message start", R"({"Event"{"Eve)" + c, {c}, 1, 0},
        {"half a message start, then a whole one", R"({"Event":"A","Data":"x{"Ev)" + c, {c}, 1, 0},
        {"message starts one after another", R"({"Event"{"Event"{"Event")" + a, {a}, 3, 0},
        {"a quoted message start", quoted + a, {quoted, a}, 0, 0},
        {"a stray brace at the end", a + "{", {a}, 0, 1},
        {"a message cut at the end", a + c.substr(0, 12), {a}, 0, 12},
    };
    for (const auto& [what, bytes, messages, cuts, held] : cases) {
        for (const std::size_t piece : {0u, 1u, 2u, 3u, 7u}) {
            SCOPED_TRACE(std::string(what) + ", pieces of " + std::to_string(piece));
            const Split got = splitWithCuts(bytes, piece);
            EXPECT_EQ(got.messages, messages);
            EXPECT_EQ(got.cuts, cuts);
            EXPECT_EQ(got.held, held);
        }
    }
}

TEST(MessageSplitter, TheLargestMessageIsAParameterAndACutMessageDoesNotCountTowardsIt) {
    const std::string message = R"({"Event":"A","Data":")" + std::string(40, 'x') + "\"}";
    // The message is 21 + 40 + 2 = 63 bytes, and that is the limit, so one byte more must be
    // refused.
    const std::size_t largest = message.size();
    // The cut message's bytes are dropped, so the next message still fits.
    const std::string cut = message.substr(0, largest - 5);
    for (const std::size_t piece : {0u, 1u, 5u}) {
        SCOPED_TRACE(piece);
        // The cut part has 58 bytes, so the next message's {"Event" ends at byte 66, beyond the
        // limit of 63. The feed must still succeed, since those 8 bytes belong to the new message
        // and the 58 before them are dropped.
        const Split got = splitWithCuts(cut + message, piece, largest);
        EXPECT_EQ(got.messages, std::vector<std::string>{message});
        EXPECT_EQ(got.cuts, 1u);
    }
    // One byte more is refused, however it arrives, also when the bytes that pass the limit
    // look like the start of a message for a while.
    const std::string tooLarge = message.substr(0, 20) + "x" + message.substr(20);
    // 59 bytes of the message and 5 more make 64. Bytes 60 to 63 match a message start, and byte
    // 64 breaks the match just as the limit is passed, so the bytes set aside for a possible start
    // must count after all.
    const std::string almostAStart = message.substr(0, largest - 4) + R"({"Ev})";
    for (const std::string& bytes : {tooLarge, almostAStart}) {
        // The whole input is given as its own size here rather than as 0, since the loop below
        // advances by piece and would stand still at 0.
        for (const std::size_t piece : {bytes.size(), std::size_t{1}, std::size_t{6}}) {
            SCOPED_TRACE(bytes + ", pieces of " + std::to_string(piece));
            MessageSplitter splitter(largest);
            bool refused = false;
            // Stops at the first refusal: a further feed would start afresh and overwrite the
            // result, and bytes could be held again.
            for (std::size_t at = 0; at < bytes.size() && !refused; at += piece) {
                refused = !splitter.feed(bytes.substr(at, piece), [](auto) {});
                // Holds after each feed, also the refused one: the limit bounds what is kept in
                // memory, not just the size of messages handed on.
                EXPECT_LE(splitter.held(), largest);
            }
            EXPECT_TRUE(refused);
            EXPECT_EQ(splitter.held(), 0u);
        }
    }
    EXPECT_EQ(MessageSplitter().largestMessage(), kLargestMessage);
}

TEST(DecodeMessage, ReadsDataAsTextOrAsObject) {
    // The target has team 1 while the player of that name has team 0, so the check below shows
    // that the target's team comes from Target and is not looked up among the players.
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
        // The shortcut is kept as text, unlike the figures.
        EXPECT_EQ(player.shortcut, "1");
        EXPECT_EQ(player.team, 0); // left out, as 0 is
        EXPECT_EQ(player.score, 452);
        EXPECT_EQ(player.shots, 5);
        ASSERT_EQ(event->teams.size(), 2u);
        EXPECT_EQ(event->teams[1].score, 1);
        EXPECT_EQ(event->playlistId, 11);
        ASSERT_TRUE(event->target);
        EXPECT_EQ(event->target->team, 1);
        // No bReplay was sent, and a missing flag reads as false.
        EXPECT_FALSE(event->replay);
    }
}

TEST(DecodeMessage, TakesOddFieldsAsMissing) {
    std::string error;
    // A wrong type costs just the field it is in. A number as a name becomes its text, 2.0 counts
    // as the whole number 2, and the figures 1.5, "2", -3 and 99999999999 fall back to 0. The bare
    // 5 among the players gives no entry, and a target with an empty name is no target.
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
    EXPECT_EQ(player.shots, 0);
    EXPECT_EQ(player.assists, 2);
    EXPECT_TRUE(event->teams.empty());
    EXPECT_FALSE(event->playlistId);
    EXPECT_FALSE(event->target);
    // A flag sent as the number 1 counts as true.
    EXPECT_TRUE(event->replay);

    const auto ended =
        decodeMessage(R"({"Event":"MatchEnded","Data":{"WinnerTeamNum":-1}})", error);
    ASSERT_TRUE(ended);
    // A winner of -1 is kept as sent, whereas a negative figure of a player is turned down.
    EXPECT_EQ(ended->winnerTeam, -1);
    const auto unknown = decodeMessage(R"({"Event":"BallHit","Data":"{\"Ball\":{}}"})", error);
    ASSERT_TRUE(unknown);
    // An event of an unknown name decodes well and gets the kind other; it is not an error.
    EXPECT_EQ(unknown->kind, EventKind::other);
}

TEST(DecodeMessage, ReadsEachFieldFromItsOwnPlace) {
    // Data before Event; a player's nested Attacker with fields of the same names; a key sent
    // twice (the last counts); a second Game without a Target; a long name full of escapes,
    // which the parser hands over in parts.
    std::string longName;
    // Each round adds 11 bytes of JSON, the letter and three escapes, which decode to the 5 bytes
    // of the loop below. That makes 33,000 bytes read for a name of 15,000.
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
        // Dumping the payload as a JSON string escapes its quotes and backslashes once more, so
        // the name's escapes must be undone in two passes.
        const std::string data = asText ? nlohmann::json(payload).dump() : payload;
        std::string error;
        const auto event =
            decodeMessage(R"({"Data":)" + data + R"(,"Event":"UpdateState"})", error);
        ASSERT_TRUE(event) << error;
        EXPECT_EQ(event->kind, EventKind::updateState);
        EXPECT_EQ(event->matchGuid, "AB12");
        ASSERT_EQ(event->players.size(), 2u);
        EXPECT_EQ(event->players[0].name, "Nova7");
        // The scores arrive as 1, then 9 inside Attacker, then 5. The nested one must not count
        // and the later of the player's own two wins.
        EXPECT_EQ(event->players[0].score, 5);
        EXPECT_EQ(event->players[0].goals, 0);
        EXPECT_EQ(event->players[0].saves, 3);
        EXPECT_EQ(event->players[1].name, expectedName);
        EXPECT_EQ(event->playlistId, 13);
        // The second Game replaces the first as a whole: had the two been merged, the first one's
        // target would still be here.
        EXPECT_FALSE(event->target);
    }
}

TEST(DecodeMessage, ReadsAnEightBitNameAsLatin1) {
    std::string error;
    // The byte FC cannot stand alone in UTF-8. Read as Latin-1 it is U+00FC, which comes out as
    // the two bytes C3 BC.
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
    if (asText) {
        data = "\"";
        for (const char c : payload) {
            // A quote or backslash gets a backslash before it, so {"Name" becomes {\"Name\". Other
            // bytes pass unchanged, among them those that nlohmann's dump would throw on.
            data += c == '"' || c == '\\' ? std::string{'\\', c} : std::string{c};
        }
        data += '"';
    }
    return R"({"Event":"UpdateState","Data":)" + data + "}";
}

TEST(DecodeMessage, ReadsWhatOtherWritersOfJsonLetThrough) {
    const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD
    // Two rules run through the table. Each surrogate half without its partner becomes one
    // replacement character, so a reversed pair gives two. A figure that is present but unusable
    // reads as 0 and is also listed as odd, while an absent figure is a plain 0 without a note.
    const struct {
        const char* what;
        std::string player; // one player's entry
        std::string name;
        std::array<std::int32_t, 5> figures; // score, goals, assists, saves, shots
        // Notes in the order of the fields. They carry the player's name even when it comes after
        // the figure, so a note can be completed only once the entry is read. A long value is cut:
        // of 100 digits 40 are kept.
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
            // Must list the figures in the order of the table's array, or values would be compared
            // with the wrong field.
            EXPECT_EQ(
                (std::array{entry.score, entry.goals, entry.assists, entry.saves, entry.shots}),
                figures);
            EXPECT_EQ(event->oddFigures, odd);
        }
    }
}

TEST(DecodeMessage, ReadsTheGameAndItsOddFigures) {
    const struct {
        const char* what;
        std::string game;
        // Missing means that a score was sent but could not be read. A team without any Score has
        // 0 and false, one with the text "3" has 0 and true.
        std::vector<std::pair<std::int32_t, bool>> teamScores; // score, missing
        // An unreadable playlist is left empty rather than 0, so it cannot pass for a real one.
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
            // Both lists are sorted because the notes may follow the order of the fields in the
            // payload, which differs between cases.
            std::vector<std::string> sorted = event->oddFigures;
            std::sort(sorted.begin(), sorted.end());
            std::vector<std::string> expected = odd;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(sorted, expected);
        }
    }

    std::string error;
    // Names the winner by team name, with no number, so the team names must be read for the two to
    // be matched.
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
    const auto playing = decodeMessage(
        stateMessage(R"({"Game":{"bHasWinner":false,"Winner":"","Teams":[]}})", false), error);
    ASSERT_TRUE(playing) << error;
    EXPECT_FALSE(playing->hasWinner);
    EXPECT_EQ(playing->winnerName, "");
}

TEST(DecodeMessage, KnowsTheEventsByName) {
    // Two names share the kind matchBegun. The goal replay names decode like any unknown event,
    // apart from ReplayCreated, which has a kind of its own.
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
    // One level more than allowed, with every bracket closed, so the nesting is at fault and not a
    // missing end. As text this Data is no object either, but the nesting is what gets reported.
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
        // The nested cases are long, so the trace shows just the beginning.
        SCOPED_TRACE(text.substr(0, 60));
        std::string error;
        EXPECT_FALSE(decodeMessage(text, error));
        // The reason need only occur somewhere in the error, which leaves room for further detail
        // around it.
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

// The stream's bytes as the game writes them: Event first, Data as text.
std::string gameBytes(const std::vector<GameEvent>& events) {
    std::string bytes;
    for (const GameEvent& event : events) {
        // Put together by hand because an nlohmann::json object sorts its keys and would write
        // Data before Event, while the splitter recovers from a cut message by finding {"Event".
        // The inner dump turns the data into text, the outer one quotes and escapes that text.
        bytes += R"({"Event":)" + nlohmann::json(event.name).dump() + R"(,"Data":)" +
                 nlohmann::json(event.data.dump()).dump() + "}";
    }
    return bytes;
}

// The recorder over a stream fed by hand, on a clock set by the test.
class RecorderOnAStream : public ::testing::Test {
protected:
    // Only the steady time moves; the second value is the same for every moment.
    static Moment at(std::chrono::milliseconds time) { return {SteadyTime(time), 1'800'000'000}; }

    void receive(const std::string& bytes, std::chrono::milliseconds time) {
        recorder.receive(bytes, at(time));
    }

    // The lines said on standard error, from the n-th on.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream said(err.str());
        for (std::string line; std::getline(said, line);) {
            out.push_back(line);
        }
        return out;
    }

    // This and err stand before the recorder because it uses both: members are built in this order
    // and destroyed in reverse, so they outlive it.
    std::vector<EndedMatch> written;
    std::ostringstream err;
    Recorder recorder{"game", "",
                      [this](const EndedMatch& match) -> std::optional<std::string> {
                          written.push_back(match);
                          return std::nullopt;
                      },
                      err};
};

// After the id come the team and the score; the last two numbers are the shots and the shortcut.
const test::StreamPlayer nova{"Nova7", "Steam|76561198000000001|0", 0, 100, 1, 0, 0, 2, 1};
const test::StreamPlayer quill{"Quill", "Steam|76561198000000002|0", 1, 50, 0, 0, 1, 0, 2};

TEST_F(RecorderOnAStream, TellsTheCameraTargetEachTimeItChanges) {
    std::vector<std::string> targets;
    recorder.followCameraTarget([&](const PlayerReference& player) {
        targets.push_back(player.name + ":" + std::to_string(player.team));
    });
    const auto following = [](const std::string& name, int team) {
        return test::updateState(
            "AB12", {nova, quill}, 0, 0,
            {{"bHasTarget", true}, {"Target", {{"Name", name}, {"TeamNum", team}}}});
    };
    // Five states give three calls: the repeat of Nova7 is no change, and the state without a
    // target tells nothing. Going back to Nova7 after Quill counts as a change again.
    receive(gameBytes({following("Nova7", 0), following("Nova7", 0),
                       test::updateState("AB12", {nova, quill}, 0, 0), following("Quill", 1),
                       following("Nova7", 0)}),
            1s);
    EXPECT_EQ(targets, (std::vector<std::string>{"Nova7:0", "Quill:1", "Nova7:0"}));
}

TEST_F(RecorderOnAStream, AStrayBraceOrAMessageCutShortLosesNoMatch) {
    // 60 states a second for 12 s; at 5 s a brace alone, at 8 s half a state.
    const std::string state =
        gameBytes({test::updateState("AB12", {nova, quill}, 1, 0, {{"PlaylistId", 11}})});
    for (int tick = 0; tick < 12 * 60; ++tick) {
        // Whole milliseconds, rounded down: tick 1 is at 16 ms, tick 300 at exactly 5000 ms.
        const auto time = std::chrono::milliseconds(tick * 1000 / 60);
        if (tick == 5 * 60) {
            receive("{", time);
        } else if (tick == 8 * 60) {
            // Half a state leaves a message open, which the full state right after it cuts short.
            receive(state.substr(0, state.size() / 2), time);
        }
        receive(state, time);
    }
    receive(gameBytes({test::matchEnded("AB12", 0), test::guidEvent("PodiumStart", "AB12")}), 12s);
    ASSERT_EQ(written.size(), 1u) << err.str();
    EXPECT_EQ(written[0].gameMode, "Doubles_Ranked");
    // Messages passed over are numbered too. 300 states come before the brace, making it 301. The
    // states of ticks 300 to 479 are then 302 to 481, so the half state is 482.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "game, message 301: cut short by the start of the next; passed over",
                           "game, message 482: cut short by the start of the next; passed over"}));
}

TEST_F(RecorderOnAStream, SaysOnceWhenTheStreamEndsWithinAMessage) {
    const std::string ended = gameBytes({test::matchEnded("AB12", 0)});
    receive(ended + "{", 0ms);
    // Reports the held brace and drops it, so the stop that follows has nothing left to say.
    recorder.connectionLost();
    recorder.stop();
    recorder.connected();
    // Numbering starts over with the new connection, so the 10 bytes are again message 2.
    receive(ended + ended.substr(0, 10), 1s);
    recorder.stop();
    // A second stop must add no line.
    recorder.stop();
    EXPECT_EQ(
        lines(),
        (std::vector<std::string>{
            "game, message 2: unfinished when the connection ended (1 byte); passed over",
            "game, message 2: unfinished when the recorder stopped (10 bytes); passed over"}));
}

TEST_F(RecorderOnAStream, GoalReplaysUnderEitherNameNeitherEndNorHideAMatch) {
    const auto state = [](int score) {
        test::StreamPlayer scorer = nova;
        scorer.score = score;
        return test::updateState("AB12", {scorer, quill}, 1, 0);
    };
    // The replay events stand between a state with score 100 and one with 250. If they ended the
    // match or hid what follows, the row would keep 100 or a second match would be written.
    std::vector<GameEvent> events = {test::guidEvent("MatchCreated", "AB12"), state(100)};
    for (const char* name : {"ReplayPlaybackStart", "ReplayWillEnd", "ReplayPlaybackEnd",
                             "GoalReplayStart", "GoalReplayWillEnd", "GoalReplayEnd"}) {
        events.push_back(test::guidEvent(name, "AB12"));
    }
    events.push_back(state(250));
    events.push_back(test::matchEnded("AB12", 0));
    events.push_back(test::guidEvent("PodiumStart", "AB12"));
    receive(gameBytes(events), 1s);
    ASSERT_EQ(written.size(), 1u);
    const auto& rows = written[0].rows;
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](const PlayerRecord& each) { return each.name == "Nova7"; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->score, 250);
    // Events of the kind other pass without a note.
    EXPECT_EQ(err.str(), "");
}

TEST_F(RecorderOnAStream, SaysTheSameNoteOnceAndThenCountsAtMostOnceASecond) {
    const std::string noName = "{}";
    const std::string dataNumber = R"({"Event":"A","Data":5})";
    // Message 1 is said in full; 2 and 3, and then 4 and 5 at 500 ms, are only counted.
    receive(noName + noName + noName, 0ms);
    receive(noName + noName, 500ms);
    // Message 6 is a note of another kind and is said at once. Message 7 comes a second after the
    // first note of its kind, so the count is said now: 2, 3, 4, 5 and 7 make 5.
    receive(dataNumber + noName, 1000ms);
    // Only 200 ms after that count, so message 8 waits. No later message has the same fault, and
    // the stop brings out the remaining 1.
    receive(noName, 1200ms);
    receive(dataNumber, 2500ms); // a second after its last: said in full again
    recorder.stop();
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "game, message 1: the message has no Event name; passed over",
                  "game, message 6: A's Data is neither an object nor a string; passed over",
                  "game: ... 5 more messages without an Event name",
                  "game, message 9: A's Data is neither an object nor a string; passed over",
                  "game: ... 1 more message without an Event name"}));
}

TEST_F(RecorderOnAStream, NoiseGivesAFewLinesAndEveryMessageIsCounted) {
    // 10 MB of {} and broken states, alternating, over 3 s in reads of 64 KiB.
    const std::string broken = R"({"Event":"UpdateState","Data":"{\"Players\":["})";
    std::string read;
    std::size_t messages = 0;
    // A pair takes 2 + 47 bytes, so the read ends up with 2676 whole messages. No message spans
    // two reads, which keeps the total exact: 150 reads give 401,400.
    while (read.size() < 64 * 1024) {
        read += messages++ % 2 == 0 ? "{}" : broken;
    }
    const int reads = 150;
    for (int i = 0; i < reads; ++i) {
        receive(read, std::chrono::milliseconds(i * 20));
    }
    recorder.stop();
    const std::vector<std::string> said = lines();
    // Two kinds of note. Over 2.98 s each can be said at the start, after one and two seconds, and
    // at the stop, which is four lines; five leaves one to spare.
    EXPECT_LE(said.size(), 2u * 5u) << err.str();
    std::size_t counted = 0;
    for (const std::string& line : said) {
        // A line with "... " stands for as many messages as its number says, any other line for
        // one. The 4 skips the dots and the space.
        if (const auto more = line.find("... "); more != std::string::npos) {
            std::string digits;
            for (char c : line.substr(more + 4)) {
                if (c == ' ') {
                    break;
                }
                // Drops the commas that group thousands, so that 1,337 is read as 1337; std::stoul
                // would stop at the comma.
                if (c != ',') {
                    digits += c;
                }
            }
            counted += std::stoul(digits);
        } else {
            ++counted;
        }
    }
    // Limiting the lines must lose no message: those said and those counted add up to all that
    // were sent.
    EXPECT_EQ(counted, messages * reads);
}

} // namespace
} // namespace scorvane::recorder
