#include "scorvane/LiveSite.h"
#include "BackgroundProcess.h"
#include "FakeGame.h"
#include "MatchFiles.h"
#include "TempDir.h"
#include "scorvane/Companion.h"

#include "scorvane-report/views/Overlay.h"
#include "scorvane-report/watch/Watch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using program::LiveSite;

TEST(LiveOverlay, FollowsTheStreamInsteadOfReloading) {
    const auto page = program::liveOverlay(report::renderOverlay("Nova7", {}, std::nullopt));
    EXPECT_EQ(page.find("http-equiv=\"refresh\""), std::string::npos);
    const auto script = page.find("EventSource('/events')");
    ASSERT_NE(script, std::string::npos);
    EXPECT_LT(script, page.find("</head>"));
    // Nothing from another address: no scheme, no protocol-relative link, no file loaded.
    EXPECT_FALSE(std::regex_search(page, std::regex(R"(https?:|//[a-z]|src=|@import|url\()")))
        << page;
}

std::string answer(LiveSite& site, const std::string& path) {
    const auto routes = site.routes();
    return *routes.at(path)().body;
}

int seasonFiles(LiveSite& site) {
    return nlohmann::json::parse(answer(site, "/season.json"))["files"].get<int>();
}

// The season read once at start and kept: pages answer from memory even when the files have
// gone, and grow with each file the watch reads.
TEST(LiveSite, KeepsTheSeasonInMemoryAndCurrent) {
    TempDir folder;
    writeMatch(folder.path(), duel("20261214T200000", "Duel", true, 900.0f));
    writeMatch(folder.path(), duel("20261214T201000", "Duel", false, 890.0f));
    LiveSite site(folder.path(), "Nova7");
    report::SystemFiles files;
    report::WatchOptions options;
    options.folder = folder.path();
    options.player = "Nova7";
    options.sessionStart = 20261215000000;
    options.listener = &site;
    options.waitForPlayer = true;
    std::ostringstream out;
    std::ostringstream err;
    report::LiveSession live(options, files, out, err);
    ASSERT_FALSE(live.start()) << err.str();
    EXPECT_TRUE(site.refreshSession(live).empty());
    site.refreshSeason();
    EXPECT_EQ(seasonFiles(site), 2);

    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        std::filesystem::remove(entry.path());
    }
    EXPECT_EQ(seasonFiles(site), 2);
    EXPECT_NE(answer(site, "/").find("Nova7"), std::string::npos);

    writeMatch(folder.path(), duel("20261215T203000", "Duel", true, 910.0f));
    // Where the system tells of a new file by a change notice, it may come after a first look.
    std::vector<std::string> lines;
    EXPECT_TRUE(BackgroundProcess::waitFor(
        [&] {
            EXPECT_FALSE(live.poll()) << err.str();
            lines = site.refreshSession(live);
            return !lines.empty();
        },
        std::chrono::seconds(30)));
    site.refreshSeason();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"wins\":1"), std::string::npos) << lines[0];
    EXPECT_EQ(answer(site, "/session.json"), lines[0]);
    EXPECT_EQ(seasonFiles(site), 3);
    EXPECT_NE(answer(site, "/overlay").find("<span class=\"wins win\">1</span>"),
              std::string::npos);
}

} // namespace
} // namespace scorvane::test

namespace scorvane::test {
namespace {

// A first evening: no file yet, so no player, until the first match recorded names one.
TEST(LiveSite, WaitsForTheFirstMatchToKnowThePlayer) {
    TempDir folder;
    LiveSite site(folder.path(), std::nullopt);
    report::SystemFiles files;
    report::WatchOptions options;
    options.folder = folder.path();
    options.sessionStart = 20261215000000;
    options.listener = &site;
    options.waitForPlayer = true;
    std::ostringstream out;
    std::ostringstream err;
    report::LiveSession live(options, files, out, err);
    ASSERT_FALSE(live.start()) << err.str();
    writeMatch(folder.path(), duel("20261215T203000", "Duel", true, 910.0f));
    ASSERT_FALSE(live.poll()) << err.str();
    EXPECT_TRUE(site.refreshSession(live).empty());
    live.choosePlayer("Nova7");
    ASSERT_FALSE(live.poll()) << err.str();
    const auto lines = site.refreshSession(live);
    ASSERT_EQ(lines.size(), 1u) << err.str();
    EXPECT_NE(out.str().find("Duel  WIN   session 1-0"), std::string::npos) << out.str();
    EXPECT_NE(answer(site, "/overlay").find("Nova7"), std::string::npos);
}

// An address another program holds: the window says so, and the tray is told in a few words.
TEST(Companion, SaysWhenItsAddressIsTaken) {
    // The fake game listens on a free port of its own: the companion is told to serve there.
    FakeGame holder;
    const auto port = holder.port();
    TempDir folder;
    std::ostringstream out;
    std::ostringstream err;
    platform::LinePrinter printer(out, err);
    std::mutex mutex;
    std::string problem;
    program::Companion companion({folder.path(),
                                  std::nullopt,
                                  {"127.0.0.1", port},
                                  false,
                                  {},
                                  [&](const std::string& text) {
                                      const std::lock_guard lock(mutex);
                                      problem = text;
                                  }},
                                 printer);
    ASSERT_TRUE(BackgroundProcess::waitFor([&] {
        const std::lock_guard lock(mutex);
        return !problem.empty();
    }));
    EXPECT_TRUE(companion.stop(std::chrono::seconds(20)));
    const std::lock_guard lock(mutex);
    EXPECT_EQ(problem, "the address 127.0.0.1:" + std::to_string(port) + " is taken");
}

} // namespace
} // namespace scorvane::test
