// The recorder's side of the game's stream: any bytes, cut into pieces the input chooses, go
// through the recorder (its message splitter, reader and match assembly) and the real file
// writer into a folder of its own, with a clock that moves on between pieces. No crash, the
// recorder's unfinished message within its bound, no more files than ends the stream signalled.
#include "scorvane-recorder/MatchWriting.h"
#include "scorvane-recorder/Recorder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#if defined(_WIN32)
# include <process.h>
#else
# include <unistd.h>
#endif

namespace {

using namespace scorvane::recorder;
namespace fs = std::filesystem;

// Small enough that inputs of -max_len reach it: the oversized branch is fuzzed too.
constexpr std::size_t kFuzzLargestMessage = 4096;

void check(bool holds, const char* what) {
    if (!holds) {
        std::cerr << "check failed: " << what << '\n';
        std::abort();
    }
}

// Counts the ends a stream signals, read on its own: each MatchEnded and each state that names
// a winner. A file needs an end of its own, so no match can be written twice, whatever the
// stream does with its MatchGuids; which end counts for a match is left to the unit tests.
class EndCounter {
public:
    EndCounter() : splitter_(kFuzzLargestMessage) {}

    void feed(std::string_view piece) {
        if (!splitter_.feed(piece, [&](std::string_view text) { take(text); })) {
            splitter_.reset();
        }
    }
    void connectionLost() { splitter_.reset(); }
    std::size_t ends() const { return ends_; }

private:
    void take(std::string_view text) {
        std::string error;
        const auto event = decodeMessage(text, error);
        if (event && (event->kind == EventKind::matchEnded ||
                      (event->kind == EventKind::updateState && event->hasWinner))) {
            ++ends_;
        }
    }

    MessageSplitter splitter_;
    std::size_t ends_ = 0;
};

std::size_t filesIn(const fs::path& folder) {
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files += entry.is_regular_file() && entry.path().extension() == ".csv" ? 1 : 0;
    }
    return files;
}

// A folder of this process's own, empty.
fs::path emptyFolder() {
#if defined(_WIN32)
    const int process = _getpid();
#else
    const int process = getpid();
#endif
    static const fs::path folder =
        fs::temp_directory_path() / ("scorvane-stats-fuzz-" + std::to_string(process));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte: how the bytes are cut and how far the clock moves; the second: whether
    // writing fails now and then, whether a player is named, whether files go into folders,
    // and whether the connection drops now and then.
    const std::size_t piece = 1 + data[0] % 97;
    const auto step = std::chrono::milliseconds(1 + 40 * (data[0] >> 4));
    const bool failing = (data[1] & 1) != 0;
    const std::string player = (data[1] & 2) != 0 ? "76561198000000001" : "";
    const bool structure = (data[1] & 4) != 0;
    const std::size_t dropEvery = (data[1] & 8) != 0 ? 5 + (data[1] >> 4) : 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    const fs::path folder = emptyFolder();
    const std::string savePath = asSaveFolder(folder.string());
    std::size_t attempts = 0;
    // As the program writes: the folder locked, and a match written before not written again.
    std::ostringstream out;
    std::ostringstream notes;
    SaveFolder saveFolder(savePath, structure, out, notes);
    std::string problem;
    check(saveFolder.open(problem) == SaveFolder::State::ready, "the save folder opens");
    const MatchWriter writer = [&](const EndedMatch& match) -> std::optional<std::string> {
        check(match.rows.size() <= kMostPlayers, "rows within bounds");
        check(!match.rows.empty(), "a match with rows");
        if (failing && ++attempts % 3 != 0) {
            return "refused";
        }
        out.str({});
        notes.str({});
        return saveFolder.write(match);
    };
    std::ostringstream err;
    Recorder recorder("fuzz", player, writer, err, kFuzzLargestMessage);
    Moment now{SteadyTime(std::chrono::hours(1)), 1'800'000'000};
    EndCounter ends;
    std::size_t pieces = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        ends.feed(bytes.substr(at, piece));
        const bool whole = recorder.receive(bytes.substr(at, piece), now);
        check(recorder.heldBytes() <= kFuzzLargestMessage, "the unfinished message within bounds");
        if (!whole || (dropEvery > 0 && ++pieces % dropEvery == 0)) {
            recorder.connectionLost();
            recorder.connected();
            ends.connectionLost();
        }
        now.steady += step;
        now.wall += 1;
        recorder.advance(now);
        err.str({});
    }
    recorder.stop();
    check(filesIn(folder) <= ends.ends(), "no more files than ends signalled");
    fs::remove_all(folder);
    return 0;
}
