// Reading scenario files the size of the reader's limits: a settings object of many names,
// each checked against all before it for a repeat, and brackets nested past the depth allowed.
#include "scorvane-host/ScenarioReader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

void BM_ScenarioManyKeys(benchmark::State& state) {
    std::string text = R"({"steps": [], "settings": {)";
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        text += "\"k" + std::to_string(i) + "\": \"\", ";
    }
    text += R"("k7": ""}})"; // the repeat comes last, after every name is known
    for (auto _ : state) {
        try {
            scorvane::tool::readScenario("big.json", text);
            state.SkipWithError("the repeated key was not found");
        } catch (const scorvane::tool::ScenarioError&) {
        }
    }
    state.SetComplexityN(state.range(0));
}

void BM_ScenarioDeepBrackets(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), '[');
    for (auto _ : state) {
        try {
            scorvane::tool::readScenario("deep.json", text);
            state.SkipWithError("the nesting was not refused");
        } catch (const scorvane::tool::ScenarioError&) {
        }
    }
}

} // namespace

BENCHMARK(BM_ScenarioManyKeys)
    ->Arg(25000)
    ->Arg(100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioDeepBrackets)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
