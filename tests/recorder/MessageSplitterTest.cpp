/*
 * Feeds byte streams to a MessageSplitter in pieces of several sizes and compares what comes back
 * with what was put in. The helper splitWithCuts runs one splitter over a whole stream and gathers
 * the messages, the cuts and the bytes still held, and split keeps just the messages. Tests that
 * expect a refusal drive the splitter themselves, because the helper counts a false return from
 * feed as a failure. Results must not depend on the piece size, so the same expectations are
 * repeated for each one.
 */
#include "scorvane-recorder/MessageSplitter.h"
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
    // Owned copies, so they stay valid once the splitter, which is local to splitWithCuts, is
    // gone.
    std::vector<std::string> messages;
    std::size_t cuts = 0; // messages passed over because the next began inside them
    std::size_t held = 0; // bytes of an unfinished message at the end
};

Split splitWithCuts(const std::string& bytes, std::size_t piece,
                    std::size_t largest = kLargestMessage) {
    MessageSplitter splitter(largest);
    Split out;
    // With empty input the step is 0 too, but the loop below then never runs, so it cannot spin.
    const std::size_t step = piece == 0 ? bytes.size() : piece;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        EXPECT_TRUE(splitter.feed(
            std::string_view(bytes).substr(at, step),
            [&](std::string_view text) { out.messages.emplace_back(text); }, [&] { ++out.cuts; }));
    }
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
    std::string bytes;
    for (const auto& message : messages) {
        bytes += message;
    }
    // In pieces of 1, each escape and the two-byte character are split between calls, so the state
    // within a string must survive from one feed to the next. A piece of 64 holds the whole first
    // message, 47 bytes, and the first 17 of the second.
    for (const std::size_t piece : {0u, 1u, 2u, 3u, 7u, 64u}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(split(bytes, piece), messages);
    }
}

TEST(MessageSplitter, PassesOverBytesBetweenMessages) {
    const std::string message = R"({"Event":"A","Data":{}})";
    // The stray closing brace and the lone quote must change nothing: a quote taken as opening a
    // string here would swallow the second message.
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
    // The bound lets one more piece go in while the total is at or below the limit, so the last
    // piece is sure to pass it.
    for (std::size_t sent = opening.size(); !refused && sent <= kLargestMessage;
         sent += filler.size()) {
        refused = !splitter.feed(filler, collect);
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(splitter.held(), 0u);
    // The largest message that fits still passes.
    std::string largest = opening + std::string(kLargestMessage - opening.size() - 2, 'y') + "\"}";
    // The 2 taken off the filler's length are the closing quote and brace, which makes this
    // exactly the limit. It also shows that the refusal left no open string or depth behind.
    ASSERT_EQ(largest.size(), kLargestMessage);
    EXPECT_TRUE(splitter.feed(largest, collect));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].size(), kLargestMessage);
}

TEST(MessageSplitter, PassesOverAMessageCutShortAndReadsOnFromTheNext) {
    const std::string a = R"({"Event":"A","Data":"{\"Name\":\"x\"}"})";
    // The nested objects open with {"EventName" and {"Events", which match a message start up to
    // the closing quote of the name; neither may count as a cut.
    const std::string b = R"({"Event":"B","Data":{"EventName":"MVP","M":{"Events":1}}})";
    const std::string c = R"({"Event":"C","Data":{}})";
    // A message start quoted within a string, as Data sent as text has it, is no start.
    const std::string quoted = R"({"Event":"D","Data":"{\"Event\":\"E\"}{\"Event\""})";
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> messages;
        // Counts abandoned messages, not braces: "{{{" before a message is one cut, while three
        // message starts in a row before a whole message are three.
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
        // A start such as {"Event" is 8 bytes long, so every size but 0 splits it over at least
        // two feeds.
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
    const std::size_t largest = message.size();
    // The cut message's bytes are dropped, so the next message still fits.
    const std::string cut = message.substr(0, largest - 5);
    // The message is 63 bytes and the cut one 58. Fed singly, the next start brings the total to
    // 66 before its 8 bytes are complete, so a refusal must wait while the bytes may still be a
    // start.
    for (const std::size_t piece : {0u, 1u, 5u}) {
        SCOPED_TRACE(piece);
        const Split got = splitWithCuts(cut + message, piece, largest);
        EXPECT_EQ(got.messages, std::vector<std::string>{message});
        EXPECT_EQ(got.cuts, 1u);
    }
    // One byte more is refused, however it arrives, also when the bytes that pass the limit
    // look like the start of a message for a while.
    const std::string tooLarge = message.substr(0, 20) + "x" + message.substr(20);
    // 59 bytes and then 5 make 64, one over the limit, and the last byte is the one that breaks
    // the likeness to a start.
    const std::string almostAStart = message.substr(0, largest - 4) + R"({"Ev})";
    for (const std::string& bytes : {tooLarge, almostAStart}) {
        for (const std::size_t piece : {bytes.size(), std::size_t{1}, std::size_t{6}}) {
            SCOPED_TRACE(bytes + ", pieces of " + std::to_string(piece));
            MessageSplitter splitter(largest);
            bool refused = false;
            for (std::size_t at = 0; at < bytes.size() && !refused; at += piece) {
                refused = !splitter.feed(bytes.substr(at, piece), [](auto) {});
                // Holds after every feed, the refusing one included, so bytes waiting to be
                // recognised as a start may not push the count past the limit.
                EXPECT_LE(splitter.held(), largest);
            }
            EXPECT_TRUE(refused);
            EXPECT_EQ(splitter.held(), 0u);
        }
    }
    EXPECT_EQ(MessageSplitter().largestMessage(), kLargestMessage);
}

} // namespace
} // namespace scorvane::recorder
