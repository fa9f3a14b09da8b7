/*
 * Feeds hand-made stream bytes to a recorder and checks what comes out: matches handed to the
 * writer, camera targets passed to a callback, and notes on the error stream. Tests build events,
 * turn them into bytes with gameBytes and pass them to receive with a time of their choosing, so
 * limits per second are tested without sleeping. Everything runs in the test's own thread, so
 * results can be read straight after a call. Message numbers in the expected notes count from 1
 * within a connection.
 */
#include "FakeGame.h"
#include "scorvane-recorder/Recorder.h"
#include "scorvane-recorder/StreamEvents.h"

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

// The stream's bytes as the game writes them: Event first, Data as text.
std::string gameBytes(const std::vector<GameEvent>& events) {
    // Put together by hand because a json object sorts its keys and would write Data before Event.
    // Data is dumped twice: once to JSON text, then as a quoted string, so {"a":1} goes out as
    // "{\"a\":1}".
    std::string bytes;
    for (const GameEvent& event : events) {
        bytes += R"({"Event":)" + nlohmann::json(event.name).dump() + R"(,"Data":)" +
                 nlohmann::json(event.data.dump()).dump() + "}";
    }
    return bytes;
}

// The recorder over a stream fed by hand, on a clock set by the test.
class RecorderOnAStream : public ::testing::Test {
protected:
    // Only the steady time moves; the wall time is the same for every call, so nothing here may
    // depend on it passing.
    static Moment at(std::chrono::milliseconds time) { return {SteadyTime(time), 1'800'000'000}; }

    void receive(const std::string& bytes, std::chrono::milliseconds time) {
        recorder.receive(bytes, at(time));
    }

    // The lines said on standard error, from the n-th on.
    std::vector<std::string> lines() const {
        // Works on a copy of the text, so err keeps it and a later call returns the same lines
        // again.
        std::vector<std::string> out;
        std::istringstream said(err.str());
        for (std::string line; std::getline(said, line);) {
            out.push_back(line);
        }
        return out;
    }

    // Declared before the recorder, as err is: the recorder refers to both, so they must be built
    // before it and destroyed after it.
    std::vector<EndedMatch> written;
    std::ostringstream err;
    Recorder recorder{"game", "",
                      [this](const EndedMatch& match) -> std::optional<std::string> {
                          written.push_back(match);
                          return std::nullopt;
                      },
                      err};
};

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
    // Five states give three calls: the repeated Nova7 is dropped, the state without a target
    // tells nothing, and the last Nova7 is told again because Quill came between.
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
        const auto time = std::chrono::milliseconds(tick * 1000 / 60);
        if (tick == 5 * 60) {
            receive("{", time);
        } else if (tick == 8 * 60) {
            // The whole state still follows in the same tick, and its start is what shows that the
            // half before it was cut short.
            receive(state.substr(0, state.size() / 2), time);
        }
        receive(state, time);
    }
    receive(gameBytes({test::matchEnded("AB12", 0), test::guidEvent("PodiumStart", "AB12")}), 12s);
    ASSERT_EQ(written.size(), 1u) << err.str();
    EXPECT_EQ(written[0].gameMode, "Doubles_Ranked");
    // Ticks 0 to 299 are messages 1 to 300, so the brace is 301. Ticks 300 to 479 are 302 to 481,
    // so the half state is 482.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "game, message 301: cut short by the start of the next; passed over",
                           "game, message 482: cut short by the start of the next; passed over"}));
}

TEST_F(RecorderOnAStream, SaysOnceWhenTheStreamEndsWithinAMessage) {
    const std::string ended = gameBytes({test::matchEnded("AB12", 0)});
    receive(ended + "{", 0ms);
    // The loss reports the open brace, so the stop after it has nothing left to say. Connecting
    // again restarts the numbering, which is why both notes name message 2.
    recorder.connectionLost();
    recorder.stop();
    recorder.connected();
    receive(ended + ended.substr(0, 10), 1s);
    recorder.stop();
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
    std::vector<GameEvent> events = {test::guidEvent("MatchCreated", "AB12"), state(100)};
    for (const char* name : {"ReplayPlaybackStart", "ReplayWillEnd", "ReplayPlaybackEnd",
                             "GoalReplayStart", "GoalReplayWillEnd", "GoalReplayEnd"}) {
        events.push_back(test::guidEvent(name, "AB12"));
    }
    // The score changes only after the replay events: 250 in the record shows that states were
    // still taken in after them, and the single written match that none of them ended it.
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
    EXPECT_EQ(err.str(), "");
}

TEST_F(RecorderOnAStream, SaysTheSameNoteOnceAndThenCountsAtMostOnceASecond) {
    const std::string noName = "{}";
    const std::string dataNumber = R"({"Event":"A","Data":5})";
    // Messages 1 to 3, of which only the first is told in full. Messages 2 to 5 are held back, and
    // message 7, a second after the first note, brings out the count of 5. Message 8 falls within
    // the next second and is left for the last line.
    receive(noName + noName + noName, 0ms);
    receive(noName + noName, 500ms);
    receive(dataNumber + noName, 1000ms);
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
    while (read.size() < 64 * 1024) {
        // Only whole messages are added, so a read may run slightly past 64 KiB but never ends
        // within one. That makes messages times reads the exact total expected below.
        read += messages++ % 2 == 0 ? "{}" : broken;
    }
    const int reads = 150;
    for (int i = 0; i < reads; ++i) {
        receive(read, std::chrono::milliseconds(i * 20));
    }
    recorder.stop();
    const std::vector<std::string> said = lines();
    // Two kinds of note, with room for five lines each over the three seconds.
    EXPECT_LE(said.size(), 2u * 5u) << err.str();
    std::size_t counted = 0;
    for (const std::string& line : said) {
        // A count line stands for as many messages as it says, any other line for one. The number
        // starts four characters on, after the dots and space, and its commas are dropped: "...
        // 1,337 more" adds 1337.
        if (const auto more = line.find("... "); more != std::string::npos) {
            std::string digits;
            for (char c : line.substr(more + 4)) {
                if (c == ' ') {
                    break;
                }
                if (c != ',') {
                    digits += c;
                }
            }
            counted += std::stoul(digits);
        } else {
            ++counted;
        }
    }
    EXPECT_EQ(counted, messages * reads);
}

} // namespace
} // namespace scorvane::recorder
