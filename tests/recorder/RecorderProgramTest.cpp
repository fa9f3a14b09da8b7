#include "BackgroundProcess.h"
#include "BuiltFiles.h"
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
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace scorvane::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Wine starts programs slowly on a busy machine.
constexpr auto kLimit = 60s;

const std::string kFileHeader =
    "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,Team Score,"
    "Win,MMR\n";

const StreamPlayer kestrel{"kestrel.", "Steam|76561198000000002|0", 0, 300, 1, 1, 0, 2, 2};
const StreamPlayer zen{"=Zen, jr", "Steam|76561198000000009|0", 1, 150, 0, 0, 1, 1, 4};
const std::vector<StreamPlayer> lobby = {nova, kestrel, quill, zen};

const json ranked = {{"PlaylistId", 11}};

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

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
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

struct RunOptions {
    std::vector<std::string> args = {};
    bool gameFirst = true;            // else the game starts after the recorder
    bool saveFolderBlocked = false;   // a file where the save folder should be
    std::string saveFolder = "stats"; // below a fresh folder, UTF-8
    Output output = Output::files;
};

// How the game ends a connection.
enum class Ending {
    close, // a clean close
    reset, // a reset, as when the game crashes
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
        std::vector<std::string> argv = {recorderProgram(), "--connect",
                                         "127.0.0.1:" + std::to_string(port_), "--save-path",
                                         saveFolder()};
        argv.insert(argv.end(), options.args.begin(), options.args.end());
        process_ = std::make_unique<BackgroundProcess>(argv, options.output);
    }

    void startGame() { game_ = std::make_unique<FakeGame>(port_); }
    FakeGame& game() { return *game_; }
    BackgroundProcess& process() { return *process_; }
    std::string saveFolder() const { return utf8(saveRoot_) + "/"; }

    // Serves one connection holding a message at least: accepted, sent, ended, and the
    // recorder has read it all.
    void serve(const std::string& bytes, Cut cut, Ending ending = Ending::close) {
        ASSERT_TRUE(game_->accept(kLimit)) << process_->err();
        game_->send(bytes, cut);
        if (ending == Ending::reset) {
            // A reset may throw away what the recorder has not read yet: it has read a
            // message at least when it says it is connected.
            ASSERT_TRUE(BackgroundProcess::waitFor(
                [&] {
                    return occurrences(process_->err(), "connected to the game") == served_ + 1;
                },
                kLimit))
                << process_->err();
            game_->reset();
        } else {
            game_->drop();
        }
        ++served_;
        ASSERT_TRUE(BackgroundProcess::waitFor(
            [&] { return occurrences(process_->err(), " lost (") == served_; }, kLimit))
            << process_->err();
    }

    // Waits until standard output names as many files written. Files are written on a thread
    // of their own: on Windows, where stop() ends the process at once, only those are sure.
    void waitForWrites(std::size_t files) {
        ASSERT_TRUE(BackgroundProcess::waitFor(
            [&] { return occurrences(process_->out(), ".csv") >= files; }, kLimit))
            << process_->out() << process_->err();
    }

    // Takes away the file put in the way of the save folder.
    void clearTheWay() { std::filesystem::remove(saveRoot_); }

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
// side, stamped with the time its end arrived, not the later one of its podium; the folder and
// the file said on standard output.
TEST(RecorderProgram, WritesAFinishedMatchStampedAtItsEnd) {
    RecorderRun run({{"--structure"}});
    const std::vector<GameEvent> match = lobbyMatch("A1");
    const auto podium = std::find_if(match.begin(), match.end(), [](const GameEvent& event) {
        return event.name == "PodiumStart";
    });
    const std::string before = localStamp(std::time(nullptr));
    run.serve(streamBytes({match.begin(), podium}), Cut::random);
    const std::string after = localStamp(std::time(nullptr));
    // The podium comes in a later second (well before the 3 s settle is up).
    ASSERT_TRUE(
        BackgroundProcess::waitFor([&] { return localStamp(std::time(nullptr)) > after; }, kLimit));
    run.serve(streamBytes({podium, match.end()}), Cut::random);
    run.waitForWrites(1);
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

// One connection of the game's: its bytes and how it ends.
struct Served {
    Served(std::string sent, Ending end = Ending::close) : bytes(std::move(sent)), ending(end) {}

    std::string bytes;
    Ending ending;
};

struct Case {
    const char* name;
    std::vector<Served> connections; // one after another
    std::map<std::string, std::vector<std::string>> files;
    std::vector<std::string> args = {};
    // What standard error says besides the start and the connection's state; {game} stands for
    // the game's address.
    std::vector<std::string> notes = {};
};

// The lines of standard error but for the start and the connection's coming and going.
// A match's local time in a note reads "T".
std::vector<std::string> notesOf(const std::string& err) {
    static const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    std::vector<std::string> notes;
    std::istringstream lines(lineEndsChecked(err));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("recording the matches of the game at ") &&
            !line.starts_with("connected to the game at ") &&
            !line.starts_with("connection to the game at ")) {
            notes.push_back(std::regex_replace(line, time, "T"));
        }
    }
    return notes;
}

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
    // A player's figures earlier in the match.
    const auto early = [](StreamPlayer player) {
        player.score /= 3;
        player.shots /= 2;
        return player;
    };
    const std::string guid = hexGuid(1);
    const std::string cutState = streamBytes({lobbyState(guid, lobby, 2, 2)});
    const StreamPlayer blueBot{"Armstrong", "Unknown|0|0", 0, 100, 0, 0, 0, 0, 7};
    const StreamPlayer orangeBot{"Armstrong", "Unknown|0|0", 1, 90, 0, 0, 0, 0, 8};
    return {
        {"a normal end, Data as objects",
         {streamBytes(lobbyMatch("A1"), false)},
         {{win, lobbyRows}}},
        {"overtime: the final goal only in a state after the end, and its scorer's figures",
         {streamBytes(
             {lobbyState("A1",
                         {{"Nova7", nova.primaryId, 0, 252, 1, 1, 3, 4, 1}, kestrel, quill, zen}, 2,
                         1),
              matchEnded("A1", 0),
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
         {streamBytes(
             {lobbyState("A1", {early(nova), early(kestrel), early(quill), early(zen)}, 1, 1),
              lobbyState("A1", {early(nova), early(kestrel), early(quill), zen}, 2, 1),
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
         {"match left before its end: not recorded (T, Doubles_Ranked, MatchGuid A1)"}},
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
        {"a connection reset mid-match, another dropped inside a message: one file at its end",
         {{streamBytes({guidEvent("MatchCreated", guid),
                        {"PlayerJoined", {{"PlayerName", "Nova7"}, {"PrimaryId", nova.primaryId}}},
                        lobbyState(guid, lobby, 1, 1)}),
           Ending::reset},
          streamBytes({{"ClockUpdatedSeconds", {{"MatchGuid", guid}, {"TimeSeconds", 200}}},
                       guidEvent("MatchPaused", guid),
                       lobbyState(guid, lobby, 2, 1),
                       {"CrossbarHit", {{"MatchGuid", guid}, {"BallSpeed", 90}}}}) +
              cutState.substr(0, cutState.size() / 2),
          streamBytes({lobbyState(guid, lobby, 3, 1), matchEnded(guid, 0),
                       guidEvent("PodiumStart", guid)})},
         {{win, lobbyRows}},
         {},
         {"{game}, message 5: unfinished when the connection ended (" +
          std::to_string(cutState.size() / 2) + " bytes); passed over"}},
        {"garbage between messages and a broken one are passed over",
         {"\r\n" + streamBytes({lobbyState("A1", lobby, 3, 1)}) + "x]\n" +
          R"({"Event":"UpdateState","Data":"{\"Players\":[}"})" + "\"\n" +
          streamBytes({matchEnded("A1", 0), guidEvent("PodiumStart", "A1")})},
         {{win, lobbyRows}},
         {},
         {"{game}, message 2: UpdateState's Data does not parse: syntax error at byte 13; passed "
          "over"}},
        {"an oversized message ends the connection, the match goes on",
         {streamBytes({lobbyState("A1", lobby, 3, 1)}) + R"({"Event":"Big","Data":")" +
              std::string(1100 * 1024, 'x') + "\"}",
          streamBytes({matchEnded("A1", 0), guidEvent("PodiumStart", "A1")})},
         {{win, lobbyRows}},
         {},
         {"{game}, message 2: larger than 1024 KiB; connecting again"}},
    };
}

TEST(RecorderProgram, WritesEachFinishedMatchOnce) {
    const Cut cuts[] = {Cut::together, Cut::random, Cut::perMessage};
    std::size_t turn = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        RecorderRun run({c.args});
        for (const Served& served : c.connections) {
            run.serve(served.bytes, cuts[turn++ % std::size(cuts)], served.ending);
        }
        run.waitForWrites(c.files.size());
        EXPECT_EQ(run.stop(), kInterrupted);
        std::map<std::string, std::string> expected;
        for (const auto& [name, rows] : c.files) {
            expected[name] = fileText(rows);
        }
        EXPECT_EQ(run.files(), expected);
        std::vector<std::string> notes;
        for (const std::string& note : c.notes) {
            notes.push_back(replaceAll(note, "{game}", run.game().address()));
        }
        EXPECT_EQ(notesOf(run.process().err()), notes) << run.process().err();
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
    run.waitForWrites(1);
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
    run.waitForWrites(1);
    EXPECT_EQ(run.stop(), kInterrupted);
    EXPECT_EQ(run.files().size(), 1u);
    EXPECT_EQ(occurrences(run.process().err(), "no game at"), 1u) << run.process().err();
}

// A match whose podium never comes, on a connection that stays open: written by the clock
// 3 s after its end, while the recorder runs on.
TEST(RecorderProgram, WritesAMatchWithoutItsPodiumThreeSecondsAfterItsEnd) {
    RecorderRun run;
    ASSERT_TRUE(run.game().accept(kLimit));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        run.game().send({lobbyState("A1", lobby, 3, 1, novaAtThisMachine), matchEnded("A1", 0)}));
    const std::map<std::string, std::string> expected = {
        {"T_Doubles_Ranked_WIN_3-1.csv", fileText(lobbyRows)}};
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return run.files() == expected; }, kLimit))
        << run.process().err();
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 3s);
    EXPECT_EQ(run.stop(), kInterrupted);
}

// A file that could not be written is tried again 10 s later, with no other match to wake it.
TEST(RecorderProgram, WritesAKeptMatchOnceTheWayIsClear) {
    RecorderRun run({.saveFolderBlocked = true});
    run.serve(streamBytes(lobbyMatch("A1")), Cut::together);
    ASSERT_TRUE(BackgroundProcess::waitFor(
        [&] { return run.process().err().find("kept, to be tried again") != std::string::npos; },
        kLimit))
        << run.process().err();
    run.clearTheWay();
    const std::map<std::string, std::string> expected = {
        {"T_Doubles_Ranked_WIN_3-1.csv", fileText(lobbyRows)}};
    ASSERT_TRUE(BackgroundProcess::waitFor([&] { return run.files() == expected; }, kLimit))
        << run.process().err();
    EXPECT_EQ(run.stop(), kInterrupted);
    EXPECT_EQ(occurrences(run.process().err(), "kept, to be tried again"), 1u)
        << run.process().err();
}

#if !defined(_WIN32)
// Ctrl+C, a termination request and a closed terminal write a match that has ended before
// the 3 s settle could, and name one that could not be written.
TEST(RecorderProgram, StopWritesWhatHasEndedAndNamesWhatIsNot) {
    const std::string ended = streamBytes({lobbyState("A1", lobby, 3, 1), matchEnded("A1", 0)});
    for (const auto stop : {&BackgroundProcess::interrupt, &BackgroundProcess::terminate,
                            &BackgroundProcess::hangUp}) {
        RecorderRun run;
        const auto sent = std::chrono::steady_clock::now();
        run.serve(ended, Cut::together);
        // On a machine too busy to stop within 2.5 s the clock may have written it already.
        if (std::chrono::steady_clock::now() - sent < 2500ms) {
            EXPECT_TRUE(run.files().empty());
        }
        (run.process().*stop)();
        EXPECT_EQ(run.process().wait(kLimit), 0);
        EXPECT_EQ(run.files().size(), 1u);
    }

    RecorderRun blocked({{}, true, true});
    blocked.serve(ended + streamBytes({guidEvent("PodiumStart", "A1")}), Cut::together);
    // The line goes through the printer's own thread: wait for it rather than read at once.
    EXPECT_TRUE(BackgroundProcess::waitFor(
        [&] {
            return blocked.process().err().find("kept, to be tried again") != std::string::npos;
        },
        kLimit))
        << blocked.process().err();
    const std::string kept = blocked.process().err();
    EXPECT_EQ(blocked.stop(), 1);
    const std::string err = blocked.process().err();
    EXPECT_NE(err.find("not recorded: ", kept.size()), std::string::npos) << err;
}
#endif

// Logging off or shutting down, and closing the console window, write a match that has ended
// before the 3 s settle could: on Windows before the program's handling of WM_ENDSESSION or of
// the console's close event returns, after which Windows ends the program.
TEST(RecorderProgram, TheSessionsEndAndAClosedConsoleWriteWhatHasEnded) {
    const struct {
        const char* name;
        bool (BackgroundProcess::*end)(std::chrono::milliseconds);
    } ends[] = {{"the session's end", &BackgroundProcess::endSession},
                {"the console closed", &BackgroundProcess::closeConsole}};
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        RecorderRun run;
        const auto sent = std::chrono::steady_clock::now();
        run.serve(streamBytes({lobbyState("A1", lobby, 3, 1), matchEnded("A1", 0)}), Cut::together);
        if (std::chrono::steady_clock::now() - sent < 2500ms) {
            EXPECT_TRUE(run.files().empty());
        }
        ASSERT_TRUE((run.process().*end)(kLimit)) << run.process().err();
#if defined(_WIN32)
        EXPECT_EQ(run.files().size(), 1u) << run.process().err();
#endif
        EXPECT_EQ(run.process().wait(kLimit), 0) << run.process().err();
        EXPECT_EQ(run.files().size(), 1u);
    }
}

// The game's send never waits on the recorder, whatever becomes of its output: standard
// output and error are pipes nobody reads (full from the start) or whose reader has gone.
// Broken messages among 120 states a second, each worth a line, for 10 s.
TEST(RecorderProgram, TheGameNeverWaitsOnOutputNobodyTakes) {
    const std::string guid = hexGuid(7);
    const std::string broken = R"({"Event":"UpdateState","Data":"{\"Players\":[}"})";
    for (const Output output : {Output::fullPipes, Output::closedPipes}) {
        SCOPED_TRACE(output == Output::fullPipes ? "full pipes" : "closed pipes");
        RecorderRun run({.output = output});
        FakeGame& game = run.game();
        ASSERT_TRUE(game.accept(kLimit));
        ASSERT_TRUE(game.send(
            {guidEvent("MatchCreated", guid),
             {"PlayerJoined", {{"PlayerName", "Nova7"}, {"PrimaryId", nova.primaryId}}}}));
        const auto start = std::chrono::steady_clock::now();
        for (int tick = 0; tick < 1200; ++tick) {
            std::this_thread::sleep_until(start + tick * 1000ms / 120);
            std::string bytes =
                streamBytes({lobbyState(guid, lobby, 1 + tick / 600, 1, novaAtThisMachine)});
            if (tick % 4 == 0) {
                bytes += broken;
            }
            if (tick % 120 == 0) {
                bytes += streamBytes(
                    {{"ClockUpdatedSeconds", {{"MatchGuid", guid}, {"TimeSeconds", tick / 120}}}});
            }
            ASSERT_TRUE(game.send(bytes)) << "tick " << tick;
        }
        ASSERT_TRUE(game.send({lobbyState(guid, lobby, 3, 1, novaAtThisMachine),
                               matchEnded(guid, 0), guidEvent("PodiumStart", guid)}));
        const auto ended = std::chrono::steady_clock::now();
        const std::map<std::string, std::string> expected = {
            {"T_Doubles_Ranked_WIN_3-1.csv", fileText(lobbyRows)}};
        ASSERT_TRUE(BackgroundProcess::waitFor([&] { return run.files() == expected; }, kLimit));
        EXPECT_LE(std::chrono::steady_clock::now() - ended, 2s);
        EXPECT_LE(game.longestSend(), 250ms);
        // It stops too, though nothing it says can be shown.
        EXPECT_EQ(run.stop(), kInterrupted);
    }
}

// The same match written by the plug-in and by the recorder: the same name and bytes, but for
// the time stamp. A bot, a name to guard, a rating the stream does not have.
class BothWays : public PluginFixture {
protected:
    // The text with each row's MMR, its last cell, made `rating`; the line ends kept.
    static std::string withRating(const std::string& text, const std::string& rating) {
        std::string result;
        std::size_t at = text.find('\n') + 1; // the header stays
        result = text.substr(0, at);
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            const std::size_t cell = line.rfind(',') + 1;
            const std::size_t cellEnd = line.back() == '\r' ? line.size() - 1 : line.size();
            result += line.substr(0, cell) + rating + line.substr(cellEnd) + "\n";
            at = end + 1;
        }
        return result;
    }
};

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
    run.waitForWrites(1);
    EXPECT_EQ(run.stop(), kInterrupted);
    std::string recorderBytes;
    const std::string recorderFile = run.onlyFile(recorderBytes);

    const std::string stamp = stampOf(recorderFile);
    ASSERT_FALSE(stamp.empty()) << recorderFile;
    EXPECT_EQ(replaceAll(pluginFiles[0], stampOf(pluginFiles[0]), stamp), recorderFile);
    EXPECT_EQ(replaceAll(pluginBytes, stampOf(pluginFiles[0]), stamp), recorderBytes);
}

// Epic and Steam players, the player at this machine on team 1, a folder per day and mode,
// and ratings, which only the plug-in has: the same rows in the same order, the MMR column
// `nan` in the recorder's file.
TEST_F(BothWays, TheRecorderWritesThePlugInsFileForEpicPlayersInFolders) {
    const float noRating = std::numeric_limits<float>::quiet_NaN();
    sim::Match match;
    match.playlist = sim::Playlist{"Standard", 1};
    match.teamScores = {3, 2};
    match.winningTeam = 0;
    match.localPlayer = 0;
    // The host has no id for an Epic player, as for a bot.
    match.players = {
        {0, "Quill", 1, 210, 1, 0, 2, 4, 0, 0, 1012.5f},
        {0, "Armstrong", 1, 90, 0, 0, 1, 1, 0, 0, noRating},
        {76561198000000001ULL, "Nova7", 0, 452, 2, 1, 3, 5, 0, 1, 912.457f},
        {0, "Wren", 0, 120, 0, 1, 0, 2, 0, 0, 1012.5f},
        {76561198000000002ULL, "kestrel.", 0, 300, 1, 1, 0, 2, 0, 0, 1500.0f},
        {76561198000000009ULL, "=Zen, jr", 1, 150, 1, 0, 1, 1, 0, 0, 873.0f},
    };
    load();
    host.setSetting("scorvane_save_structure", "1");
    endMatch(match);
    const auto pluginFiles = csvFiles();
    ASSERT_EQ(pluginFiles.size(), 1u);
    const std::string pluginBytes = readFile(dir.path() / pluginFiles[0]);
    EXPECT_NE(pluginBytes.find(",912.457"), std::string::npos) << pluginBytes;

    RecorderRun run({{"--structure"}});
    const std::vector<StreamPlayer> players = {
        quill,   {"Armstrong", "Unknown|0|0", 1, 90, 0, 0, 1, 1, 5},
        nova,    {"Wren", "Epic|0000aaaa0000aaaa0000aaaa0000aaaa|0", 0, 120, 0, 1, 0, 2, 6},
        kestrel, {"=Zen, jr", zen.primaryId, 1, 150, 1, 0, 1, 1, 4},
    };
    const json cameraOnQuill = {
        {"PlaylistId", 13}, {"bHasTarget", true}, {"Target", {{"Name", "Quill"}, {"TeamNum", 1}}}};
    run.serve(streamBytes({lobbyState("C3", players, 3, 2, cameraOnQuill), matchEnded("C3", 0),
                           guidEvent("PodiumStart", "C3")}),
              Cut::random);
    run.waitForWrites(1);
    EXPECT_EQ(run.stop(), kInterrupted);
    std::vector<std::string> recorderFiles;
    for (const std::string& entry : listTree(fromUtf8(run.saveFolder()))) {
        if (entry.size() > 4 && entry.ends_with(".csv")) {
            recorderFiles.push_back(entry);
        }
    }
    ASSERT_EQ(recorderFiles.size(), 1u);
    const std::string recorderBytes = readFile(fromUtf8(run.saveFolder() + recorderFiles[0]));

    const std::string stamp = stampOf(recorderFiles[0]);
    const std::string pluginStamp = stampOf(pluginFiles[0]);
    ASSERT_FALSE(stamp.empty()) << recorderFiles[0];
    EXPECT_EQ(recorderFiles[0],
              dateOf(stamp) + "/Standard_Ranked/" + stamp + "_Standard_Ranked_LOSS_2-3.csv");
    EXPECT_EQ(replaceAll(replaceAll(pluginFiles[0], pluginStamp, stamp), dateOf(pluginStamp),
                         dateOf(stamp)),
              recorderFiles[0]);
    EXPECT_EQ(replaceAll(withRating(pluginBytes, "nan"), pluginStamp, stamp), recorderBytes);
}

// On Windows neither name is in any code page: the save folder, made with its parent, and the
// game's folder for --enable-stats-api.
TEST(RecorderProgram, WritesIntoAFolderOfAnyName) {
    const std::string folder = "J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC";
    RecorderRun run({.saveFolder = folder + "/stats"});
    run.serve(streamBytes(lobbyMatch("A1")), Cut::together);
    run.waitForWrites(1);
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

// The game's folder and the user's own setting file, made where there was none.
TEST(RecorderProgram, EnablesTheStatsApiInTheGameFolder) {
    TempDir dir;
    const auto game = dir.path() / fromUtf8("J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC game");
    const auto config = game / "TAGame" / "Config";
    const auto documents =
        dir.path() / fromUtf8("J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC Documents");
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(documents);
    const std::string off = utf16WithMark("[TAGame.MatchStatsExporter_TA]\r\nPort=1\r\n");
    writeFile(config / "DefaultStatsAPI.ini", off);
    const ProcessResult result =
        runProcess({recorderProgram(), "--enable-stats-api", "--game-folder", utf8(game),
                    "--documents-folder", utf8(documents), "--connect", "127.0.0.1:50000"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto userFile =
        documents / "My Games" / "Rocket League" / "TAGame" / "Config" / "TAStatsAPI.ini";
    EXPECT_EQ(readFile(userFile),
              "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=30\r\nPort=50000\r\n");
    EXPECT_EQ(result.out.find(utf8(userFile) + ": made, with PacketSendRate=30 and Port=50000"), 0)
        << result.out;
    EXPECT_EQ(readFile(config / "DefaultStatsAPI.ini"),
              utf16WithMark("[TAGame.MatchStatsExporter_TA]\r\nPort=50000\r\n"
                            "PacketSendRate=30\r\n"));
    EXPECT_EQ(readFile(config / "DefaultStatsAPI.ini.bak"), off);
    EXPECT_NE(result.out.find(utf8(config / "DefaultStatsAPI.ini") + ": Port 1 -> 50000"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Restart the game"), std::string::npos) << result.out;
}

TEST(RecorderProgram, RefusesBadArguments) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--connect", "localhost"},
                                                 {"--connect", "h:70000"},
                                                 {"--bogus"}}) {
        std::vector<std::string> argv = {recorderProgram()};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult result = runProcess(argv);
        EXPECT_EQ(result.exitCode, 2) << args[0];
        EXPECT_NE(result.err.find("scorvane-recorder: "), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    const ProcessResult help = runProcess({recorderProgram(), "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--save-path"), std::string::npos);
}

} // namespace
} // namespace scorvane::test
