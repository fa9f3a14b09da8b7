// scorvane against a fake game: the match recorded, the session and the season served from
// memory, the event stream, and the overlay in a real browser following the session without
// reloading.

#include "BackgroundProcess.h"
#include "BuiltFiles.h"
#include "DevTools.h"
#include "FakeGame.h"
#include "HttpClient.h"
#include "LineEnds.h"
#include "Process.h"
#include "TempDir.h"
#include "Text.h"

#include "platform/LogFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wine starts programs slowly on a busy machine.
constexpr auto kLimit = 60s;

constexpr const char* kNoBrowser = "chromium is not installed here, so the overlay was not "
                                   "opened in a browser (on Linux: apt-get install chromium)";

const StreamPlayer nova{"Nova7", "Steam|76561198000000001|0", 0, 452, 2, 1, 3, 5, 1};
const StreamPlayer quill{"Quill", "Epic|9dfa38bf97f9442997b464ea869eb96a|0", 1, 210, 1, 0, 2, 4, 3};
const nlohmann::json novaAtThisMachine = {
    {"PlaylistId", 11}, {"bHasTarget", true}, {"Target", {{"Name", "Nova7"}, {"Shortcut", 1}}}};

// A match of Nova7 and Quill, from its start to the podium; Nova7 wins unless told otherwise.
std::vector<GameEvent> match(unsigned number, bool novaWins = true) {
    const auto guid = hexGuid(number);
    return {guidEvent("MatchCreated", guid), guidEvent("MatchInitialized", guid),
            updateState(guid, {nova, quill}, novaWins ? 3 : 1, novaWins ? 1 : 3, novaAtThisMachine),
            matchEnded(guid, novaWins ? 0 : 1), guidEvent("PodiumStart", guid)};
}

std::size_t matchFileCount(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        count += entry.path().extension() == ".csv" ? 1u : 0u;
    }
    return count;
}

// The program on a save folder of its own, against a fake game, serving on a free port.
class Program {
public:
    explicit Program(const std::vector<std::string>& options = {}) {
        const auto save = folder_.u8string();
        std::vector<std::string> argv = {scorvaneProgram(),
                                         "--connect",
                                         game_.address(),
                                         "--save-path",
                                         std::string(save.begin(), save.end()),
                                         "--listen",
                                         "127.0.0.1:0",
                                         "--no-browser"};
        argv.insert(argv.end(), options.begin(), options.end());
        process_ = std::make_unique<BackgroundProcess>(argv);
        std::smatch found;
        const std::regex address(R"(http://127\.0\.0\.1:(\d+)/overlay)");
        BackgroundProcess::waitFor(
            [&] {
                const auto text = err();
                return std::regex_search(text, found, address) &&
                       (port_ = static_cast<std::uint16_t>(std::stoi(found[1]))) != 0;
            },
            kLimit);
    }

    std::uint16_t port() const { return port_; }
    std::string saveFolder() const {
        const auto save = folder_.u8string();
        return std::string(save.begin(), save.end());
    }
    const fs::path& folder() const { return folder_; }
    std::string err() const { return lineEndsChecked(process_->err()); }
    std::string out() const { return lineEndsChecked(process_->out()); }

    // Plays the match once the program has connected; true when its file is there.
    bool play(const std::vector<GameEvent>& events) {
        if (!connected_) {
            connected_ = game_.accept(kLimit);
        }
        const auto before = matchFileCount(folder());
        return connected_ && game_.send(events) &&
               BackgroundProcess::waitFor([&] { return matchFileCount(folder()) > before; },
                                          kLimit);
    }

    int stop() {
        process_->interrupt();
        return process_->wait(kLimit);
    }

private:
    FakeGame game_;
    TempDir save_;
    // A save folder no code page can name, made by the program itself.
    fs::path folder_ = save_.path() / fs::path(u8"J\u00fcrgen \u65e5\u672c");
    std::unique_ptr<BackgroundProcess> process_;
    std::uint16_t port_ = 0;
    bool connected_ = false;
};

#if defined(_WIN32)
// A double-click while it runs: the second copy on the same save folder names the first one's
// season and ends at once; on another folder it is a copy of its own.
TEST(Scorvane, ASecondCopyOnTheSameFolderShowsTheFirstOnesSeasonAndEnds) {
    Program first;
    ASSERT_NE(first.port(), 0) << first.err();
    const ProcessResult second =
        runProcess({scorvaneProgram(), "--connect", "127.0.0.1:9", "--save-path",
                    first.saveFolder(), "--listen", "127.0.0.1:0", "--no-browser"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.err.find("scorvane: already running for "), std::string::npos) << second.err;
    EXPECT_NE(second.err.find(
                  "; its season is at http://127.0.0.1:" + std::to_string(first.port()) + "/"),
              std::string::npos)
        << second.err;

    Program other;
    EXPECT_NE(other.port(), 0) << other.err();
    EXPECT_EQ(first.stop(), kInterrupted);
}

// Started without a window, the player finds its lines in the user's local application data.
// Other tests' copies write to the same file: the test looks for the line naming its own port.
TEST(Scorvane, KeepsItsLinesInTheUsersLogFile) {
    const auto logPath = platform::logFilePath("scorvane");
    ASSERT_TRUE(logPath);
    EXPECT_EQ(logPath->filename(), "scorvane.log");
    EXPECT_EQ(logPath->parent_path().filename(), "Scorvane");
    Program program;
    ASSERT_NE(program.port(), 0) << program.err();
    const auto overlayLine = "http://127.0.0.1:" + std::to_string(program.port()) + "/overlay";
    const auto logged = [&](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
        return text.find(overlayLine) != std::string::npos;
    };
    auto older = *logPath;
    older += ".1";
    EXPECT_TRUE(
        BackgroundProcess::waitFor([&] { return logged(*logPath) || logged(older); }, kLimit));
    EXPECT_EQ(program.stop(), kInterrupted);
}
#endif

TEST(Scorvane, ServesTheSessionAndTheSeasonAsMatchesEnd) {
    Program program;
    ASSERT_NE(program.port(), 0) << program.err();
    const auto port = program.port();

    // Before the first match of a new folder: nothing to show, and no stop for want of a player.
    EXPECT_EQ(nlohmann::json::parse(httpGet(port, "/session.json").body)["session"]["matches"], 0);
    EXPECT_EQ(httpGet(port, "/season.json").body, "null");
    EventClient events(port);
    ASSERT_EQ(events.status(), 200u);

    ASSERT_TRUE(program.play(match(1))) << program.err();
    const auto first = events.next();
    ASSERT_TRUE(first) << program.err() << program.out();
    const auto line = nlohmann::json::parse(*first);
    EXPECT_EQ(line["win"], true);
    EXPECT_EQ(line["mode"], "Doubles_Ranked");
    EXPECT_EQ(line["session"]["wins"], 1);
    EXPECT_EQ(httpGet(port, "/session.json").body, *first);

    ASSERT_TRUE(program.play(match(2, false))) << program.err();
    const auto second = events.next();
    ASSERT_TRUE(second) << program.err();
    EXPECT_EQ(nlohmann::json::parse(*second)["session"]["losses"], 1);

    // The season as the report gives it, for the player at this machine.
    const auto season = nlohmann::json::parse(httpGet(port, "/season.json").body);
    EXPECT_EQ(season["player"], "Nova7") << season.dump();
    const auto page = httpGet(port, "/");
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("Nova7"), std::string::npos);
    const auto overlay = httpGet(port, "/overlay").body;
    EXPECT_NE(overlay.find("EventSource('/events')"), std::string::npos);
    EXPECT_EQ(overlay.find("http-equiv=\"refresh\""), std::string::npos);

    // A line per match on the window, as the watch prints them.
    EXPECT_EQ(occurrences(program.out(), "Doubles_Ranked  WIN   session 1-0"), 1u) << program.out();
    EXPECT_EQ(program.stop(), kInterrupted) << program.err();
}

#if !defined(_WIN32)
// The save folder removed and made again between matches: the watch follows it again, the
// recorder takes its lock there again, and a second scorvane started then records nothing.
// (Windows removes no folder while the recorder holds its lock file open.)
TEST(Scorvane, TakesTheSaveFolderAgainWhenItIsMadeAgain) {
    Program first;
    ASSERT_NE(first.port(), 0) << first.err();
    ASSERT_TRUE(
        BackgroundProcess::waitFor([&] { return fs::is_directory(first.folder()); }, kLimit));
    fs::remove_all(first.folder());
    fs::create_directories(first.folder());
    ASSERT_TRUE(BackgroundProcess::waitFor(
        [&] {
            return first.err().find(" was made again: its lock is taken again") !=
                   std::string::npos;
        },
        kLimit))
        << first.err();

    BackgroundProcess second({scorvaneProgram(), "--connect", "127.0.0.1:9", "--save-path",
                              first.saveFolder(), "--listen", "127.0.0.1:0", "--no-browser"});
    EXPECT_TRUE(BackgroundProcess::waitFor(
        [&] {
            return second.err().find("another scorvane-recorder is recording into " +
                                     first.saveFolder()) != std::string::npos;
        },
        kLimit))
        << second.err();
    second.interrupt();
    second.wait(kLimit);
    ASSERT_TRUE(first.play(match(1))) << first.err();
    EXPECT_EQ(first.stop(), kInterrupted) << first.err();
}
#endif

// On a first evening --player-id names the player at this machine, whoever the camera follows.
TEST(Scorvane, ThePlayerIdNamesThePlayerOfAFirstEvening) {
    Program program({"--player-id", "9dfa38bf97f9442997b464ea869eb96a"});
    ASSERT_NE(program.port(), 0) << program.err();
    EventClient events(program.port());
    ASSERT_EQ(events.status(), 200u);
    ASSERT_TRUE(program.play(match(1))) << program.err();
    const auto first = events.next();
    ASSERT_TRUE(first) << program.err();
    EXPECT_EQ(nlohmann::json::parse(*first)["win"], false) << *first;
    // The season is summed up again after the match's event is sent: wait for it.
    nlohmann::json season;
    const auto sent = std::chrono::steady_clock::now();
    for (;;) {
        season = nlohmann::json::parse(httpGet(program.port(), "/season.json").body);
        if (!season.is_null() || std::chrono::steady_clock::now() - sent > kLimit) {
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(season.is_object()) << program.err();
    EXPECT_EQ(season["player"], "Quill") << season.dump();
    EXPECT_EQ(program.stop(), kInterrupted) << program.err();
}

TEST(Scorvane, TheOpenOverlayFollowsTheSessionWithoutReloading) {
    const auto browser = Browser::start(1000, 400);
    if (!browser) {
        GTEST_SKIP() << kNoBrowser;
    }
    Program program;
    ASSERT_NE(program.port(), 0) << program.err();
    const auto origin = "http://127.0.0.1:" + std::to_string(program.port()) + "/";
    ASSERT_TRUE(browser->call("Page.navigate", {{"url", origin + "overlay"}}));
    // The page is there and its stream open.
    ASSERT_TRUE(browser->waitForEvent(
        [](const nlohmann::json& event) {
            return event.value("method", "") == "Network.responseReceived" &&
                   event["params"]["response"]["url"].get<std::string>().ends_with("/events");
        },
        kLimit));
    ASSERT_TRUE(browser->evaluate("window.stayed = 'yes'"));

    ASSERT_TRUE(program.play(match(1))) << program.err();
    const auto written = std::chrono::steady_clock::now();
    std::optional<nlohmann::json> wins;
    while (std::chrono::steady_clock::now() - written < kLimit) {
        wins = browser->evaluate("document.querySelector('.sv-wins').textContent");
        if (wins && *wins == "1") {
            break;
        }
    }
    const auto shownAfter = std::chrono::steady_clock::now() - written;
    ASSERT_TRUE(wins && *wins == "1") << program.err();
    EXPECT_LT(shownAfter, 2s);
    EXPECT_EQ(browser->evaluate("document.querySelector('.sv-player').textContent"), "Nova7");
    // Not reloaded: what the page held before is still there.
    EXPECT_EQ(browser->evaluate("window.stayed"), "yes");
    // It fits the browser source.
    EXPECT_EQ(browser->evaluate("document.documentElement.scrollWidth <= 1000 && "
                                "document.documentElement.scrollHeight <= 400"),
              true);

    for (const auto& event : browser->events()) {
        const auto method = event.value("method", "");
        const auto& params = event["params"];
        if (method == "Network.requestWillBeSent") {
            EXPECT_TRUE(params["request"]["url"].get<std::string>().starts_with(origin))
                << params["request"]["url"];
        }
        EXPECT_NE(method, "Runtime.exceptionThrown") << params.dump();
        if (method == "Runtime.consoleAPICalled") {
            EXPECT_NE(params["type"], "error") << params.dump();
        }
        if (method == "Log.entryAdded") {
            EXPECT_NE(params["entry"]["level"], "error") << params.dump();
        }
        if (method == "Page.frameNavigated") {
            EXPECT_TRUE(params["frame"]["url"].get<std::string>().ends_with("/overlay"));
        }
    }
    EXPECT_EQ(program.stop(), kInterrupted) << program.err();
}

// OBS's Custom CSS restyles the overlay through its documented variables and class names, and
// its address chooses what it shows.
TEST(Scorvane, TheOverlayIsRestyledByItsVariablesAndChosenByItsAddress) {
    const auto browser = Browser::start(1000, 400);
    if (!browser) {
        GTEST_SKIP() << kNoBrowser;
    }
    Program program;
    ASSERT_NE(program.port(), 0) << program.err();
    ASSERT_TRUE(browser->call(
        "Page.navigate",
        {{"url", "http://127.0.0.1:" + std::to_string(program.port()) + "/overlay"}}));
    const auto style = [&](const std::string& selector, const std::string& property) {
        return browser->evaluate("(function () { var e = document.querySelector('" + selector +
                                 "'); return e ? getComputedStyle(e)." + property +
                                 " : 'missing'; })()");
    };
    ASSERT_TRUE(BackgroundProcess::waitFor(
        [&] { return style(".sv-wins", "color") == "rgb(74, 222, 128)"; }, kLimit))
        << style(".sv-wins", "color").value_or("no answer");
    // As a Custom CSS box would set them.
    ASSERT_TRUE(browser->evaluate(
        "var custom = document.createElement('style'); custom.textContent = ':root { --sv-win: "
        "#010203; --sv-session-size: 30px; --sv-background: rgba(0, 0, 0, 0.5); }'; "
        "document.head.appendChild(custom); true"));
    EXPECT_EQ(style(".sv-wins", "color"), "rgb(1, 2, 3)");
    EXPECT_EQ(style(".sv-session", "fontSize"), "30px");
    EXPECT_EQ(style("body", "backgroundColor"), "rgba(0, 0, 0, 0.5)");

    // The address picks the layout and the parts; what the overlay does not know shows as a
    // note on the overlay itself, naming it, where a streamer setting up OBS sees it.
    struct Case {
        const char* query;
        const char* note;    // part of the note, or nothing for none
        const char* classes; // the page's own, on its root
        const char* sessionShown;
    };
    const Case cases[] = {
        {"?bogus=1", "not known: bogus", "", "block"},
        {"?layout=wide", "not known: layout=wide", "", "block"},
        {"?show=record,mvps", "not known: show=mvps",
         "sv-hide-player sv-hide-streak sv-hide-rating sv-hide-last10 sv-hide-latest", "block"},
        {"?layout=compact", nullptr, "sv-layout-compact", "inline-table"},
        {"?show=streak,rating", nullptr,
         "sv-hide-record sv-hide-player sv-hide-last10 sv-hide-latest", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        ASSERT_TRUE(browser->call("Page.navigate",
                                  {{"url", "http://127.0.0.1:" + std::to_string(program.port()) +
                                               "/overlay" + c.query}}));
        ASSERT_TRUE(BackgroundProcess::waitFor(
            [&] {
                return browser->evaluate("location.search === '" + std::string(c.query) +
                                         "' && document.readyState === 'complete'") == true;
            },
            kLimit));
        const auto note = browser->evaluate(
            "(function () { var n = document.querySelector('.sv-note'); "
            "return n ? n.textContent + '|' + getComputedStyle(n).display : ''; })()");
        ASSERT_TRUE(note);
        if (c.note) {
            EXPECT_NE(note->get<std::string>().find(c.note), std::string::npos) << *note;
            EXPECT_FALSE(note->get<std::string>().ends_with("|none")) << *note;
        } else {
            EXPECT_EQ(*note, "");
        }
        EXPECT_EQ(browser->evaluate("document.documentElement.className"), c.classes);
        EXPECT_EQ(
            browser->evaluate("getComputedStyle(document.querySelector('.sv-session')).display"),
            c.sessionShown);
    }
    EXPECT_EQ(program.stop(), kInterrupted) << program.err();
}

} // namespace
} // namespace scorvane::test
