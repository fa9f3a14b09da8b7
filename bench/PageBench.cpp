// scorvane-page-bench: the page at / of a running scorvane, in headless Chromium driven through
// its DevTools protocol: the first paint of each of LOADS loads, and when tonight's block and
// the first page of every match are drawn, each from the navigation's start.
// Usage: scorvane-page-bench PORT [LOADS]   (Linux; chromium on the PATH)

#include "DevTools.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using scorvane::test::Browser;

// Evaluates until the expression gives a number, up to a minute.
std::optional<double> waitForNumber(Browser& browser, const std::string& expression) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::minutes(1)) {
        if (const auto value = browser.evaluate(expression); value && value->is_number()) {
            return value->get<double>();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

void report(const char* what, std::vector<double> times) {
    if (times.empty()) {
        std::printf("%s: not measured\n", what);
        return;
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: median %.0f ms, slowest %.0f ms, over %zu loads\n", what,
                times[(times.size() - 1) / 2], times.back(), times.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scorvane-page-bench PORT [LOADS]\n");
        return 2;
    }
    const std::string origin = std::string("http://127.0.0.1:") + argv[1];
    const int loads = argc > 2 ? std::max(1, std::stoi(argv[2])) : 10;
    const auto browser = Browser::start(1280, 800);
    if (!browser) {
        std::fprintf(stderr, "scorvane-page-bench: no chromium to start\n");
        return 1;
    }
    std::vector<double> paints;
    std::vector<double> tonight;
    std::vector<double> list;
    // The first load warms the browser's own start; it is not counted.
    for (int load = 0; load <= loads; ++load) {
        if (!browser->call("Page.navigate", {{"url", origin + "/?load=" + std::to_string(load)}})) {
            std::fprintf(stderr, "scorvane-page-bench: the page did not open\n");
            return 1;
        }
        const auto paint = waitForNumber(
            *browser,
            "(performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime");
        const auto shownTonight = waitForNumber(
            *browser, "document.querySelector('#record .record, #record .note') && "
                      "document.getElementById('game').dataset.state ? performance.now() : null");
        const auto shownList =
            waitForNumber(*browser, "document.querySelectorAll('#match-list > li').length >= 50 ? "
                                    "performance.now() : null");
        if (load == 0) {
            continue;
        }
        if (paint) {
            paints.push_back(*paint);
        }
        if (shownTonight) {
            tonight.push_back(*shownTonight);
        }
        if (shownList) {
            list.push_back(*shownList);
        }
    }
    report("first contentful paint of /", paints);
    report("tonight's block drawn", tonight);
    report("the first 50 of every match drawn", list);
    return 0;
}
