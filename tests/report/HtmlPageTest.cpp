#include "Files.h"
#include "MatchFiles.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace scorvane::test {
namespace {

const std::string kHostile = "<img src=x onerror=alert(1)>&\"'";

struct ModeMatches {
    std::string mode;
    std::string results; // W or L per match, in time order
};

// In the order the page shows them: by name, and '<' sorts before letters.
const ModeMatches kModes[] = {
    {"<b>Hot</b> & \"Cold\"", "W"},
    {"Alpha_Ranked", "WLW"},
    {"Beta", "LLWWL"},
};

// A season where the hostile name is the local player, written to folder; the page goes to
// page.html beside the files.
std::string writeSeasonAndPage(const TempDir& folder) {
    int minute = 0;
    for (const auto& [mode, results] : kModes) {
        for (std::size_t i = 0; i < results.size(); ++i) {
            const auto time =
                "20261215T10" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + "00";
            auto match = duel(time, mode, results[i] == 'W',
                              mode == "Beta" ? 500.0f : 900.0f + 7.25f * static_cast<float>(i));
            match.players[0].name = kHostile;
            writeMatch(folder.path(), match, true);
            ++minute;
        }
    }
    const auto page = folder / "page.html";
    const auto result =
        runProcess({SCORVANE_REPORT_PROGRAM, "--html", page, folder.path().string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return page;
}

std::size_t count(std::string_view text, std::string_view part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

std::optional<std::string> findChromium() {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const auto end = folders.find(':');
        const std::string folder(folders.substr(0, end));
        for (const char* name : {"chromium", "chromium-browser"}) {
            const auto candidate = (folder.empty() ? "." : folder) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        folders = end == std::string_view::npos ? "" : folders.substr(end + 1);
    }
    return std::nullopt;
}

TEST(ReportPage, LoadsNothingAndEscapesEveryName) {
    TempDir folder;
    const auto html = readFile(writeSeasonAndPage(folder));
    for (const char* outside : {"<script", "src=\"", "href", "url(", "@import",
                                "http:", "https:", "<link", "<iframe", "<object"}) {
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    }
    EXPECT_EQ(html.find(kHostile), std::string::npos);
    EXPECT_EQ(html.find("<b>Hot"), std::string::npos);
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;&amp;&quot;&#39;"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;Hot&lt;/b&gt; &amp; &quot;Cold&quot;"), std::string::npos);
}

TEST(ReportPage, ChromiumShowsEveryChartWithOnePointPerMatch) {
    const auto chromium = findChromium();
    if (!chromium) {
        GTEST_SKIP() << "chromium is not installed, so the page was not opened in a browser "
                        "(apt-get install chromium)";
    }
    TempDir folder;
    const auto page = writeSeasonAndPage(folder);
    TempDir profile;
    const auto result =
        runProcess({"timeout", "120", *chromium, "--headless", "--no-sandbox", "--disable-gpu",
                    "--disable-quic", "--no-first-run", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync",
                    "--user-data-dir=" + profile.path().string(), "--dump-dom", "file://" + page});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& dom = result.out;

    // Markup in a name would have become elements of the page.
    EXPECT_EQ(dom.find("<img"), std::string::npos);
    EXPECT_EQ(dom.find("<b>"), std::string::npos);
    EXPECT_NE(dom.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);

    std::vector<std::string> charts;
    for (auto at = dom.find("<svg"); at != std::string::npos; at = dom.find("<svg", at + 1)) {
        const auto end = dom.find("</svg>", at);
        ASSERT_NE(end, std::string::npos);
        charts.push_back(dom.substr(at, end - at));
    }
    ASSERT_EQ(charts.size(), std::size(kModes)) << dom;
    for (std::size_t i = 0; i < charts.size(); ++i) {
        const auto& chart = charts[i];
        const auto& results = kModes[i].results;
        SCOPED_TRACE(kModes[i].mode);
        EXPECT_NE(chart.find("class=\"mmr-chart\""), std::string::npos);
        EXPECT_EQ(count(chart, "<circle"), results.size());
        EXPECT_EQ(count(chart, "class=\"point win\""), count(results, "W"));
        EXPECT_EQ(count(chart, "class=\"point loss\""), count(results, "L"));
        EXPECT_NE(chart.find(">Match, in time order</text>"), std::string::npos);
        EXPECT_NE(chart.find(">MMR</text>"), std::string::npos);
    }
}

} // namespace
} // namespace scorvane::test
