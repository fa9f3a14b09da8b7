// scorvane-bench: what a match end costs the game's thread, next to the floor any recorder pays.
//
// BM_MatchEnd/N  the whole match-end handler for N players, through the simulated host in this
//                process: from the host firing the event to the file closed.
// BM_RawWrite/N  the same bytes written to a new file in the same folder with a plain
//                std::ofstream.
//
// Each runs 2,000 times; every time is a new file (the one before is removed, untimed). The
// counters p50_us and p99_us are percentiles of one run, in microseconds. A summary with the
// ratio of the two goes to standard error, so standard output stays the chosen format.
#include "simhost/ModuleLoader.h"
#include "simhost/SimHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kMatchEnded = "Function TAGame.GameEvent_Soccar_TA.OnMatchEnded";
constexpr benchmark::IterationCount kRuns = 2000;

// A full lobby of the given size: names as players choose them, ratings, one team per half.
scorvane::sim::Match lobby(std::int64_t players) {
    scorvane::sim::Match match;
    match.playlist = scorvane::sim::Playlist{"Standard", 1};
    match.mmrPlaylist = 13;
    match.teamScores = {3, 2};
    match.winningTeam = 0;
    match.localPlayer = 0;
    const char* names[] = {"Nova7",    "Quill",    "Wavedash Wes",   "kestrel.",
                           "=Halcyon", "Pinecone", "turbo_taco, jr", "lowkeyloki"};
    for (std::int64_t i = 0; i < players; ++i) {
        const auto n = static_cast<std::size_t>(i);
        scorvane::sim::Player player;
        player.id = 76561198000000000ULL + 7919 * n;
        player.name = names[n % std::size(names)] + (i < 8 ? "" : std::to_string(i));
        player.team = static_cast<std::uint8_t>(2 * n / static_cast<std::size_t>(players));
        player.score = static_cast<std::int32_t>(100 + 37 * n);
        player.goals = static_cast<std::int32_t>(n % 4);
        player.assists = static_cast<std::int32_t>(n % 3);
        player.saves = static_cast<std::int32_t>(n % 5);
        player.shots = static_cast<std::int32_t>(n % 7);
        player.mvp = n == 0 ? 1u : 0u;
        player.mmr = 850.25f + 3.5f * static_cast<float>(i);
        match.players.push_back(std::move(player));
    }
    return match;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder for the files, removed at the end.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "scorvane-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder in " +
                                     fs::temp_directory_path().string());
        }
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const fs::path& path() const { return path_; }

    // Removes the one file the folder holds, known by the name it had last time. A listing
    // of the folder is avoided: it slows the next file's creation (seen here on ext4).
    void removeFile(fs::path& lastName) const {
        if (!lastName.empty() && fs::remove(lastName)) {
            return;
        }
        lastName = onlyFile();
        fs::remove(lastName);
    }

    // The one file the folder holds.
    fs::path onlyFile() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(path_)) {
            files.push_back(entry.path());
        }
        if (files.size() != 1) {
            throw std::runtime_error(std::to_string(files.size()) + " files, not one");
        }
        return files[0];
    }

private:
    fs::path path_;
};

// The module loaded into a simulated host that saves into a fresh folder, the game online.
struct Session {
    explicit Session(std::int64_t players) {
        host.restoreSetting("scorvane_save_path", folder.path().string() + "/");
        plugin = std::make_unique<scorvane::sim::LoadedPlugin>(SCORVANE_PLUGIN_PATH, host);
        host.setOnlineGame(lobby(players));
    }

    // One match end; false unless the module reports the file written.
    bool matchEnd() {
        host.clearConsole();
        host.fireEvent(kMatchEnded, kMatchEnded);
        return !host.console().empty() && host.console().back() == "CSV file successfully written";
    }

    Folder folder;
    scorvane::sim::Host host;
    std::unique_ptr<scorvane::sim::LoadedPlugin> plugin;
};

// Per benchmark name, the mean and 99th percentile of every repetition, in microseconds.
struct Figures {
    std::vector<double> means;
    std::vector<double> p99s;
};
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> all;
    return all;
}

// Times body() once per iteration as the benchmark's manual time; between two, tidy() runs
// untimed. Reports the percentiles as counters.
template <class Body, class Tidy>
void timeEach(benchmark::State& state, const std::string& name, Body body, Tidy tidy) {
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = body();
        const auto stop = Clock::now();
        const std::chrono::duration<double> took = stop - start;
        state.SetIterationTime(took.count());
        micros.push_back(took.count() * 1e6);
        if (!ok) {
            state.SkipWithError("the file was not written");
            return;
        }
        tidy();
    }
    if (micros.empty()) {
        return;
    }
    double sum = 0;
    for (const double m : micros) {
        sum += m;
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&micros](double q) {
        return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    auto& f = figures()[name + "/" + std::to_string(state.range(0))];
    f.means.push_back(sum / static_cast<double>(micros.size()));
    f.p99s.push_back(at(0.99));
}

// The session for a benchmark, or nullptr (the benchmark marked failed) when the module cannot
// be loaded.
std::unique_ptr<Session> start(benchmark::State& state) {
    try {
        return std::make_unique<Session>(state.range(0));
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

void BM_MatchEnd(benchmark::State& state) {
    const auto session = start(state);
    if (!session) {
        return;
    }
    fs::path file; // named after the second the match ended
    timeEach(
        state, "BM_MatchEnd", [&session] { return session->matchEnd(); },
        [&session, &file] { session->folder.removeFile(file); });
}

void BM_RawWrite(benchmark::State& state) {
    // The bytes and the name of the module's own file for this match.
    const auto session = start(state);
    if (!session) {
        return;
    }
    if (!session->matchEnd()) {
        state.SkipWithError("the module wrote no file");
        return;
    }
    const fs::path path = session->folder.onlyFile();
    const std::string bytes = readFile(path);
    fs::remove(path);

    timeEach(
        state, "BM_RawWrite",
        [&path, &bytes] {
            std::ofstream file(path);
            file << bytes;
            file.close();
            return !file.fail();
        },
        [&path] { fs::remove(path); });
}

// Both runs over the same lobby sizes, so that the match end reads against the raw write.
void lobbySizes(benchmark::internal::Benchmark* run) {
    run->Arg(2)->Arg(6)->Arg(8)->Arg(64)->Iterations(kRuns)->UseManualTime()->Unit(
        benchmark::kMicrosecond);
}
BENCHMARK(BM_MatchEnd)->Apply(lobbySizes);
BENCHMARK(BM_RawWrite)->Apply(lobbySizes);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printSummary() {
    const auto& all = figures();
    for (const char* n : {"2", "6", "8", "64"}) {
        const auto match = all.find(std::string("BM_MatchEnd/") + n);
        const auto raw = all.find(std::string("BM_RawWrite/") + n);
        if (match == all.end() || raw == all.end()) {
            continue;
        }
        std::fprintf(stderr,
                     "%2s players: match end %.1f us, raw write %.1f us, ratio %.2f; "
                     "match end p99 %.1f us\n",
                     n, median(match->second.means), median(raw->second.means),
                     median(match->second.means) / median(raw->second.means),
                     median(match->second.p99s));
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
