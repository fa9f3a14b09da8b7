// scorvane-live-bench: the live season and its match list over a made-up career of 100,000
// match files (as bench/make-season.sh makes them: four modes, 1v1 to 3v3, one file in fifty
// not a match), handed over in memory as the watch hands them, so the figures are the
// program's own and not the disk's.
//
// BM_SeasonSummedAgain  the season summed again from the one before, as after any change but
//                       a new last file.
// BM_ReportBuilt        the report's figures from that season.
// BM_SeasonJson         the season's JSON, BM_SeasonPage its page: what /season.json and /
//                       answer with, made again after each change.
// BM_OldMatchEdited     an old match's file written again (a win become a loss) to the season
//                       shown again: all of the above.
// BM_MatchPage/...      one /matches.json answer of 50 matches: the newest, a page deep in
//                       the career (a cursor 90,000 matches back), a name in a few matches.
// BM_KeptMemory         resident memory (KiB) of the season the match list answers from
//                       (season_kib) and of the whole live site with its pages (live_kib),
//                       against the bytes of the files' player rows (rows_kib). Run it alone.
#include "scorvane-report/views/Json.h"
#include "scorvane-report/views/Page.h"
#include "scorvane/LiveSite.h"
#include "season/Report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace scorvane;

constexpr int kFiles = 100000;
const fs::path kFolder = "career";

struct MadeFile {
    fs::path path;
    std::string bytes;
};

struct Career {
    std::vector<MadeFile> files;
    std::size_t rowBytes = 0; // the player rows, headers left out
};

std::string stampOf(int index, int firstYear) {
    const int day = index / 70;
    const int minute = (index % 70) * 12 + 480;
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d00", firstYear + day / 336,
                  1 + day % 336 / 28, 1 + day % 28, minute / 60, minute % 60);
    return text;
}

const Career& career() {
    static const Career made = [] {
        Career out;
        const char* modes[] = {"Standard_Ranked", "Doubles_Ranked", "Duel_Ranked", "Rumble"};
        const int sizes[] = {3, 2, 1, 3};
        const std::string header = "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,"
                                   "Shots,Damage,MVP,Team Score,Win,MMR\n";
        std::mt19937 random(7);
        const int firstYear = 2025 - kFiles / 70 / 336;
        double mmr = 1000;
        for (int i = 0; i < kFiles; ++i) {
            const auto stamp = stampOf(i, firstYear);
            const auto mode = modes[i % 4];
            const int size = sizes[i % 4];
            const bool win = random() % 100 < 52;
            mmr += win ? 9.5 : -9.25;
            const int own = 1 + static_cast<int>(random() % 4);
            const int other = win ? own - 1 : own + 1;
            const auto path = kFolder / (stamp.substr(0, 8)) / mode / (stamp + ".csv");
            if (i % 50 == 49) {
                out.files.push_back({path, "Date,Note\n" + stamp + ",practice\n"});
                continue;
            }
            std::string rows;
            char line[256];
            std::snprintf(line, sizeof line, "%s,%s,0,Nova7,%d,2,1,3,5,1,%d,%d,%d,%g\n",
                          stamp.c_str(), mode, 200 + static_cast<int>(random() % 500), win, own,
                          win, mmr);
            rows += line;
            for (int p = 1; p < 2 * size; ++p) {
                const int team = p < size ? 0 : 1;
                const auto name = p % 3 == 0 ? "\"Mate, \"\"" + std::to_string(i) + "\"\"\""
                                             : "Player" + std::to_string(random() % 100000);
                std::snprintf(
                    line, sizeof line, "%s,%s,%d,%s,%d,1,0,2,4,0,0,%d,%d,%g\n", stamp.c_str(), mode,
                    team, name.c_str(), static_cast<int>(random() % 600), team ? other : own,
                    team ? 1 - win : win, 600 + static_cast<double>(random() % 1200000) / 1000.0);
                rows += line;
            }
            out.rowBytes += rows.size();
            out.files.push_back({path, header + rows});
        }
        return out;
    }();
    return made;
}

long residentKib() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * 4;
}

// The season as the program keeps it, read once.
program::LiveSite& site() {
    static const auto made = [] {
        auto live = std::make_unique<program::LiveSite>(kFolder, "Nova7");
        for (const auto& file : career().files) {
            live->file(file.path, file.bytes);
        }
        live->refreshSeason();
        return live;
    }();
    return *made;
}

std::vector<std::pair<fs::path, report::ReadMatch>> keptMatches() {
    std::vector<std::pair<fs::path, report::ReadMatch>> kept;
    MatchFileParser parser;
    for (const auto& file : career().files) {
        if (!parser.parse(file.bytes)) {
            kept.emplace_back(file.path, report::readMatch(parser));
        }
    }
    return kept;
}

void BM_SeasonSummedAgain(benchmark::State& state) {
    const auto kept = keptMatches();
    report::Season before;
    std::vector<std::uint32_t> holders;
    for (const auto& [path, match] : kept) {
        holders.push_back(before.add(path, match));
    }
    for (auto _ : state) {
        report::Season season;
        season.reserveLike(before);
        for (std::size_t at = 0; at < kept.size(); ++at) {
            season.add(kept[at].first, before, holders[at]);
        }
        benchmark::DoNotOptimize(season.rows().data());
    }
}
BENCHMARK(BM_SeasonSummedAgain)->Unit(benchmark::kMillisecond);

report::Season& season() {
    static const auto made = [] {
        auto out = std::make_unique<report::Season>();
        for (const auto& file : career().files) {
            out->add(file.path, file.bytes);
        }
        return out;
    }();
    return *made;
}

void BM_ReportBuilt(benchmark::State& state) {
    for (auto _ : state) {
        auto built = report::buildReport(season(), {"Nova7", {}});
        benchmark::DoNotOptimize(built->matches.data());
    }
}
BENCHMARK(BM_ReportBuilt)->Unit(benchmark::kMillisecond);

void BM_SeasonJson(benchmark::State& state) {
    const auto built = report::buildReport(season(), {"Nova7", {}});
    for (auto _ : state) {
        auto text = report::renderJson(*built);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SeasonJson)->Unit(benchmark::kMillisecond);

void BM_SeasonPage(benchmark::State& state) {
    const auto built = report::buildReport(season(), {"Nova7", {}});
    for (auto _ : state) {
        auto text = report::renderHtml(*built);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SeasonPage)->Unit(benchmark::kMillisecond);

void BM_OldMatchEdited(benchmark::State& state) {
    auto& live = site();
    const auto& old = career().files[10];
    auto edited = old.bytes;
    edited.replace(edited.find(",Nova7,"), 7, ",Nova8,");
    bool swap = false;
    for (auto _ : state) {
        live.file(old.path, swap ? old.bytes : edited);
        live.refreshSeason();
        swap = !swap;
    }
    live.file(old.path, old.bytes);
    live.refreshSeason();
}
BENCHMARK(BM_OldMatchEdited)->Unit(benchmark::kMillisecond)->Iterations(4);

void matchPage(benchmark::State& state, const std::string& query) {
    auto& live = site();
    const auto routes = live.routes();
    const auto& list = routes.at("/matches.json");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto page = list(query);
        if (page.status != 200) {
            state.SkipWithError(page.body->c_str());
            return;
        }
        bytes = page.body->size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(matchPage, newest, std::string(""))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(matchPage, deep, std::string("before=2021-06-23+20:00:00"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(matchPage, name, std::string("name=Mate%2C+%2212345%22"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(matchPage, mode_and_name, std::string("mode=Rumble&name=player4242"))
    ->Unit(benchmark::kMillisecond);

void BM_KeptMemory(benchmark::State& state) {
    const auto& files = career();
    long season = 0;
    long live = 0;
    for (auto _ : state) {
        const auto before = residentKib();
        report::Season summed;
        for (const auto& file : files.files) {
            summed.add(file.path, file.bytes);
        }
        const auto afterSeason = residentKib();
        program::LiveSite site(kFolder, "Nova7");
        for (const auto& file : files.files) {
            site.file(file.path, file.bytes);
        }
        site.refreshSeason();
        season = afterSeason - before;
        live = residentKib() - afterSeason;
        benchmark::DoNotOptimize(summed.rows().data());
    }
    state.counters["rows_kib"] = static_cast<double>(files.rowBytes / 1024);
    state.counters["season_kib"] = static_cast<double>(season);
    state.counters["live_kib"] = static_cast<double>(live);
}
BENCHMARK(BM_KeptMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
