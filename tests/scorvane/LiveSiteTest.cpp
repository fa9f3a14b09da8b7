#include "scorvane/LiveSite.h"
#include "BackgroundProcess.h"
#include "FakeGame.h"
#include "Files.h"
#include "MatchFiles.h"
#include "Process.h"
#include "TempDir.h"
#include "scorvane/Companion.h"

#include "BuiltFiles.h"
#include "matchfile/RatingsFile.h"
#include "scorvane-report/views/Overlay.h"
#include "scorvane-report/watch/Watch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
# include <unistd.h>
#endif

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

// The season read once at start and kept: pages answer from memory, between the watch's looks
// even when the files have gone, and follow each file the watch reads or finds gone.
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
    EXPECT_NE(answer(site, "/season").find("Nova7"), std::string::npos);
    // The season's rows past those shown, asked strictly.
    const auto routes = site.routes();
    const auto days = nlohmann::json::parse(*routes.at("/season/days.json")("from=0").body);
    ASSERT_EQ(days["rows"].size(), 1u) << days.dump();
    EXPECT_EQ(days["rows"][0][0], "2026-12-14");
    for (const auto* bad : {"from=x", "from=01", "from=-1", "from=1&from=2", "to=1", "from="}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(routes.at("/season/opponents.json")(bad).status, 400u);
    }
    const auto nothingYet = nlohmann::json::parse(answer(site, "/tonight.json"));
    EXPECT_TRUE(nothingYet["matches"].empty()) << nothingYet.dump();

    const auto tonightsFile =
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
    // Tonight as the page lists it: the session as the overlay counts it, and the match with
    // both teams' rows, from the bytes kept.
    const auto tonight = nlohmann::json::parse(answer(site, "/tonight.json"));
    EXPECT_EQ(tonight["player"], "Nova7");
    EXPECT_EQ(tonight["latest"], nlohmann::json::parse(lines[0]));
    ASSERT_EQ(tonight["matches"].size(), 1u) << tonight.dump();
    const auto& match = tonight["matches"][0];
    EXPECT_EQ(match["file"], tonightsFile.filename().string());
    EXPECT_EQ(match["result"], "win");
    ASSERT_EQ(match["teams"].size(), 2u);
    EXPECT_EQ(match["teams"][1]["players"][0]["name"], "Rival 20261215T203000");
    // The files removed meanwhile went from the season at the watch's look.
    EXPECT_EQ(seasonFiles(site), 1);
    EXPECT_NE(answer(site, "/overlay").find("<span class=\"sv-wins sv-win\">1</span>"),
              std::string::npos);
}

} // namespace
} // namespace scorvane::test

namespace scorvane::test {
namespace {

// The page carries the rating form with this run's token once the season has a mode, and is
// made again as a new mode comes: the form offers each mode, the latest played first.
TEST(LiveSite, ThePageCarriesTheRatingFormOfTheSeasonsModes) {
    TempDir folder;
    LiveSite site(folder.path(), "Nova7");
    const auto options = [&] {
        const auto page = answer(site, "/");
        std::vector<std::string> values;
        const std::regex option(R"re(<option value="([^"]*)")re");
        for (auto at = std::sregex_iterator(page.begin(), page.end(), option);
             at != std::sregex_iterator(); ++at) {
            values.push_back((*at)[1]);
        }
        return values;
    };
    site.refreshSeason();
    EXPECT_NE(answer(site, "/").find(R"(<div id="rating-now" class="rating-now"></div>)"),
              std::string::npos);
    const std::vector<std::pair<MatchRows, std::vector<std::string>>> steps = {
        {duel("20261214T200000", "Duel", true, NAN), {"Duel"}},
        {duel("20261215T200000", "Ranked Doubles", true, NAN), {"Ranked Doubles", "Duel"}},
        {duel("20261215T210000", "Duel", false, NAN), {"Duel", "Ranked Doubles"}}};
    for (const auto& [rows, modes] : steps) {
        SCOPED_TRACE(rows.time);
        const auto file = matchFilePath(folder.path(), rows, false);
        site.file(file, matchFileBytes(rows));
        site.refreshSeason();
        EXPECT_EQ(options(), modes);
        EXPECT_NE(answer(site, "/").find("data-token=\"" + site.token() + "\""), std::string::npos);
    }
}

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

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;

// The season as a report shows it in JSON, but for the words of why the player is the one
// shown; null when there is no season to show.
nlohmann::json seasonFigures(const std::string& text) {
    auto season = nlohmann::json::parse(text);
    if (season.is_object()) {
        season.erase("player_reason");
    }
    return season;
}

// The report program's reading of the folder, the judge of the live season.
nlohmann::json reportedSeason(const fs::path& folder) {
    const auto result =
        runProcess({reportProgram(), "--json", "--player", "Nova7", folder.string()});
    return result.exitCode == 0 ? seasonFigures(result.out) : nlohmann::json();
}

// A season kept live by the watch, as scorvane keeps it.
class LiveFolder {
public:
    explicit LiveFolder(const fs::path& folder, const std::optional<std::string>& player = "Nova7")
        : site_(folder, player) {
        options_.folder = folder;
        options_.player = player;
        options_.sessionStart = 20261215000000;
        options_.listener = &site_;
        options_.waitForPlayer = true;
        live_.emplace(options_, files_, out_, err_);
        EXPECT_FALSE(live_->start()) << err_.str();
    }

    // The season as shown after the watch's next look, but for why the player is the one.
    nlohmann::json season() { return seasonFigures(shownSeason().dump()); }
    nlohmann::json shownSeason() {
        EXPECT_FALSE(live_->poll()) << err_.str();
        site_.refreshSession(*live_);
        site_.refreshSeason();
        return nlohmann::json::parse(test::answer(site_, "/season.json"));
    }
    void choosePlayer(const std::string& name) { live_->choosePlayer(name); }
    std::string err() const { return err_.str(); }
    std::string answer(const std::string& path) { return test::answer(site_, path); }

private:
    LiveSite site_;
    report::SystemFiles files_;
    report::WatchOptions options_;
    std::ostringstream out_;
    std::ostringstream err_;
    std::optional<report::LiveSession> live_;
};

void appendText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

void moveTo(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::rename(from, to);
}

struct Change {
    const char* what;
    std::function<void()> make;
};

// Makes each change in turn; after each, the live season comes to equal the report program's
// reading of the folder as it is then. The watch is told at once by the system's notices, or
// finds the change at its next retry.
void followEachChange(const fs::path& root, const std::vector<Change>& changes) {
    LiveFolder live(root);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        const auto reported = reportedSeason(root);
        nlohmann::json shown;
        EXPECT_TRUE(BackgroundProcess::waitFor([&] { return (shown = live.season()) == reported; },
                                               std::chrono::seconds(60)))
            << "live:   " << shown.dump() << "\nreport: " << reported.dump() << "\n"
            << live.err();
    }
}

// Each change a folder can see, one after the other on one small season: after each, the live
// season comes to equal the report program's reading of the folder as it is then, files,
// skipped ones, copies and folders that cannot be listed included.
TEST(LiveSite, SeasonEqualsTheReportOfTheFolderAfterEachChange) {
    TempDir outside;
    const auto root = outside.path() / "Scorvane";
    std::map<std::string, fs::path> at; // each match file by its stamp
    const auto write = [&](const std::string& time, bool win, float mmr = 900.0f) {
        at[time] = writeMatch(root, duel(time, "Duel", win, mmr), true);
    };
    for (int day = 10; day < 14; ++day) {
        for (int hour = 18; hour < 21; ++hour) {
            write("202612" + std::to_string(day) + "T" + std::to_string(hour) + "0000",
                  (day + hour) % 3 != 0, 900.0f + static_cast<float>(hour));
        }
    }
    // Not match files, and a copy of a match under another name.
    writeFile(root / "broken.csv",
              matchFileBytes(duel("20261209T100000", "Duel", true, 880.0f)) + "one,cell\n");
    writeFile(root / "people.csv", "name,age\nNova7,19\n");
    writeFile(root / "a copy.csv", readFile(at["20261210T180000"]));

    const fs::path gone = outside.path() / "elsewhere";
    const std::vector<Change> changes = {
        {"at start", [] {}},
        {"a file added", [&] { write("20261214T180000", true); }},
        {"a file edited in place",
         [&] {
             const auto bytes = matchFileBytes(duel("20261214T180000", "Duel", false, 901.0f));
             {
                 std::fstream same(at["20261214T180000"],
                                   std::ios::binary | std::ios::in | std::ios::out);
                 same.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
             }
             fs::resize_file(at["20261214T180000"], bytes.size());
         }},
        {"a file replaced by rename",
         [&] {
             const auto file = at["20261213T180000"];
             writeFile(file.parent_path() / "next.tmp",
                       matchFileBytes(duel("20261213T180000", "Duel", false, 777.0f)));
             fs::rename(file.parent_path() / "next.tmp", file);
         }},
        {"a file truncated and written again",
         [&] {
             const auto file = at["20261212T190000"];
             fs::resize_file(file, 10);
             writeFile(file, matchFileBytes(duel("20261212T190000", "Duel", true, 950.0f)));
         }},
        {"a file emptied", [&] { fs::resize_file(at["20261212T200000"], 0); }},
        {"a file removed", [&] { fs::remove(at["20261212T180000"]); }},
        {"a file moved out", [&] { moveTo(at["20261211T180000"], gone / "a.csv"); }},
        {"a file moved in", [&] { moveTo(gone / "a.csv", root / "back.csv"); }},
        {"the original of a copy removed", [&] { fs::remove(at["20261210T180000"]); }},
        {"a folder removed", [&] { fs::remove_all(root / "2026-12-11"); }},
        {"a folder made again", [&] { write("20261211T183000", false); }},
        {"a folder renamed",
         [&] { fs::rename(root / "2026-12-13" / "Duel", root / "2026-12-13" / "Renamed"); }},
        {"a folder moved out", [&] { moveTo(root / "2026-12-13", gone / "2026-12-13"); }},
        {"a folder moved in", [&] { moveTo(gone / "2026-12-13", root / "2026-12-13"); }},
        {"a rating typed in",
         [&] {
             ASSERT_TRUE(appendCheckpoint(root / "ratings.csv", {20261214190000, "Duel", 1000},
                                          CheckpointMark::typed));
         }},
        {"a line that is no rating", [&] { appendText(root / "ratings.csv", "one,cell\n"); }},
        {"a rating taken back",
         [&] {
             ASSERT_TRUE(appendCheckpoint(root / "ratings.csv", {20261214190000, "Duel", 1000},
                                          CheckpointMark::takenBack));
         }},
        {"the save folder removed", [&] { fs::remove_all(root); }},
        {"the save folder made again, then a match in it", [&] { write("20261215T210000", true); }},
    };
    followEachChange(root, changes);
}

// A file and a folder that cannot be read, then can again. Root reads what it likes, and
// Windows has no rights that keep its owner from reading: neither can make this change.
TEST(LiveSite, SeasonEqualsTheReportWhileAFileOrFolderCannotBeRead) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows (and Wine) keep no file from its owner through its mode";
#else
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file whatever its mode";
    }
    TempDir outside;
    const auto root = outside.path() / "Scorvane";
    const auto first = writeMatch(root, duel("20261214T180000", "Duel", true, 900.0f), true);
    const auto second = writeMatch(root, duel("20261214T190000", "Duel", false, 901.0f), true);
    const auto folder = first.parent_path();
    const std::vector<Change> changes = {
        {"a file made unreadable", [&] { fs::permissions(second, fs::perms::none); }},
        {"the file readable again", [&] { fs::permissions(second, fs::perms::owner_read); }},
        {"a folder made unreadable",
         [&] { fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec); }},
        {"a match arrives meanwhile",
         [&] {
             writeFile(folder / "late.csv",
                       matchFileBytes(duel("20261214T200000", "Duel", true, 902.0f)));
         }},
        {"the folder readable again", [&] { fs::permissions(folder, fs::perms::owner_all); }},
    };
    followEachChange(root, changes);
    fs::permissions(folder, fs::perms::owner_all);
#endif
}

} // namespace
} // namespace scorvane::test

namespace scorvane::test {
namespace {

// Tonight's match as the session shows it follows its file: written again as a loss, then
// removed.
TEST(LiveSite, SessionShowsAMatchChangedOrGoneWithItsFile) {
    TempDir folder;
    LiveFolder live(folder.path());
    const auto file = writeMatch(folder.path(), duel("20261215T203000", "Duel", true, 910.0f));
    const struct {
        const char* what;
        std::function<void()> make;
        const char* session;
    } steps[] = {
        {"a match tonight", [] {}, R"("matches":1,"wins":1,"losses":0)"},
        {"its file written again as a loss",
         [&] { writeFile(file, matchFileBytes(duel("20261215T203000", "Duel", false, 890.0f))); },
         R"("matches":1,"wins":0,"losses":1)"},
        {"its file removed", [&] { std::filesystem::remove(file); },
         R"("session":{"matches":0,"wins":0,"losses":0)"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.make();
        std::string session;
        EXPECT_TRUE(BackgroundProcess::waitFor(
            [&] {
                live.season();
                session = live.answer("/session.json");
                return session.find(step.session) != std::string::npos;
            },
            std::chrono::seconds(60)))
            << session << "\n"
            << live.err();
    }
    EXPECT_EQ(live.answer("/overlay").find("wins win\">1<"), std::string::npos);
}

} // namespace
} // namespace scorvane::test

namespace scorvane::test {
namespace {

// A duo of fixed partners, tied for the most files: the season says it is a tie, never that
// the player was given, until a match recorded here tells who plays at this machine.
TEST(LiveSite, ATieForTheMostFilesIsSaidUntilThePlayerAtThisMachineSettlesIt) {
    TempDir folder;
    for (const std::string time : {"20261214T200000", "20261214T201000"}) {
        MatchRows match;
        match.time = time;
        match.mode = "Doubles";
        match.players = {player("Nova7", 0), player("Partner", 0), player("Foe " + time, 1),
                         player("Other " + time, 1)};
        writeMatch(folder.path(), match);
    }
    LiveFolder live(folder.path(), std::nullopt);

    const auto tied = live.shownSeason();
    const auto reason = tied["player_reason"].get<std::string>();
    EXPECT_NE(reason.find("tied with 1 other name"), std::string::npos) << reason;
    EXPECT_NE(reason.find("at this machine"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("given with --player"), std::string::npos) << reason;

    live.choosePlayer("Partner");
    const auto settled = live.shownSeason();
    EXPECT_EQ(settled["player"], "Partner");
    EXPECT_EQ(settled["player_reason"],
              "the player at this machine, as the matches recorded here tell");
}

} // namespace
} // namespace scorvane::test
