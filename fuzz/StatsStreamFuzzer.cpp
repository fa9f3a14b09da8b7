// The recorder's side of the game's stream: any bytes, cut into pieces the input chooses, go
// through the message splitter, the reader and the match assembly, with a clock that moves on
// between pieces. No crash, memory held within bounds, at most one file per match ended.
#include "Recorder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using namespace scorvane::recorder;

void check(bool holds, const char* what) {
    if (!holds) {
        std::cerr << "check failed: " << what << '\n';
        std::abort();
    }
}

// Counts the MatchEnded messages of a stream, each read on its own.
class EndCounter {
public:
    void feed(std::string_view piece) {
        const bool whole = splitter_.feed(piece, [&](std::string_view text) {
            std::string error;
            const auto event = decodeMessage(text, error);
            ends_ += event && event->kind == EventKind::matchEnded ? 1 : 0;
        });
        check(splitter_.held() <= kLargestMessage, "the unfinished message within bounds");
        if (!whole) {
            splitter_.reset();
        }
    }
    std::size_t ends() const { return ends_; }

private:
    MessageSplitter splitter_;
    std::size_t ends_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte: how the bytes are cut and how far the clock moves; the second: whether
    // writing fails now and then, and whether a player is named.
    const std::size_t piece = 1 + data[0] % 97;
    const auto step = std::chrono::milliseconds(1 + 40 * (data[0] >> 4));
    const bool failing = (data[1] & 1) != 0;
    const std::string player = (data[1] & 2) != 0 ? "76561198000000001" : "";
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    std::size_t attempts = 0;
    std::size_t written = 0;
    const MatchWriter writer = [&](const EndedMatch& match) -> std::optional<std::string> {
        check(match.rows.size() <= kMostPlayers, "rows within bounds");
        check(!match.rows.empty(), "a match with rows");
        if (failing && ++attempts % 3 != 0) {
            return "refused";
        }
        ++written;
        return std::nullopt;
    };
    std::ostringstream err;
    Recorder recorder("fuzz", player, writer, err);
    Moment now{SteadyTime(std::chrono::hours(1)), 1'800'000'000};
    EndCounter ends;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        ends.feed(bytes.substr(at, piece));
        if (!recorder.receive(bytes.substr(at, piece), now)) {
            recorder.connectionLost();
            recorder.connected();
        }
        now.steady += step;
        now.wall += 1;
        recorder.advance(now);
        err.str({});
    }
    recorder.stop();
    check(written + recorder.unwritten() <= ends.ends(), "at most one file per match ended");
    return 0;
}
