// The recorder's side of the game's stream: any bytes, cut into pieces the input chooses, go
// through the recorder (its message splitter, reader and match assembly) and the real file
// writer into a folder of its own, with a clock that moves on between pieces. No crash, the
// recorder's unfinished message within its bound, at most one file per match ended.
#include "scorvane-recorder/MatchWriting.h"
#include "scorvane-recorder/Recorder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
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

// Counts the matches a stream ends, read on its own. A match begins at MatchCreated or
// MatchInitialized, or at a state under another MatchGuid than the match before; an end
// (MatchEnded, or a state that names a winner) ends the match begun last, whatever id it
// carries. A MatchGuid ends one match until a match begins again under it (a rematch in a
// private lobby, also one that shows itself only by figures lower than before); a match
// without an id ends at each MatchEnded, or at the first state that names a winner.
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
        if (!event) {
            return;
        }
        const std::string& guid = event->matchGuid;
        const bool state = event->kind == EventKind::updateState;
        const bool less = state && showsLess(*event);
        if (event->kind == EventKind::matchBegun || (state && !guid.empty() && guid != current_)) {
            current_ = guid;
            endedSinceBegun_.erase(guid);
            winnerNamed_ = false;
        } else if (less) {
            // A state with less than was ever seen may be a rematch under the same id.
            endedSinceBegun_.erase(current_);
            winnerNamed_ = false;
        }
        bool ended = event->kind == EventKind::matchEnded;
        if (state) {
            ended = event->hasWinner && (!current_.empty() || !winnerNamed_);
            winnerNamed_ = event->hasWinner;
        }
        if (ended && (current_.empty() || endedSinceBegun_.insert(current_).second)) {
            ++ends_;
        }
    }

    // Whether any figure is lower than the highest ever seen under that team, name or id: a
    // wider test than the recorder's, so that every rematch it finds is one here too.
    bool showsLess(const StreamEvent& event) {
        bool less = false;
        const auto keep = [&](std::int32_t& best, std::int32_t figure) {
            less = less || figure < best;
            best = std::max(best, figure);
        };
        for (const TeamEntry& team : event.teams) {
            keep(teamBest_[team.team], team.score);
        }
        for (const PlayerEntry& player : event.players) {
            const std::int32_t figures[] = {player.score, player.goals, player.assists,
                                            player.saves, player.shots};
            // The recorder tells players apart by id, bots by name: lower under either counts.
            for (const std::string& key : {"name " + player.name, "id " + player.primaryId}) {
                auto& best = playerBest_[key];
                for (std::size_t i = 0; i < best.size(); ++i) {
                    keep(best[i], figures[i]);
                }
            }
        }
        return less;
    }

    MessageSplitter splitter_;
    std::map<std::int32_t, std::int32_t> teamBest_;
    std::map<std::string, std::array<std::int32_t, 5>> playerBest_;
    std::size_t ends_ = 0;
    std::string current_; // the MatchGuid of the match begun last
    std::set<std::string> endedSinceBegun_;
    bool winnerNamed_ = false;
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
    check(filesIn(folder) <= ends.ends(), "at most one file per match ended");
    fs::remove_all(folder);
    return 0;
}
