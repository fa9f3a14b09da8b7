// Reading the stream goes on whatever printing and writing files are doing; the connection's
// pauses and its silence hook.
#include "BackgroundProcess.h"
#include "FakeGame.h"
#include "platform/Console.h"
#include "scorvane-recorder/Connection.h"
#include "scorvane-recorder/Recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace scorvane::recorder {
namespace {

using namespace std::chrono_literals;
using test::BackgroundProcess;
using test::streamBytes;

// Holds whoever waits on it until opened; opens by itself after a long while, so that a fault
// fails the test instead of hanging it.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        if (!opened_.wait_for(lock, 60s, [&] { return open_; })) {
            timedOut_ = true;
        }
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    bool timedOut() const {
        const std::lock_guard lock(mutex_);
        return timedOut_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    bool timedOut_ = false;
};

std::string endedMatch(const std::string& guid) {
    return streamBytes({test::updateState(guid, {test::nova}, 1, 0), test::matchEnded(guid, 0)});
}

// A writer that hangs until released, as on a disk waking up.
struct HangingWriter {
    Gate gate;
    std::mutex mutex;
    std::vector<std::string> written; // MatchGuids, in order
    std::atomic<int> started{0};

    MatchWriter writer() {
        return [this](const EndedMatch& match) -> std::optional<std::string> {
            ++started;
            gate.wait();
            const std::lock_guard lock(mutex);
            written.push_back(match.matchGuid);
            return std::nullopt;
        };
    }
    std::vector<std::string> done() {
        const std::lock_guard lock(mutex);
        return written;
    }
};

// A recorder whose writing thread writes to a disk that hangs until its gate opens.
class HangingDisk : public testing::Test {
protected:
    HangingWriter disk;
    std::ostringstream writerErr;
    std::ostringstream err;
    WritingThread files{disk.writer(), writerErr};
    Recorder recorder{"test", "", files, err};
};

TEST_F(HangingDisk, ReadingGoesOnWhileAWriteHangs) {
    Moment now{SteadyTime(1h), 1'800'000'000};

    recorder.receive(endedMatch("A") + streamBytes({test::guidEvent("PodiumStart", "A")}), now);
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return disk.started == 1; }));
    // The write hangs; a match's worth of states and a second match are read meanwhile.
    for (int state = 0; state < 2000; ++state) {
        now.steady += 8ms;
        recorder.receive(streamBytes({test::updateState("B", {test::nova}, state % 3, 0)}), now);
    }
    recorder.receive(endedMatch("B"), now);
    recorder.advance({now.steady + kSettleTime, now.wall + 3});
    EXPECT_FALSE(disk.gate.timedOut());
    EXPECT_TRUE(disk.done().empty());
    EXPECT_EQ(recorder.unwritten(), 2u);

    disk.gate.open();
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return disk.done().size() == 2; }));
    EXPECT_EQ(disk.done(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(recorder.stop());
    EXPECT_EQ(recorder.unwritten(), 0u);
    EXPECT_EQ(err.str() + writerErr.str(), "");
}

// Closing the window cannot wait for a disk that does not answer: stop gives up after its
// limit and says what is lost.
TEST_F(HangingDisk, StopWaitsForAHangingWriteOnlySoLong) {
    recorder.receive(endedMatch("A"), {SteadyTime(1h), 1'800'000'000});

    EXPECT_FALSE(recorder.stop(200ms));
    EXPECT_EQ(err.str(), "not recorded: 1 match still being written after 0.2 s\n");
    EXPECT_EQ(recorder.unwritten(), 1u);
    disk.gate.open(); // lets the thread end
}

// A stream that takes nothing until its gate opens, as a console with a selection in it. What
// it took may be read while the printer writes.
class HeldStream : public std::streambuf {
public:
    explicit HeldStream(Gate& gate) : gate_(gate) {}

    std::string shown() const {
        const std::lock_guard lock(mutex_);
        return text_;
    }
    bool shows(const std::string& part) const { return shown().find(part) != std::string::npos; }
    // Whether a write has come to the gate.
    bool holding() const {
        const std::lock_guard lock(mutex_);
        return holding_;
    }

protected:
    int_type overflow(int_type next) override {
        if (!traits_type::eq_int_type(next, traits_type::eof())) {
            const char c = traits_type::to_char_type(next);
            xsputn(&c, 1);
        }
        return traits_type::not_eof(next);
    }
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        {
            const std::lock_guard lock(mutex_);
            holding_ = true;
        }
        gate_.wait();
        const std::lock_guard lock(mutex_);
        text_.append(text, static_cast<std::size_t>(size));
        return size;
    }

private:
    Gate& gate_;
    mutable std::mutex mutex_;
    bool holding_ = false;
    std::string text_;
};

TEST(LinePrinter, HoldsLinesUpToItsBoundAndCountsTheRest) {
    Gate gate;
    HeldStream held(gate);
    std::ostream console(&held);
    constexpr std::size_t kBound = 1000;
    platform::LinePrinter printer(console, console, kBound);
    platform::PrintedLines lines(printer, platform::Channel::err);
    // The first line is held at the stream before the others come, so the printer frees no
    // room while they do.
    lines << "line 0" << std::endl;
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return held.holding(); }));
    for (int line = 1; line < 500; ++line) {
        lines << "line " << line << std::endl;
    }
    EXPECT_FALSE(gate.timedOut());
    gate.open();
    // Once what was held is shown, the count comes by itself; a line printed before then could
    // find the printer still full.
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return held.shows(" lines not shown\n"); }))
        << held.shown();
    lines << "later" << std::endl;
    ASSERT_TRUE(printer.finish(20s));

    // The first lines in order, then one count of those not shown, then printing goes on.
    std::istringstream shown(held.shown());
    std::string line;
    int next = 0;
    std::size_t heldBytes = 0;
    while (std::getline(shown, line) && line == "line " + std::to_string(next)) {
        heldBytes += line.size();
        ++next;
    }
    EXPECT_GT(next, 1);
    EXPECT_LE(heldBytes, kBound + line.size());
    EXPECT_EQ(line, "... " + std::to_string(500 - next) + " lines not shown");
    ASSERT_TRUE(std::getline(shown, line));
    EXPECT_EQ(line, "later");
    EXPECT_FALSE(std::getline(shown, line));
}

// Empty lines take room too: a flood of them is bounded as any other.
TEST(LinePrinter, CountsEmptyLinesAgainstItsBound) {
    Gate gate;
    HeldStream held(gate);
    std::ostream console(&held);
    platform::LinePrinter printer(console, console, 10);
    platform::PrintedLines lines(printer, platform::Channel::out);
    lines << std::endl;
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return held.holding(); }));
    for (int line = 1; line < 100; ++line) {
        lines << std::endl;
    }
    gate.open();
    ASSERT_TRUE(printer.finish(20s));
    EXPECT_EQ(held.shown(), std::string(11, '\n') + "... 89 lines not shown\n");
}

// A line longer than the printer holds is counted, and the count shown without waiting for
// another line.
TEST(LinePrinter, SaysAtOnceThatALineTooLongWasNotShown) {
    Gate gate;
    gate.open();
    HeldStream held(gate);
    std::ostream console(&held);
    platform::LinePrinter printer(console, console, 10);
    platform::PrintedLines lines(printer, platform::Channel::out);
    lines << std::string(20, 'x') << std::endl;
    EXPECT_TRUE(BackgroundProcess::waitFor([&] { return held.shows("... 1 line not shown\n"); }))
        << held.shown();
    ASSERT_TRUE(printer.finish(20s));
    EXPECT_EQ(held.shown(), "... 1 line not shown\n");
}

MatchWriter nowhere() {
    return [](const EndedMatch&) { return std::nullopt; };
}

// The recorder reading a fake game in a thread of its own, until the test ends it.
struct Reading {
    explicit Reading(std::uint16_t port, std::chrono::milliseconds silence = kSilenceTime)
        : recorder("test", "", nowhere(), err) {
        options.silence = silence;
        options.onSilence = [this] { ++silences; };
        // Read once the thread has ended.
        options.onGame = [this](bool connected) { games += connected ? '+' : '-'; };
        options.stopWhen = [this] {
            ++ticks;
            return stop.load();
        };
        thread = std::thread([this, port] {
            streamUntilStopped({"127.0.0.1", port}, recorder, err, options);
        });
    }
    ~Reading() {
        if (thread.joinable()) {
            stop = true;
            thread.join();
        }
    }
    // The connection's lines, once it has ended.
    std::string said() {
        stop = true;
        thread.join();
        return err.str();
    }

    std::ostringstream err;
    Recorder recorder;
    StreamOptions options;
    std::atomic<int> silences{0};
    std::string games; // '+' for each game found, '-' for each wait or loss
    std::atomic<int> ticks{0};
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Connected with nothing received is a silence as much as no game at all; each is said once.
TEST(Connection, CallsTheSilenceHookOncePerSilence) {
    test::FakeGame game;
    Reading reading(game.port(), 300ms);
    ASSERT_TRUE(game.accept());
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return reading.silences == 1; }));
    // Ten ticks of a tenth of a second: three times the silence, and still once.
    const int seen = reading.ticks;
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return reading.ticks >= seen + 10; }));
    EXPECT_EQ(reading.silences, 1);

    // The game answers, then goes: a new silence.
    ASSERT_TRUE(game.send({test::updateState("A", {test::nova}, 0, 0)}));
    game.drop();
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return reading.silences == 2; }));
    const std::string address = "127.0.0.1:" + std::to_string(game.port());
    EXPECT_EQ(reading.said(), "connected to the game at " + address +
                                  "\nconnection to the game at " + address +
                                  " lost (closed by the game): connecting again\n");
    // A connection with nothing received is no game yet.
    EXPECT_EQ(reading.games, "+-");
}

// A peer that accepts and closes at once is waited for as a game that is not there: the pause
// grows, it is said once, and the game is said to be connected only when a message comes.
TEST(Connection, PausesLongerEachTimeAPeerClosesWithoutAMessage) {
    test::FakeGame game;
    Reading reading(game.port());
    std::vector<std::chrono::steady_clock::time_point> accepted;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(game.accept());
        accepted.push_back(std::chrono::steady_clock::now());
        game.drop();
    }
    // 250 ms, then twice as long each time; a busy machine makes them only longer.
    auto pause = 250ms;
    for (std::size_t i = 1; i < accepted.size(); ++i, pause *= 2) {
        EXPECT_GE(accepted[i] - accepted[i - 1], pause * 9 / 10) << i;
    }
    ASSERT_TRUE(game.accept());
    ASSERT_TRUE(game.send({test::updateState("A", {test::nova}, 0, 0)}));
    game.drop();
    const std::string address = "127.0.0.1:" + std::to_string(game.port());
    ASSERT_TRUE(game.accept()); // it came back: it has read the message and the close
    EXPECT_EQ(reading.said(),
              "no game at " + address +
                  " (closed before any message): waiting for Rocket League with its Stats API "
                  "on\nconnected to the game at " +
                  address + "\nconnection to the game at " + address +
                  " lost (closed by the game): connecting again\n");
    EXPECT_EQ(reading.games, "-+-");
}

} // namespace
} // namespace scorvane::recorder
