#include "BackgroundProcess.h"
#include "FakeGame.h"
#include "Files.h"
#include "LineEnds.h"
#include "PluginFixture.h"
#include "Process.h"
#include "TempDir.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Windows has no signal to send: the test ends the process there.
#if defined(_WIN32)
constexpr int kInterrupted = 130;
#else
constexpr int kInterrupted = 0;
#endif

// Wine starts programs slowly on a busy machine.
constexpr auto kLimit = 60s;

const std::string kFileHeader =
    "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,Team Score,"
    "Win,MMR\n";

const StreamPlayer nova{"Nova7", "Steam|76561198000000001|0", 0, 452, 2, 1, 3, 5, 1};
const StreamPlayer kestrel{"kestrel.", "Steam|76561198000000002|0", 0, 300, 1, 1, 0, 2, 2};
const StreamPlayer quill{"Quill", "Epic|9dfa38bf97f9442997b464ea869eb96a|0", 1, 210, 1, 0, 2, 4, 3};
const StreamPlayer zen{"=Zen, jr", "Steam|76561198000000009|0", 1, 150, 0, 0, 1, 1, 4};
const std::vector<StreamPlayer> lobby = {nova, kestrel, quill, zen};

const json ranked = {{"PlaylistId", 11}};
const json novaAtThisMachine = {
    {"PlaylistId", 11}, {"bHasTarget", true}, {"Target", {{"Name", "Nova7"}, {"Shortcut", 1}}}};

// The rows of that lobby's 3-1 win, as the file holds them after the stamp.
const std::vector<std::string> lobbyRows = {
    "Doubles_Ranked,1,Quill,210,1,0,2,4,0,0,1,0,nan",
    "Doubles_Ranked,0,Nova7,452,2,1,3,5,0,1,3,1,nan",
    "Doubles_Ranked,0,kestrel.,300,1,1,0,2,0,0,3,1,nan",
    "Doubles_Ranked,1,\"'=Zen, jr\",150,0,0,1,1,0,0,1,0,nan",
};

// A whole match of that lobby, from its creation to the player leaving it.
std::vector<GameEvent> lobbyMatch(const std::string& guid, const json& game = novaAtThisMachine) {
    return {
        guidEvent("MatchCreated", guid),
        guidEvent("MatchInitialized", guid),
        updateState(guid, {nova, kestrel, quill, {"=Zen, jr", zen.primaryId, 1, 50}}, 1, 1, game),
        {"GoalScored", {{"MatchGuid", guid}, {"Scorer", {{"Name", "Nova7"}}}}},
        updateState(guid, lobby, 3, 1, game),
        matchEnded(guid, 0),
        guidEvent("PodiumStart", guid),
        updateState(guid, {nova, kestrel, quill, zen}, 9, 9, game),
        guidEvent("MatchDestroyed", guid)};
}

// The file's text from its rows, each line after the stamp.
std::string fileText(const std::vector<std::string>& rows) {
    std::string text = kFileHeader;
    for (const std::string& row : rows) {
        text += "T," + row + "\n";
    }
    return text;
}

std::string localStamp(std::time_t when) {
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local));
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// On Windows the recorder prints paths with '\\' only; compared here with '/'.
std::string slashed(std::string text) {
#if defined(_WIN32)
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    return text;
}

// Paths from and to UTF-8, which on Windows names folders no code page can.
std::filesystem::path fromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

struct RunOptions {
    std::vector<std::string> args = {};
    bool gameFirst = true;            // else the game starts after the recorder
    bool saveFolderBlocked = false;   // a file where the save folder should be
    std::string saveFolder = "stats"; // below a fresh folder, UTF-8
};

// The recorder run against a fake game, with a fresh save folder.
class RecorderRun {
public:
    explicit RecorderRun(const RunOptions& options = {})
        : saveRoot_(dir_.path() / fromUtf8(options.saveFolder)) {
        game_ = std::make_unique<FakeGame>();
        port_ = game_->port();
        if (!options.gameFirst) {
            game_.reset(); // the port is free again for the game to take later
        }
        if (options.saveFolderBlocked) {
            writeFile(dir_.path() / "stats", "");
        }
        std::vector<std::string> argv = {SCORVANE_RECORDER_PROGRAM, "--connect",
                                         "127.0.0.1:" + std::to_string(port_), "--save-path",
                                         saveFolder()};
        argv.insert(argv.end(), options.args.begin(), options.args.end());
        process_ = std::make_unique<BackgroundProcess>(argv);
    }

    void startGame() { game_ = std::make_unique<FakeGame>(port_); }
    FakeGame& game() { return *game_; }
    BackgroundProcess& process() { return *process_; }
    std::string saveFolder() const { return utf8Text(saveRoot_) + "/"; }

    // Serves one connection: accepted, sent, dropped, and the recorder has read it all.
    void serve(const std::string& bytes, Cut cut) {
        ASSERT_TRUE(game_->accept(kLimit)) << process_->err();
        game_->send(bytes, cut);
        game_->drop();
        ++served_;
        ASSERT_TRUE(BackgroundProcess::waitFor(
            [&] { return countOf(process_->err(), " lost (") == served_; }, kLimit))
            << process_->err();
    }

    // Stops the recorder; its exit status.
    int stop() {
        process_->interrupt();
        return process_->wait(kLimit);
    }

    // The one file below the save folder, relative to it, as written.
    std::string onlyFile(std::string& bytes) const {
        auto entries = listTree(saveRoot_);
        std::erase_if(entries, [](const std::string& entry) { return !entry.ends_with(".csv"); });
        EXPECT_EQ(entries.size(), 1u);
        bytes = entries.empty() ? "" : readFile(saveRoot_ / entries[0]);
        return entries.empty() ? "" : entries[0];
    }

    // Each file below the save folder, its stamp as "T", with its text so too.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> found;
        if (!std::filesystem::exists(saveRoot_)) {
            return found;
        }
        for (const std::string& entry : listTree(saveRoot_)) {
            if (!entry.ends_with(".csv")) {
                continue;
            }
            const std::string name = entry.substr(entry.rfind('/') + 1);
            const std::string stamp = name.substr(0, 15);
            found[replaceAll(entry, stamp, "T")] =
                replaceAll(lineEndsChecked(readFile(saveRoot_ / entry)), stamp, "T");
        }
        return found;
    }

private:
    TempDir dir_;
    std::filesystem::path saveRoot_;
    std::unique_ptr<FakeGame> game_;
    std::uint16_t port_ = 0;
    std::unique_ptr<BackgroundProcess> process_;
    std::size_t served_ = 0;
};

// A match as the game streams it, cut into random pieces: one file, named from the player's
// side, stamped with the time its end arrived; the folder and the file said on standard output.
TEST(RecorderProgram, WritesAFinishedMatchStampedAtItsEnd) {
    RecorderRun run({{"--structure"}});
    const std::string before = localStamp(std::time(nullptr));
    run.serve(streamBytes(lobbyMatch("A1")), Cut::random);
    const std::string after = localStamp(std::time(nullptr));
    EXPECT_EQ(run.stop(), kInterrupted);

    const auto files = run.files();
    ASSERT_EQ(files.size(), 1u);
    const std::string& path = files.begin()->first;
    EXPECT_EQ(path.substr(10), "/Doubles_Ranked/T_Doubles_Ranked_WIN_3-1.csv");
    EXPECT_EQ(files.begin()->second, fileText(lobbyRows));

    const std::string out = slashed(lineEndsChecked(run.process().out()));
    const std::string written = out.substr(out.rfind('\n', out.size() - 2) + 1);
    const std::string stamp = written.substr(written.rfind('/') + 1, 15);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    const std::string dateFolder = slashed(run.saveFolder()) + path.substr(0, 11);
    EXPECT_EQ(out,
              slashed(run.saveFolder() + " directory created\n" + dateFolder +
                      " directory created\n" + dateFolder + "Doubles_Ranked/ directory created\n" +
                      replaceAll(run.saveFolder() + path, "T_", stamp + "_") + "\n"));
}

struct Case {
    const char* name;
    std::vector<std::string> connections; // the stream's bytes, one connection after another
    std::map<std::string, std::vector<std::string>> files;
    std::vector<std::string> args = {};
    const char* errSays = "";
};

// A lobby state with its teams' scores and other game fields.
GameEvent lobbyState(const std::string& guid, const std::vector<StreamPlayer>& players, int blue,
                     int orange, const json& game = ranked) {
    return updateState(guid, players, blue, orange, game);
}

std::vector<Case> cases() {
    const std::string win = "T_Doubles_Ranked_WIN_3-1.csv";
    const auto rowsWith = [](std::vector<std::string> rows, const std::string& from,
                             const std::string& to) {
        for (std::string& row : rows) {
            row = replaceAll(row, from, to);
        }
        return rows;
    };
    const StreamPlayer blueBot{"Armstrong", "Unknown|0|0", 0, 100, 0, 0, 0, 0, 7};
    const StreamPlayer orangeBot{"Armstrong", "Unknown|0|0", 1, 90, 0, 0, 0, 0, 8};
    return {
        {"a normal end, Data as objects",
         {streamBytes(lobbyMatch("A1"), false)},
         {{win, lobbyRows}}},
        {"overtime: the final goal only in a state after the end",
         {streamBytes(
             {lobbyState("A1", {nova, kestrel, quill, zen}, 2, 1), matchEnded("A1", 0),
              lobbyState("A1",
                         {{"Nova7", nova.primaryId, 0, 452, 2, 1, 3, 5, 1}, kestrel, quill, zen}, 3,
                         1),
              guidEvent("PodiumStart", "A1"), lobbyState("A1", lobby, 4, 1)})},
         {{win, lobbyRows}}},
        {"a goal replay and its fake goal change nothing",
         {streamBytes(
             {lobbyState("A1", lobby, 3, 1),
              lobbyState("A1", {{"Nova7", nova.primaryId, 0, 999, 9}}, 9, 1, {{"bReplay", true}}),
              {"GoalScored", {{"MatchGuid", "A1"}, {"GoalSpeed", 0}, {"Scorer", {{"Name", ""}}}}},
              guidEvent("CountdownBegin", "A1"),
              guidEvent("RoundStarted", "A1"),
              matchEnded("A1", 0),
              guidEvent("MatchDestroyed", "A1")})},
         {{win, lobbyRows}}},
        {"a player who left keeps their last figures",
         {streamBytes({lobbyState("A1", lobby, 2, 1),
                       lobbyState("A1", {nova, kestrel, quill}, 3, 1), matchEnded("A1", 0),
                       guidEvent("PodiumStart", "A1")})},
         {{win, lobbyRows}}},
        {"two bots with one id keep a row each, first as they came",
         {streamBytes({lobbyState("", {nova, orangeBot, blueBot}, 1, 0, {{"PlaylistId", 1}}),
                       matchEnded("", 0), guidEvent("MatchDestroyed", "")})},
         {{"T_Duel_WIN_1-0.csv",
           {"Duel,1,Armstrong,90,0,0,0,0,0,0,0,0,nan", "Duel,0,Armstrong,100,0,0,0,0,0,0,1,1,nan",
            "Duel,0,Nova7,452,2,1,3,5,0,1,1,1,nan"}}}},
        {"a quit is not recorded",
         {streamBytes({guidEvent("MatchCreated", "A1"), lobbyState("A1", lobby, 3, 1),
                       guidEvent("MatchDestroyed", "A1")})},
         {},
         {},
         "match left before its end: not recorded"},
        {"a saved replay is not a match",
         {streamBytes({guidEvent("ReplayCreated", ""), guidEvent("MatchCreated", ""),
                       lobbyState("", lobby, 3, 1), matchEnded("", 0), guidEvent("PodiumStart", ""),
                       guidEvent("MatchDestroyed", "")}) +
          streamBytes(lobbyMatch("A1"))},
         {{win, lobbyRows}}},
        {"two matches in a private lobby without MatchDestroyed",
         {streamBytes({guidEvent("MatchCreated", "P"),
                       lobbyState("P", lobby, 3, 1, {{"PlaylistId", 6}}), matchEnded("P", 0),
                       guidEvent("MatchCreated", "P"),
                       lobbyState("P", lobby, 0, 2, {{"PlaylistId", 6}}), matchEnded("P", 1),
                       guidEvent("PodiumStart", "P")})},
         {{"T_Private Match_WIN_3-1.csv", rowsWith(lobbyRows, "Doubles_Ranked", "Private Match")},
          {"T_Private Match_LOSS_0-2.csv",
           {"Private Match,1,Quill,210,1,0,2,4,0,1,2,1,nan",
            "Private Match,0,Nova7,452,2,1,3,5,0,0,0,0,nan",
            "Private Match,0,kestrel.,300,1,1,0,2,0,0,0,0,nan",
            "Private Match,1,\"'=Zen, jr\",150,0,0,1,1,0,0,2,1,nan"}}}},
        {"a second MatchEnded changes nothing",
         {streamBytes({lobbyState("A1", lobby, 3, 1), matchEnded("A1", 0), matchEnded("A1", 1),
                       lobbyState("A1", lobby, 3, 1), guidEvent("PodiumStart", "A1")})},
         {{win, lobbyRows}}},
        {"no contest: no win, no MVP",
         {streamBytes({lobbyState("A1", lobby, 3, 1), matchEnded("A1", -1),
                       guidEvent("MatchDestroyed", "A1")})},
         {{win,
           rowsWith(rowsWith(lobbyRows, ",1,3,1,nan", ",0,3,0,nan"), ",0,3,1,nan", ",0,3,0,nan")}}},
        {"no PlaylistId: NvN",
         {streamBytes({lobbyState("A1", lobby, 3, 1, json::object()), matchEnded("A1", 0),
                       guidEvent("MatchDestroyed", "A1")})},
         {{"T_2v2_WIN_3-1.csv", rowsWith(lobbyRows, "Doubles_Ranked", "2v2")}}},
        {"an unknown PlaylistId",
         {streamBytes({lobbyState("A1", lobby, 3, 1, {{"PlaylistId", 41}}), matchEnded("A1", 0),
                       guidEvent("MatchDestroyed", "A1")})},
         {{"T_Playlist 41_WIN_3-1.csv", rowsWith(lobbyRows, "Doubles_Ranked", "Playlist 41")}}},
        {"no target: --player names the side",
         {streamBytes({lobbyState("A1", lobby, 3, 1), matchEnded("A1", 0),
                       guidEvent("MatchDestroyed", "A1")})},
         {{"T_Doubles_Ranked_LOSS_1-3.csv", lobbyRows}},
         {"--player", "9dfa38bf97f9442997b464ea869eb96a"}},
        {"a connection dropped mid-match: one file at its end",
         {streamBytes({guidEvent("MatchCreated", "A1"), lobbyState("A1", lobby, 1, 1)}),
          streamBytes({lobbyState("A1", lobby, 3, 1), matchEnded("A1", 0),
                       guidEvent("PodiumStart", "A1")})},
         {{win, lobbyRows}}},
        {"garbage between messages and a broken one are passed over",
         {"\r\n" + streamBytes({lobbyState("A1", lobby, 3, 1)}) + "x]\n" +
          R"({"Event":"UpdateState","Data":"{\"Players\":[}"})" + "\"\n" +
          streamBytes({matchEnded("A1", 0), guidEvent("PodiumStart", "A1")})},
         {{win, lobbyRows}},
         {},
         "127.0.0.1:"},
        {"an oversized message ends the connection, the match goes on",
         {streamBytes({lobbyState("A1", lobby, 3, 1)}) + R"({"Event":"Big","Data":")" +
              std::string(1100 * 1024, 'x') + "\"}",
          streamBytes({matchEnded("A1", 0), guidEvent("PodiumStart", "A1")})},
         {{win, lobbyRows}},
         {},
         "larger than 1024 KiB"},
    };
}

TEST(RecorderProgram, WritesEachFinishedMatchOnce) {
    const Cut cuts[] = {Cut::together, Cut::random, Cut::perMessage};
    std::size_t turn = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        RecorderRun run({c.args});
        for (const std::string& bytes : c.connections) {
            run.serve(bytes, cuts[turn++ % std::size(cuts)]);
        }
        EXPECT_EQ(run.stop(), kInterrupted);
        std::map<std::string, std::string> expected;
        for (const auto& [name, rows] : c.files) {
            expected[name] = fileText(rows);
        }
        EXPECT_EQ(run.files(), expected);
        EXPECT_NE(run.process().err().find(c.errSays), std::string::npos) << run.process().err();
    }
}

// One byte per send, and a name with a character of two bytes cut between them.
TEST(RecorderProgram, ReadsAStreamSentByteByByte) {
    RecorderRun run;
    StreamPlayer jurgen = nova;
    jurgen.name = "J\xC3\xBCrgen";
    run.serve(streamBytes({lobbyState("A1", {jurgen}, 1, 0), matchEnded("A1", 0),
                           guidEvent("PodiumStart", "A1")}),
              Cut::byteByByte);
    EXPECT_EQ(run.stop(), kInterrupted);
    const std::map<std::string, std::string> expected = {
        {"T_Doubles_Ranked_WIN_1-0.csv",
         fileText({"Doubles_Ranked,0,J\xC3\xBCrgen,452,2,1,3,5,0,1,1,1,nan"})}};
    EXPECT_EQ(run.files(), expected);
}

// Started before the game: said once, and the match is recorded once the game is there.
TEST(RecorderProgram, WaitsForTheGame) {
    RecorderRun run({{}, false});
    ASSERT_TRUE(BackgroundProcess::waitFor(
        [&] { return run.process().err().find("no game at") != std::string::npos; }, kLimit));
    run.startGame();
    run.serve(streamBytes(lobbyMatch("A1")), Cut::random);
    EXPECT_EQ(run.stop(), kInterrupted);
    EXPECT_EQ(run.files().size(), 1u);
    EXPECT_EQ(countOf(run.process().err(), "no game at"), 1u) << run.process().err();
}

#if !defined(_WIN32)
// Ctrl+C writes a match that has ended, and names one that could not be written.
TEST(RecorderProgram, StopWritesWhatHasEndedAndNamesWhatIsNot) {
    const std::string ended = streamBytes({lobbyState("A1", lobby, 3, 1), matchEnded("A1", 0)});
    RecorderRun run;
    run.serve(ended, Cut::together);
    EXPECT_EQ(run.stop(), 0);
    EXPECT_EQ(run.files().size(), 1u);

    RecorderRun blocked({{}, true, true});
    blocked.serve(ended + streamBytes({guidEvent("PodiumStart", "A1")}), Cut::together);
    const std::string kept = blocked.process().err();
    EXPECT_NE(kept.find("kept, to be tried again"), std::string::npos) << kept;
    EXPECT_EQ(blocked.stop(), 1);
    const std::string err = blocked.process().err();
    EXPECT_NE(err.find("not recorded: ", kept.size()), std::string::npos) << err;
}
#endif

// The same match written by the plug-in and by the recorder: the same name and bytes, but for
// the time stamp. A bot, a name to guard, a rating the stream does not have.
class BothWays : public PluginFixture {};

TEST_F(BothWays, TheRecorderWritesThePlugInsFile) {
    const float noRating = std::numeric_limits<float>::quiet_NaN();
    sim::Match match;
    match.playlist = sim::Playlist{"Doubles", 1};
    match.teamScores = {3, 1};
    match.winningTeam = 0;
    match.localPlayer = 1;
    match.players = {
        {0, "Armstrong", 1, 90, 0, 0, 1, 1, 0, 0, noRating},
        {76561198000000001ULL, "Nova7", 0, 452, 2, 1, 3, 5, 0, 1, noRating},
        {76561198000000002ULL, "kestrel.", 0, 300, 1, 1, 0, 2, 0, 0, noRating},
        {76561198000000009ULL, "=Zen, jr", 1, 150, 1, 0, 1, 1, 0, 0, noRating},
    };
    load();
    endMatch(match);
    const auto pluginFiles = csvFiles();
    ASSERT_EQ(pluginFiles.size(), 1u);
    const std::string pluginBytes = readFile(dir.path() / pluginFiles[0]);

    RecorderRun run;
    const std::vector<StreamPlayer> players = {
        {"Armstrong", "Unknown|0|0", 1, 90, 0, 0, 1, 1, 5},
        nova,
        kestrel,
        {"=Zen, jr", zen.primaryId, 1, 150, 1, 0, 1, 1, 4},
    };
    run.serve(streamBytes({lobbyState("B7", players, 3, 1, novaAtThisMachine), matchEnded("B7", 0),
                           guidEvent("PodiumStart", "B7")}),
              Cut::random);
    EXPECT_EQ(run.stop(), kInterrupted);
    std::string recorderBytes;
    const std::string recorderFile = run.onlyFile(recorderBytes);

    const std::string stamp = stampOf(recorderFile);
    ASSERT_FALSE(stamp.empty()) << recorderFile;
    EXPECT_EQ(replaceAll(pluginFiles[0], stampOf(pluginFiles[0]), stamp), recorderFile);
    EXPECT_EQ(replaceAll(pluginBytes, stampOf(pluginFiles[0]), stamp), recorderBytes);
}

// On Windows neither name is in any code page: the save folder, made with its parent, and the
// game's folder for --enable-stats-api.
TEST(RecorderProgram, WritesIntoAFolderOfAnyName) {
    const std::string folder = "J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC";
    RecorderRun run({.saveFolder = folder + "/stats"});
    run.serve(streamBytes(lobbyMatch("A1")), Cut::together);
    EXPECT_EQ(run.stop(), kInterrupted);
    const std::map<std::string, std::string> expected = {
        {"T_Doubles_Ranked_WIN_3-1.csv", fileText(lobbyRows)}};
    EXPECT_EQ(run.files(), expected);
    const std::string out = slashed(lineEndsChecked(run.process().out()));
    const std::string parent = run.saveFolder().substr(0, run.saveFolder().size() - 6);
    EXPECT_EQ(out.rfind(slashed(parent + " directory created\n" + run.saveFolder() +
                                " directory created\n"),
                        0),
              0u)
        << out;
}

TEST(RecorderProgram, EnablesTheStatsApiInTheGameFolder) {
    TempDir dir;
    const auto game = dir.path() / fromUtf8("J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC game");
    const auto config = game / "TAGame" / "Config";
    std::filesystem::create_directories(config);
    const std::string off = utf16WithMark("[TAGame.MatchStatsExporter_TA]\r\nPort=1\r\n");
    writeFile(config / "DefaultStatsAPI.ini", off);
    const ProcessResult result =
        runProcess({SCORVANE_RECORDER_PROGRAM, "--enable-stats-api", "--game-folder",
                    utf8Text(game), "--connect", "127.0.0.1:50000"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(config / "DefaultStatsAPI.ini"),
              utf16WithMark("[TAGame.MatchStatsExporter_TA]\r\nPort=50000\r\n"
                            "PacketSendRate=30\r\n"));
    EXPECT_EQ(readFile(config / "DefaultStatsAPI.ini.bak"), off);
    EXPECT_NE(result.out.find(utf8Text(config / "DefaultStatsAPI.ini") + ": Port 1 -> 50000"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Restart the game"), std::string::npos) << result.out;
}

TEST(RecorderProgram, RefusesBadArguments) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--connect", "localhost"},
                                                 {"--connect", "h:70000"},
                                                 {"--bogus"}}) {
        std::vector<std::string> argv = {SCORVANE_RECORDER_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult result = runProcess(argv);
        EXPECT_EQ(result.exitCode, 2) << args[0];
        EXPECT_NE(result.err.find("scorvane-recorder: "), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    const ProcessResult help = runProcess({SCORVANE_RECORDER_PROGRAM, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--save-path"), std::string::npos);
}

} // namespace
} // namespace scorvane::test
