// scorvane against a fake game: the match recorded, the session and the season served from
// memory, the event stream, and the overlay in a real browser following the session without
// reloading.

#include "BackgroundProcess.h"
#include "BuiltFiles.h"
#include "DevTools.h"
#include "FakeGame.h"
#include "Files.h"
#include "HttpClient.h"
#include "LineEnds.h"
#include "MatchFiles.h"
#include "Process.h"
#include "TempDir.h"
#include "Text.h"

#include "matchfile/MatchFile.h"
#include "platform/LogFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if defined(_WIN32)
# include <windows.h>
#endif

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wine starts programs slowly on a busy machine.
constexpr auto kLimit = 60s;

constexpr const char* kNoBrowser = "chromium is not installed here, so the overlay was not "
                                   "opened in a browser (on Linux: apt-get install chromium)";
constexpr const char* kNoBrowserForPage = "chromium is not installed here, so the page was not "
                                          "opened in a browser (on Linux: apt-get install "
                                          "chromium)";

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

    // Plays the events on a connection that then ends; true once the program has read them all
    // (it says the game is lost).
    bool playAndLeave(const std::vector<GameEvent>& events) {
        if (!game_.accept(kLimit) || !game_.send(events)) {
            return false;
        }
        game_.drop();
        return BackgroundProcess::waitFor(
            [&] { return err().find(" lost (") != std::string::npos; }, kLimit);
    }

    BackgroundProcess& process() { return *process_; }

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
// The subsystem a program's PE header names: 2, Windows' GUI, opens no console window at a
// double-click; 3 is a console program's.
std::optional<std::uint32_t> subsystemOf(const std::string& program) {
    const std::string bytes = readFile(program);
    const auto at = [&](std::size_t offset, std::size_t size) -> std::optional<std::uint32_t> {
        if (offset > bytes.size() || size > bytes.size() - offset) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = size; i-- > 0;) {
            value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
        }
        return value;
    };
    const auto header = at(0x3C, 4);
    if (bytes.rfind("MZ", 0) != 0 || !header || at(*header, 4) != 0x4550u) {
        return std::nullopt; // not "PE\0\0"
    }
    // After the signature and the 20 bytes of the file header, the optional header holds the
    // subsystem at 68, in PE32 and PE32+ alike.
    return at(*header + 4 + 20 + 68, 2);
}

TEST(Scorvane, OpensNoConsoleWindowWhereTheOtherProgramsAreConsolePrograms) {
    const struct {
        std::string program;
        std::uint32_t subsystem;
    } programs[] = {{scorvaneProgram(), 2}, {reportProgram(), 3}, {recorderProgram(), 3}};
    for (const auto& [program, subsystem] : programs) {
        SCOPED_TRACE(program);
        EXPECT_EQ(subsystemOf(program), subsystem);
    }
}

// Started from a prompt, its lines show in the prompt's console though it has none of its own:
// here a console of this test's, with no standard stream handed over.
TEST(Scorvane, ShowsItsLinesInThePromptsConsole) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    std::wstring commandLine = L"\"" + fs::path(scorvaneProgram()).wstring() + L"\" --version";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << GetLastError();
    CloseHandle(process.hThread);
    const auto waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(status, 0u);

    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(console, &buffer));
    std::wstring shown(static_cast<std::size_t>(buffer.dwSize.X) *
                           static_cast<std::size_t>(buffer.dwCursorPosition.Y + 1),
                       L' ');
    DWORD read = 0;
    ASSERT_TRUE(ReadConsoleOutputCharacterW(console, shown.data(), static_cast<DWORD>(shown.size()),
                                            {0, 0}, &read));
    CloseHandle(console);
    FreeConsole();
    EXPECT_NE(shown.find(L"scorvane "), std::wstring::npos) << fs::path(shown).string();
}

// The message box a process shows (a dialog of the class #32770), if any.
HWND messageBoxOf(DWORD process) {
    struct Search {
        DWORD process;
        HWND found;
    } search{process, nullptr};
    EnumWindows(
        [](HWND window, LPARAM address) -> BOOL {
            auto& wanted = *reinterpret_cast<Search*>(address);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[16] = {};
            if (owner == wanted.process && GetClassNameW(window, name, 16) > 0 &&
                std::wstring_view(name) == L"#32770") {
                wanted.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The words of a message box, in its static controls beside its icon's.
std::wstring wordsOf(HWND box) {
    std::wstring text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM address) -> BOOL {
            wchar_t name[16] = {};
            wchar_t words[4096] = {};
            if (GetClassNameW(child, name, 16) > 0 && _wcsicmp(name, L"Static") == 0 &&
                GetWindowTextW(child, words, 4096) > 0) {
                *reinterpret_cast<std::wstring*>(address) += words;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

// Started with no console and nowhere for its words to go (a shortcut, the Run dialog), it
// says in a message box what --enable-stats-api did, and a refusal too, and ends once the box
// is closed.
TEST(Scorvane, WithoutAConsoleSaysItsWordsInAMessageBox) {
    const TempDir dir;
    const auto documents = dir.path() / "Documents";
    const auto game = dir.path() / "Game";
    fs::create_directories(documents);
    fs::create_directories(game / "TAGame" / "Config");
    writeFile(game / "TAGame" / "Config" / "DefaultStatsAPI.ini",
              "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=0\r\n");
    const struct {
        std::wstring arguments;
        const wchar_t* said;
        DWORD status;
    } starts[] = {{L"--enable-stats-api --documents-folder \"" + documents.wstring() +
                       L"\" --game-folder \"" + game.wstring() + L"\"",
                   L"TAStatsAPI.ini: made, with PacketSendRate=30", 0},
                  {L"--listen nowhere", L"--listen", 2}};
    for (const auto& [arguments, said, status] : starts) {
        SCOPED_TRACE(fs::path(arguments).string());
        std::wstring commandLine =
            L"\"" + fs::path(scorvaneProgram()).wstring() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                   DETACHED_PROCESS, nullptr, nullptr, &startup, &process))
            << GetLastError();
        CloseHandle(process.hThread);
        // The box is there a moment before its words.
        HWND box = nullptr;
        std::wstring text;
        BackgroundProcess::waitFor(
            [&] {
                box = messageBoxOf(process.dwProcessId);
                text = box != nullptr ? wordsOf(box) : L"";
                return !text.empty();
            },
            kLimit);
        if (box != nullptr) {
            SendMessageW(box, WM_COMMAND, IDOK, 0);
        }
        const auto waited = WaitForSingleObject(process.hProcess, 60000);
        DWORD exitCode = 1;
        GetExitCodeProcess(process.hProcess, &exitCode);
        if (waited != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
        }
        CloseHandle(process.hProcess);
        ASSERT_NE(box, nullptr);
        EXPECT_NE(text.find(said), std::wstring::npos) << fs::path(text).string();
        EXPECT_EQ(waited, WAIT_OBJECT_0);
        EXPECT_EQ(exitCode, status);
    }
}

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

// Closing the prompt's window, and logging off or shutting down, write a match that has ended
// before the 3 s settle could: on Windows before the handling of the console's close event or
// of WM_ENDSESSION returns, after which Windows ends the program.
TEST(Scorvane, AClosedConsoleAndTheSessionsEndWriteWhatHasEnded) {
    const struct {
        const char* name;
        bool (BackgroundProcess::*end)(std::chrono::milliseconds);
    } ends[] = {{"the console closed", &BackgroundProcess::closeConsole},
                {"the session's end", &BackgroundProcess::endSession}};
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        Program program;
        ASSERT_NE(program.port(), 0) << program.err();
        auto ended = match(1);
        ended.pop_back(); // no podium: the clock would write it 3 s after its end
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(program.playAndLeave(ended)) << program.err();
        if (std::chrono::steady_clock::now() - sent < 2500ms) {
            EXPECT_EQ(matchFileCount(program.folder()), 0u);
        }
        ASSERT_TRUE((program.process().*end)(kLimit)) << program.err();
#if defined(_WIN32)
        EXPECT_EQ(matchFileCount(program.folder()), 1u) << program.err();
#endif
        EXPECT_EQ(program.process().wait(kLimit), 0) << program.err();
        EXPECT_EQ(matchFileCount(program.folder()), 1u) << program.err();
    }
}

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
    const auto page = httpGet(port, "/season");
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("Nova7"), std::string::npos);
    // The game's connection, told as it came and kept for a page opened later.
    EXPECT_EQ(events.named(), std::vector<std::string>{"game: connected"});
    EXPECT_EQ(httpGet(port, "/game.json").body, R"({"connected":true})");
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

// Opens the page, true once it is there and its event stream open.
bool opened(Browser& browser, const std::string& url) {
    return browser.call("Page.navigate", {{"url", url}}) &&
           browser.waitForEvent(
               [](const nlohmann::json& event) {
                   return event.value("method", "") == "Network.responseReceived" &&
                          event["params"]["response"]["url"].get<std::string>().ends_with(
                              "/events");
               },
               kLimit);
}

// Every event the page caused: no request to another address, no error, no navigation but
// to the page itself.
// From the event numbered from on.
void expectAQuietPage(Browser& browser, const std::string& origin, const std::string& page,
                      std::size_t from = 0) {
    const auto events = browser.events();
    for (std::size_t at = from; at < events.size(); ++at) {
        const auto& event = events[at];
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
            EXPECT_EQ(params["frame"]["url"], page);
        }
    }
}

TEST(Scorvane, TheOpenOverlayFollowsTheSessionWithoutReloading) {
    const auto browser = Browser::start(1000, 400);
    if (!browser) {
        GTEST_SKIP() << kNoBrowser;
    }
    Program program;
    ASSERT_NE(program.port(), 0) << program.err();
    const auto origin = "http://127.0.0.1:" + std::to_string(program.port()) + "/";
    ASSERT_TRUE(opened(*browser, origin + "overlay"));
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

    expectAQuietPage(*browser, origin, origin + "overlay");
    EXPECT_EQ(program.stop(), kInterrupted) << program.err();
}

// The stamp of a match played now plus some seconds, as a file writes it.
std::string stampFromNow(int seconds) {
    const auto now = localNow();
    const auto secondsOfDay = (now / 10000 % 100) * 3600 + (now / 100 % 100) * 60 + now % 100;
    auto second = secondsOfDay + static_cast<MatchTime>(seconds);
    second = std::min<MatchTime>(second, 86399); // a test near midnight stays on its day
    auto text = std::to_string(now / 1000000 * 1000000 + second / 3600 * 10000 +
                               second % 3600 / 60 * 100 + second % 60);
    text.insert(8, 1, 'T');
    return text;
}

const std::string kHostile = "<img src=x onerror=alert(1)>&\"'";

// Nova7 with a teammate of a hostile name against two others.
MatchRows doubles(const std::string& time, bool novaWins, const std::string& opponent) {
    MatchRows rows;
    rows.time = time;
    rows.mode = "Doubles_Ranked";
    rows.players = {player("Nova7", 0, 912.0f, 420), player(kHostile, 0, 880.0f, 250),
                    player(opponent, 1, 905.0f, 300), player("Rook", 1, 930.0f, 210)};
    rows.winningTeam = novaWins ? 0 : 1;
    return rows;
}

// Evaluates until the expression gives want, up to the limit.
bool waitForValue(Browser& browser, const std::string& expression, const nlohmann::json& want) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kLimit) {
        if (browser.evaluate(expression) == want) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(Scorvane, ThePageShowsTonightAsItHappensWithEveryMatchOneClickAway) {
    const auto browser = Browser::start(1280, 800);
    if (!browser) {
        GTEST_SKIP() << kNoBrowserForPage;
    }
    // Last season's matches, 60 of them: more than a page of the list.
    Program program({"--player", "Nova7"});
    ASSERT_NE(program.port(), 0) << program.err();
    for (int day = 0; day < 60; ++day) {
        auto rows = doubles("202511" + std::to_string(10 + day / 4) + "T2" +
                                std::to_string(day % 4) + "0000",
                            day % 3 != 0, "Opponent " + std::to_string(day));
        rows.mode = day % 2 == 0 ? "Doubles_Ranked" : "Duel_Ranked";
        writeMatch(program.folder(), rows, true);
    }
    const auto origin = "http://127.0.0.1:" + std::to_string(program.port());
    ASSERT_TRUE(BackgroundProcess::waitFor(
        [&] {
            const auto list = httpGet(program.port(), "/matches.json?limit=200");
            return list.status == 200 && nlohmann::json::parse(list.body)["matches"].size() == 60;
        },
        kLimit))
        << program.err();
    ASSERT_TRUE(browser->call("Emulation.setFocusEmulationEnabled", {{"enabled", true}}));
    ASSERT_TRUE(opened(*browser, origin + "/"));
    ASSERT_TRUE(browser->evaluate("window.stayed = 'yes'"));
    const auto count = [&](const std::string& selector) {
        return browser->evaluate("document.querySelectorAll('" + selector + "').length");
    };

    // Every match: the newest 50 first, older ones on request, a filter by mode and by name.
    ASSERT_TRUE(waitForValue(*browser, "document.querySelectorAll('#match-list > li').length", 50))
        << program.err();
    EXPECT_EQ(browser->evaluate("document.querySelector('#match-list .mode').textContent"),
              "Duel_Ranked");
    ASSERT_TRUE(browser->evaluate("document.getElementById('older').click(), 1"));
    EXPECT_TRUE(waitForValue(*browser, "document.querySelectorAll('#match-list > li').length", 60));
    EXPECT_EQ(browser->evaluate("document.getElementById('older').hidden"), true);
    ASSERT_TRUE(browser->evaluate("(function (input) { input.value = 'Duel_Ranked';"
                                  "input.dispatchEvent(new Event('input')); return 1; })"
                                  "(document.getElementById('mode'))"));
    EXPECT_TRUE(waitForValue(*browser,
                             "Array.prototype.every.call(document.querySelectorAll("
                             "'#match-list .mode'), function (m) { return m.textContent === "
                             "'Duel_Ranked'; }) && document.querySelectorAll('#match-list > "
                             "li').length",
                             30));
    ASSERT_TRUE(browser->evaluate("(function (input) { input.value = 'opponent 7';"
                                  "input.dispatchEvent(new Event('input')); return 1; })"
                                  "(document.getElementById('name'))"));
    EXPECT_TRUE(waitForValue(*browser, "document.querySelectorAll('#match-list > li').length", 1));
    // A match opens in place to its file's rows, names as text.
    ASSERT_TRUE(browser->evaluate("document.querySelector('#match-list summary').click(), 1"));
    EXPECT_EQ(count("#match-list .rows tbody tr"), 4);
    EXPECT_EQ(browser->evaluate("document.querySelector('#match-list .rows tbody th').textContent"),
              "Nova7");
    EXPECT_EQ(browser->evaluate("document.querySelectorAll('#match-list .rows tbody th')[1]"
                                ".textContent"),
              kHostile);
    EXPECT_EQ(count("img"), 0);
    EXPECT_NE(browser->evaluate("document.querySelector('#match-list .file').textContent")
                  ->get<std::string>()
                  .find(".csv"),
              std::string::npos);

    // The filters cleared: every match again, a page longer than the window.
    ASSERT_TRUE(browser->evaluate("['mode', 'name'].forEach(function (id) { var input = "
                                  "document.getElementById(id); input.value = ''; "
                                  "input.dispatchEvent(new Event('input')); }), 1"));
    ASSERT_TRUE(waitForValue(*browser, "document.querySelectorAll('#match-list > li').length", 50));

    // Tonight: a match written now shows without a reload, above what the player reads,
    // which stays where it was on the screen.
    ASSERT_TRUE(browser->evaluate("window.scrollTo(0, document.getElementById('every-match')"
                                  ".getBoundingClientRect().top + window.scrollY - 10), 1"));
    const auto readTop = "Math.round(document.getElementById('every-match')"
                         ".getBoundingClientRect().top)";
    const auto topBefore = browser->evaluate(readTop);
    writeMatch(program.folder(), doubles(stampFromNow(1), true, "Opponent tonight"), true);
    const auto written = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        waitForValue(*browser, "document.querySelectorAll('#tonight-matches > li').length", 1))
        << program.err();
    EXPECT_LT(std::chrono::steady_clock::now() - written, 5s);
    EXPECT_EQ(browser->evaluate(readTop), topBefore);
    EXPECT_EQ(browser->evaluate("window.stayed"), "yes");
    EXPECT_EQ(browser->evaluate("document.querySelector('#record .wins').textContent"), "1");
    EXPECT_EQ(browser->evaluate("document.querySelector('#tonight-matches .result').textContent"),
              "Won");
    EXPECT_EQ(browser->evaluate("document.querySelector('#tonight-matches .mates').textContent"),
              "with " + kHostile);
    writeMatch(program.folder(), doubles(stampFromNow(2), false, "Second opponent"), true);
    ASSERT_TRUE(
        waitForValue(*browser, "document.querySelectorAll('#tonight-matches > li').length", 2));
    EXPECT_EQ(browser->evaluate("document.querySelector('#tonight-matches .result').textContent"),
              "Lost");
    EXPECT_EQ(browser->evaluate(readTop), topBefore);
    EXPECT_EQ(count("img"), 0);

    // The game's state line, and the overlay's address copied.
    EXPECT_EQ(browser->evaluate("document.getElementById('game').dataset.state"), "waiting");
    EXPECT_EQ(browser->evaluate("document.getElementById('overlay-address').textContent"),
              origin + "/overlay");
    ASSERT_TRUE(browser->call(
        "Runtime.evaluate",
        {{"expression", "document.getElementById('copy').click()"}, {"userGesture", true}}));
    ASSERT_TRUE(waitForValue(*browser, "document.getElementById('copy').dataset.copied", "yes"));
    const auto pasted =
        browser->call("Runtime.evaluate", {{"expression", "navigator.clipboard.readText()"},
                                           {"awaitPromise", true},
                                           {"returnByValue", true},
                                           {"userGesture", true}});
    if (pasted && !pasted->contains("exceptionDetails")) {
        EXPECT_EQ((*pasted)["result"]["value"], origin + "/overlay");
    } else {
        std::cout << "The headless clipboard cannot be read here: the copy was judged by its "
                     "handler's answer alone\n";
    }

    // The game's first message: the state line says so at once.
    ASSERT_TRUE(program.play(match(1))) << program.err();
    EXPECT_TRUE(
        waitForValue(*browser, "document.getElementById('game').dataset.state", "connected"));
    EXPECT_TRUE(
        waitForValue(*browser, "document.querySelectorAll('#tonight-matches > li').length", 3));

    // Nothing scrolls sideways, on a wide screen or a phone.
    for (const int width : {1280, 390}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(browser->call("Emulation.setDeviceMetricsOverride", {{"width", width},
                                                                         {"height", 800},
                                                                         {"deviceScaleFactor", 1},
                                                                         {"mobile", width < 500}}));
        EXPECT_EQ(browser->evaluate("document.documentElement.scrollWidth <= window.innerWidth"),
                  true)
            << browser->evaluate("document.documentElement.scrollWidth")->dump();
    }
    expectAQuietPage(*browser, origin + "/", origin + "/");

    // The season on demand: the opponents past the first 20 a click away, set as text.
    const auto seasonFrom = browser->events().size();
    ASSERT_TRUE(browser->call("Page.navigate", {{"url", origin + "/season"}}));
    const auto opponents = "document.querySelectorAll('table.opponents tbody tr').length";
    ASSERT_TRUE(waitForValue(*browser, opponents, 20));
    ASSERT_TRUE(browser->evaluate("document.querySelector('button.more[data-part=opponents]')"
                                  ".click(), 1"));
    // 60 of last season, Rook, the three of tonight's matches and Quill.
    EXPECT_TRUE(waitForValue(*browser, opponents, 64));
    EXPECT_EQ(browser->evaluate("document.querySelector('button.more[data-part=opponents]')"),
              nullptr);
    EXPECT_EQ(count("img"), 0);
    expectAQuietPage(*browser, origin + "/", origin + "/season", seasonFrom);
    EXPECT_EQ(program.stop(), kInterrupted) << program.err();
}

// Online matches carry no rating: one typed in the page's form is kept in ratings.csv and
// shows in tonight's block, marked typed, without a reload; the season has it as a checkpoint.
TEST(Scorvane, ARatingTypedOnThePageShowsInTonightWithoutAReload) {
    const auto browser = Browser::start(1280, 800);
    if (!browser) {
        GTEST_SKIP() << kNoBrowserForPage;
    }
    Program program({"--player", "Nova7"});
    ASSERT_NE(program.port(), 0) << program.err();
    writeMatch(program.folder(), duel(stampFromNow(0), "Doubles_Ranked", true, NAN), true);
    const auto origin = "http://127.0.0.1:" + std::to_string(program.port());
    // The page is made again with the form once the season knows the mode.
    ASSERT_TRUE(BackgroundProcess::waitFor(
        [&] {
            return httpGet(program.port(), "/").body.find(R"(<option value="Doubles_Ranked")") !=
                   std::string::npos;
        },
        kLimit))
        << program.err();
    ASSERT_TRUE(opened(*browser, origin + "/"));
    ASSERT_TRUE(
        waitForValue(*browser, "document.querySelectorAll('#tonight-matches > li').length", 1))
        << program.err();
    const auto cell = [](int column) {
        return "(function (cell) { return cell ? cell.textContent : null; })(document."
               "querySelector('#record tbody tr td:nth-of-type(" +
               std::to_string(column) + ")'))";
    };
    const auto rating = cell(6), change = cell(7);
    EXPECT_EQ(browser->evaluate(rating), "");
    ASSERT_TRUE(browser->evaluate("window.stayed = 'yes'"));

    ASSERT_TRUE(browser->evaluate("var f = document.getElementById('rating-form');"
                                  "f.elements.mode.value = 'Doubles_Ranked';"
                                  "f.elements.mmr.value = '1043.5';"
                                  "f.requestSubmit(); true"));
    EXPECT_TRUE(waitForValue(*browser, rating, "1043.5 typed")) << program.err();
    EXPECT_EQ(browser->evaluate(change), "\u00b10 typed");
    EXPECT_EQ(browser->evaluate("window.stayed"), "yes");
    const auto lines = lineEndsChecked(readFile(program.folder() / "ratings.csv"));
    EXPECT_TRUE(lines.starts_with("Timestamp,Game mode,MMR,Source\n")) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    EXPECT_NE(lines.find(",Doubles_Ranked,1043.5,typed\n"), std::string::npos) << lines;

    // The season's chart has it as a point of its own.
    nlohmann::json season;
    EXPECT_TRUE(BackgroundProcess::waitFor(
        [&] {
            season =
                nlohmann::json::parse(httpGet(program.port(), "/season.json").body, nullptr, false);
            return season.is_object() && season["modes"].size() == 1 &&
                   !season["modes"][0]["checkpoints"].empty();
        },
        kLimit))
        << season.dump();
    EXPECT_EQ(season["modes"][0]["checkpoints"][0]["mmr"], 1043.5) << season.dump();
    EXPECT_EQ(season["modes"][0]["mmr_source"], "typed checkpoints") << season.dump();
    EXPECT_NE(httpGet(program.port(), "/season").body.find(R"(<polygon class="checkpoint")"),
              std::string::npos);

    expectAQuietPage(*browser, origin + "/", origin + "/");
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
