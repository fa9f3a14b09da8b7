// scorvane-recorder-bench: what the recorder costs while the game streams and at a match's
// end.
//
// BM_PodiumToFile      from PodiumStart arriving after MatchEnded to the match's file closed,
//                      8 players, with --structure; 2,000 runs, each a new match and file.
//                      Counters p50_us and p99_us are percentiles of those runs.
// BM_SettledToFile     the same when nothing follows MatchEnded: from the moment its figures
//                      have settled (3 s after the end) to the file closed.
// BM_StreamingState    one UpdateState of 8 players (about 3 KB, Data as text as the game
//                      sends it) read and taken in; core_pct_at_120 is the share of one core
//                      at 120 states a second.
// BM_MillionStates     1,000,000 states of one match through the recorder; resident memory
//                      after the first 1,000 and after all (KiB).
#include "scorvane-recorder/MatchWriting.h"
#include "scorvane-recorder/Recorder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace scorvane::recorder;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr benchmark::IterationCount kRuns = 2000;
// A file not closed by then counts as not written.
constexpr auto kLongestWait = std::chrono::seconds(5);

std::string message(const std::string& event, const json& data) {
    return json{{"Event", event}, {"Data", data.dump()}}.dump();
}

// An UpdateState of a full 4v4 lobby with the spectator fields the game sends; tick varies
// the figures.
std::string lobbyState(int tick, const std::string& guid = "A1B2C3D4E5F60718293A4B5C6D7E8F90") {
    const char* names[] = {"Nova7",    "Quill",    "Wavedash Wes",   "kestrel.",
                           "=Halcyon", "Pinecone", "turbo_taco, jr", "lowkeyloki"};
    json players = json::array();
    for (int i = 0; i < 8; ++i) {
        players.push_back({{"Name", names[i]},
                           {"PrimaryId", "Steam|7656119800000000" + std::to_string(i) + "|0"},
                           {"Shortcut", i + 1},
                           {"TeamNum", i / 4},
                           {"Score", 100 + 37 * i + tick % 50},
                           {"Goals", i % 4},
                           {"Shots", i % 7},
                           {"Assists", i % 3},
                           {"Saves", i % 5},
                           {"Touches", 20 + tick % 9},
                           {"CarTouches", 3},
                           {"Demos", 1},
                           {"bHasCar", true},
                           {"Speed", 1234 + tick % 100},
                           {"Boost", tick % 101},
                           {"bBoosting", (tick & 1) != 0},
                           {"bOnGround", true},
                           {"bOnWall", false},
                           {"bPowersliding", false},
                           {"bDemolished", false},
                           {"bSupersonic", false},
                           {"Attacker", {{"Name", ""}, {"Shortcut", 0}, {"TeamNum", 0}}}});
    }
    json game = {{"Teams",
                  {{{"Name", "Blue"}, {"TeamNum", 0}, {"Score", 3}, {"ColorPrimary", "1873FF"}},
                   {{"Name", "Orange"}, {"TeamNum", 1}, {"Score", 1}, {"ColorPrimary", "C26418"}}}},
                 {"TimeSeconds", 300 - tick % 300},
                 {"bOvertime", false},
                 {"Ball", {{"Speed", 42.5}, {"TeamNum", 0}}},
                 {"bReplay", false},
                 {"bHasWinner", false},
                 {"Winner", ""},
                 {"Arena", "cs_p"},
                 {"bHasTarget", true},
                 {"Target", {{"Name", "Nova7"}, {"Shortcut", 1}, {"TeamNum", 0}}},
                 {"PlaylistId", 13}};
    return message("UpdateState", {{"MatchGuid", guid}, {"Players", players}, {"Game", game}});
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

Moment now() {
    return {Clock::now(), std::time(nullptr)};
}

// A match's end, as the recorder meets it, to its file closed; with --structure, so the day's
// and the mode's folders are there as in a session. Each run is a new recorder and a new match
// id, so nothing known from an earlier run keeps the file from being written.
enum class Settling { podium, afterEnd };

void timeMatchEnd(benchmark::State& state, Settling settling) {
    const fs::path folder =
        fs::temp_directory_path() / ("scorvane-recorder-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string savePath = folder.string() + "/";
    std::ostringstream out;
    std::ostringstream err;
    // Set once the writer has closed the file, from whichever thread writes it.
    std::atomic<bool> closed = false;
    // As the program writes: the folder locked and the record of written matches kept.
    SaveFolder saveFolder(savePath, true, out, err);
    if (std::string problem; saveFolder.open(problem) != SaveFolder::State::ready) {
        state.SkipWithError(("the save folder cannot be used: " + problem).c_str());
        return;
    }
    const MatchWriter writer = [&](const EndedMatch& match) {
        const auto failure = saveFolder.write(match);
        closed.store(true, std::memory_order_release);
        return failure;
    };
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(kRuns));
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string guid = "A1B2C3D4E5F60718293A4B5C" + std::to_string(10000000 + run++);
        closed = false;
        out.str({});
        Recorder recorder("bench", "", writer, err);
        const Moment ended = now();
        recorder.receive(lobbyState(1, guid) +
                             message("MatchEnded", {{"MatchGuid", guid}, {"WinnerTeamNum", 0}}),
                         ended);
        const auto due = recorder.deadline();
        const std::string podium = message("PodiumStart", {{"MatchGuid", guid}});
        if (!due || *due < ended.steady + kSettleTime) {
            state.SkipWithError("the match does not wait for its figures to settle");
            break;
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        if (settling == Settling::podium) {
            recorder.receive(podium, now());
        } else {
            recorder.advance({*due, ended.wall + kSettleTime.count()});
        }
        while (!closed.load(std::memory_order_acquire) && Clock::now() - start < kLongestWait) {
        }
        const auto end = Clock::now();
        state.PauseTiming();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        // The file is there, at the path the writer said last.
        std::string line;
        std::string path;
        for (std::istringstream lines(out.str()); std::getline(lines, line);) {
            path = line;
        }
        if (!closed || path.empty() || !fs::is_regular_file(path)) {
            state.SkipWithError(("no file: " + out.str() + err.str()).c_str());
            break;
        }
        fs::remove(path);
        state.ResumeTiming();
    }
    fs::remove_all(folder);
    if (!micros.empty()) {
        state.counters["p50_us"] = percentile(micros, 0.50);
        state.counters["p99_us"] = percentile(micros, 0.99);
    }
}

void BM_PodiumToFile(benchmark::State& state) {
    timeMatchEnd(state, Settling::podium);
}
BENCHMARK(BM_PodiumToFile)->Iterations(kRuns)->Unit(benchmark::kMicrosecond);

void BM_SettledToFile(benchmark::State& state) {
    timeMatchEnd(state, Settling::afterEnd);
}
BENCHMARK(BM_SettledToFile)->Iterations(kRuns)->Unit(benchmark::kMicrosecond);

void BM_StreamingState(benchmark::State& state) {
    std::ostringstream err;
    Recorder recorder(
        "bench", "", [](const EndedMatch&) { return std::nullopt; }, err);
    std::vector<std::string> states;
    for (int tick = 0; tick < 64; ++tick) {
        states.push_back(lobbyState(tick));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        recorder.receive(states[next++ % states.size()], now());
    }
    state.counters["bytes_per_state"] = static_cast<double>(states[0].size());
    // Seconds per state, times 120 a second, as a percentage of one core.
    state.counters["core_pct_at_120"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 12000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StreamingState)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_MillionStates(benchmark::State& state) {
    std::ostringstream err;
    std::vector<std::string> states;
    for (int tick = 0; tick < 64; ++tick) {
        states.push_back(lobbyState(tick));
    }
    for (auto _ : state) {
        Recorder recorder(
            "bench", "", [](const EndedMatch&) { return std::nullopt; }, err);
        long afterThousand = 0;
        for (int i = 0; i < 1'000'000; ++i) {
            recorder.receive(states[static_cast<std::size_t>(i) % states.size()], now());
            if (i == 999) {
                afterThousand = residentKiB();
            }
        }
        state.counters["rss_kib_1k"] = static_cast<double>(afterThousand);
        state.counters["rss_kib_1m"] = static_cast<double>(residentKiB());
    }
}
BENCHMARK(BM_MillionStates)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
