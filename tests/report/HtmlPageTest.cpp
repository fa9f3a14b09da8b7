#include "BuiltFiles.h"
#include "Chromium.h"
#include "Files.h"
#include "MatchFiles.h"
#include "Process.h"
#include "TempDir.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    {"Beta", "LLWWL"},
    {"Standard_Ranked", "WLW"},
};

// A name with no place to break it, which must not widen the page.
const std::string kLongName(90, 'W');
const std::string kTeammate = "Q&A <3";

// A season where the hostile name is the local player, two matches a day, written to folder;
// the page goes to page.html beside the files.
std::string writeSeasonAndPage(const TempDir& folder) {
    int minute = 0;
    for (const auto& [mode, results] : kModes) {
        for (std::size_t i = 0; i < results.size(); ++i) {
            const auto time = "202612" + std::to_string(10 + minute / 2) + "T10" +
                              std::string(minute < 10 ? "0" : "") + std::to_string(minute) + "00";
            auto match = duel(time, mode, results[i] == 'W',
                              mode == "Beta" ? 500.0f : 900.0f + 7.25f * static_cast<float>(i));
            match.players[0].name = kHostile;
            match.players.push_back(player(minute % 2 ? kLongName : kTeammate, 0));
            writeMatch(folder.path(), match, true);
            ++minute;
        }
    }
    const auto page = folder / "page.html";
    const auto result = runProcess({reportProgram(), "--html", page, folder.path().string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return page;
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
    // The season above the modes, each figure kept with its words.
    const auto headline = html.find(
        "<p class=\"headline\"><span class=\"headline-title\">Season</span> <span "
        "class=\"fact\">5-4 in 9 matches</span> <span class=\"fact\">55.6% won</span> <span "
        "class=\"fact\">0 MVPs (0.0%)</span> <span class=\"fact\">0.25 goals per shot (9 of "
        "36)</span></p>");
    EXPECT_LT(headline, html.find("<h2>Game modes</h2>")) << html;
}

// The page's DOM after Chromium loaded it, or nothing (the test skipped) without Chromium.
std::optional<std::string> domInChromium(const std::filesystem::path& page,
                                         const std::vector<std::string>& options = {}) {
    const auto chromium = findChromium();
    if (!chromium) {
        return std::nullopt;
    }
    TempDir profile;
    std::vector<std::string> arguments = {"timeout", "120"};
    const auto browser = headlessChromium(*chromium, profile.path().string());
    arguments.insert(arguments.end(), browser.begin(), browser.end());
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--dump-dom", "file://" + page.string()});
    const auto result = runProcess(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

constexpr const char* kNoChromium = "chromium is not installed here, so the page was not "
                                    "opened in a browser (on Linux: apt-get install chromium)";

TEST(ReportPage, ChromiumShowsEveryChartWithOnePointPerMatch) {
    TempDir folder;
    const auto page = writeSeasonAndPage(folder);
    const auto shown = domInChromium(page);
    if (!shown) {
        GTEST_SKIP() << kNoChromium;
    }
    const std::string& dom = *shown;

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
    // Each mode drawn for a window, then for a phone.
    ASSERT_EQ(charts.size(), 2 * std::size(kModes)) << dom;
    for (std::size_t i = 0; i < charts.size(); ++i) {
        const auto& chart = charts[i];
        const auto& results = kModes[i / 2].results;
        SCOPED_TRACE(kModes[i / 2].mode + (i % 2 ? " narrow" : " wide"));
        EXPECT_NE(chart.find(i % 2 ? "class=\"mmr-chart narrow\"" : "class=\"mmr-chart wide\""),
                  std::string::npos);
        EXPECT_EQ(occurrences(chart, "<circle"), results.size());
        EXPECT_EQ(occurrences(chart, "class=\"point win\""), occurrences(results, "W"));
        EXPECT_EQ(occurrences(chart, "class=\"point loss\""), occurrences(results, "L"));
        EXPECT_NE(chart.find(">Match, in time order</text>"), std::string::npos);
        EXPECT_NE(chart.find(">MMR</text>"), std::string::npos);

        // Rating ticks a round step apart, and the match axis labelled with dates.
        std::vector<double> ticks;
        for (const auto& text : textsOf(chart, "class=\"tick rating-tick\"")) {
            ticks.push_back(std::stod(text));
        }
        ASSERT_GE(ticks.size(), 3u);
        const double step = ticks[1] - ticks[0];
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 ||
                    std::abs(mantissa - 5) < 1e-9)
            << step;
        for (std::size_t t = 1; t < ticks.size(); ++t) {
            EXPECT_NEAR(ticks[t] - ticks[t - 1], step, 1e-9);
        }
        // The last match's label may carry its number alone, when its day is dated already.
        auto dates = textsOf(chart, "class=\"tick match-tick\"");
        ASSERT_FALSE(dates.empty());
        if (dates.size() > 1 && dates.back().empty()) {
            dates.pop_back();
        }
        for (const auto& date : dates) {
            EXPECT_TRUE(date.size() == 10 && date.rfind("2026-12-1", 0) == 0) << date;
        }
    }

    // The people the player met: every match's new rival, and both teammates, most matches first.
    const auto tableRows = [&](std::string_view kind) {
        const auto start = dom.find("<table class=\"" + std::string(kind) + "\">");
        return start == std::string::npos
                   ? std::vector<std::string>{}
                   : textsOf(dom.substr(start, dom.find("</table>", start) - start),
                             "<th scope=\"row\"");
    };
    // Escaped once: the text reads as typed.
    EXPECT_EQ(tableRows("teammates"), (std::vector<std::string>{"Q&amp;A &lt;3", kLongName}));
    EXPECT_EQ(tableRows("opponents").size(), 9u);
}

// Each window width the page is laid out in, measured from a frame around it: the page never
// scrolls sideways, the charts take the page's width with readable text and the newest match
// in sight, mode names break whole, and in a wide window the tables fit without scrolling.
TEST(ReportPage, FitsAWideWindowAndAPhone) {
    TempDir folder;
    const auto page = writeSeasonAndPage(folder);
    writeFile(folder / "frame.html", R"(<!DOCTYPE html><html><body><pre id="faults">pending</pre>
<iframe data-width="1280" src="page.html" style="width:1280px;height:900px;border:0"></iframe>
<iframe data-width="390" src="page.html" style="width:390px;height:800px;border:0"></iframe>
<script>
const faults = [];
let loaded = 0;
for (const frame of document.querySelectorAll('iframe')) {
  frame.addEventListener('load', () => {
    const doc = frame.contentDocument, root = doc.documentElement, width = frame.dataset.width;
    const fault = (what) => faults.push(width + ': ' + what);
    if (root.scrollWidth > root.clientWidth) {
      fault('the page is ' + root.scrollWidth + ' px wide in ' + root.clientWidth);
    }
    const body = doc.body.getBoundingClientRect();
    const padding = getComputedStyle(doc.body);
    const inside = body.width - parseFloat(padding.paddingLeft) - parseFloat(padding.paddingRight);
    for (const box of doc.querySelectorAll('.table-scroll')) {
      if (box.getBoundingClientRect().right > body.right + 1) fault('a table box overflows');
      if (width === '1280' && box.scrollWidth > box.clientWidth) {
        fault(box.firstElementChild.className + ' table needs ' + box.scrollWidth + ' px of ' +
              box.clientWidth);
      }
    }
    for (const chart of doc.querySelectorAll('svg')) {
      const box = chart.getBoundingClientRect();
      if (box.width === 0) continue; // the other window's drawing
      if (box.width < inside * 0.95 || box.right > body.right + 1) {
        fault('a chart is ' + box.width + ' px of ' + inside);
      }
      // The smallest text, the match numbers, drawn at 13 px in the chart's own units.
      const shown = 13 * box.width / chart.viewBox.baseVal.width;
      if (shown < 11) fault('chart text is ' + shown.toFixed(1) + ' px');
      const points = chart.querySelectorAll('circle');
      if (points.length && points[points.length - 1].getBoundingClientRect().right > root.clientWidth) {
        fault('the newest match is off the screen');
      }
    }
    // Mode names break only where there is a '_' or a space.
    for (const name of doc.querySelectorAll('table.modes th[scope=row]')) {
      for (const part of name.childNodes) {
        if (part.nodeType !== Node.TEXT_NODE || part.textContent.includes(' ')) continue;
        const range = doc.createRange();
        range.selectNodeContents(part);
        if (range.getClientRects().length > 1) fault('"' + part.textContent + '" is split');
      }
    }
    if (++loaded === 2) {
      document.getElementById('faults').textContent = faults.length ? faults.join('; ') : 'none';
    }
  });
}
</script></body></html>
)");
    // A frame may look into a page beside it only with this switch.
    const auto dom = domInChromium(folder / "frame.html", {"--allow-file-access-from-files"});
    if (!dom) {
        GTEST_SKIP() << kNoChromium;
    }
    const auto faults = textsOf(*dom, "<pre id=\"faults\"");
    ASSERT_EQ(faults.size(), 1u) << *dom;
    EXPECT_EQ(faults[0], "none");
}

// A season of count matches over about six weeks from 2026-12-10 on, across the new year, in
// three modes, the last match days after the one before it; the page is written beside it.
std::filesystem::path writeSeasonOf(const TempDir& folder, int count) {
    using namespace std::chrono;
    const char* modes[] = {"Standard_Ranked", "Doubles_Ranked", "Duel_Ranked"};
    for (int i = 0; i < count; ++i) {
        const int day = i * 40 / count + (i == count - 1 && count > 1 ? 4 : 0);
        const year_month_day date{sys_days{2026y / December / 10} + days{day}};
        char time[32];
        std::snprintf(time, sizeof time, "%04d%02u%02uT%02d%02d00", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                      9 + i % 14, i * 7 % 60);
        auto match = duel(time, modes[i % 3], i * 7 % 10 < 5,
                          900.0f + static_cast<float>(i * 13 % 40) - static_cast<float>(i) / 4);
        match.players[0].goals = i % 4;
        match.players.push_back(player(i % 3 ? "Quill" : "Teammate " + std::to_string(i % 7), 0));
        writeMatch(folder.path(), match, true);
    }
    const auto page = folder / "page.html";
    const auto result = runProcess({reportProgram(), "--html", page, folder.path().string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return page;
}

// In a wide window nothing scrolls sideways; on a phone only a wide table, in its own box.
// No two labels of a chart touch, and every figure of the week's grid fits its cell.
TEST(ReportPage, OnlyWideTablesScrollAndNoLabelsOverlap) {
    for (const int count : {1, 13, 300}) {
        SCOPED_TRACE(std::to_string(count) + " matches");
        TempDir folder;
        writeSeasonOf(folder, count);
        writeFile(folder / "frame.html",
                  R"(<!DOCTYPE html><html><body><pre id="faults">pending</pre>
<iframe data-width="1280" src="page.html" style="width:1280px;height:900px;border:0"></iframe>
<iframe data-width="390" src="page.html" style="width:390px;height:800px;border:0"></iframe>
<script>
const faults = [];
let loaded = 0;
const kind = (element) => element.tagName.toLowerCase() + '.' + (element.className.baseVal ?? element.className);
const named = (element) => kind(element) + (element.firstElementChild ? ' > ' + kind(element.firstElementChild) : '');
for (const frame of document.querySelectorAll('iframe')) {
  frame.addEventListener('load', () => {
    const doc = frame.contentDocument, root = doc.documentElement, width = frame.dataset.width;
    const fault = (what) => faults.push(width + ': ' + what);
    if (root.scrollWidth > root.clientWidth) {
      fault('the page is ' + root.scrollWidth + ' px wide in ' + root.clientWidth);
    }
    for (const element of doc.body.querySelectorAll('*')) {
      const overflow = getComputedStyle(element).overflowX;
      if ((overflow === 'auto' || overflow === 'scroll') && element.scrollWidth > element.clientWidth &&
          (width === '1280' || !element.classList.contains('table-scroll'))) {
        fault(named(element) + ' scrolls: ' + element.scrollWidth + ' px in ' + element.clientWidth);
      }
    }
    for (const cell of doc.querySelectorAll('table.week th, table.week td')) {
      if (cell.scrollWidth > cell.clientWidth) {
        fault('"' + cell.textContent + '" is wider than its cell of the week');
      }
    }
    for (const chart of doc.querySelectorAll('svg')) {
      if (chart.getBoundingClientRect().width === 0) continue; // the other window's drawing
      const labels = [...chart.querySelectorAll('text')].map((text) => [text.textContent, text.getBoundingClientRect()]);
      for (let i = 0; i < labels.length; ++i) {
        for (let j = i + 1; j < labels.length; ++j) {
          const [a, boxA] = labels[i], [b, boxB] = labels[j];
          if (boxA.left < boxB.right && boxB.left < boxA.right && boxA.top < boxB.bottom && boxB.top < boxA.bottom) {
            fault('"' + a + '" overlaps "' + b + '"');
          }
        }
      }
    }
    if (++loaded === 2) {
      document.getElementById('faults').textContent = faults.length ? faults.join('; ') : 'none';
    }
  });
}
</script></body></html>
)");
        const auto dom = domInChromium(folder / "frame.html", {"--allow-file-access-from-files"});
        if (!dom) {
            GTEST_SKIP() << kNoChromium;
        }
        const auto faults = textsOf(*dom, "<pre id=\"faults\"");
        ASSERT_EQ(faults.size(), 1u) << *dom;
        EXPECT_EQ(faults[0], "none");
    }
}

} // namespace
} // namespace scorvane::test
