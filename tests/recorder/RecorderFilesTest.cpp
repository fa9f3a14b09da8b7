// What the recorder leaves in its save folder, proven from the program: never over anything
// there, each match once also across runs, one recorder per folder, what it says at start
// and why a file could not be written.

#include "BackgroundProcess.h"
#include "BuiltFiles.h"
#include "FakeGame.h"
#include "Files.h"
#include "LineEnds.h"
#include "Process.h"
#include "TempDir.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if !defined(_WIN32)
# include <unistd.h>
#endif

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wine starts programs slowly on a busy machine.
constexpr auto kLimit = 60s;

const std::string kWin = "Doubles_Ranked_WIN_3-1.csv";

// A match of Nova7 and Quill, 3-1 for Nova7 unless the figures are given, from its start to
// the podium.
std::vector<GameEvent> match(const std::string& guid, StreamPlayer first = nova, int blue = 3) {
    return {guidEvent("MatchCreated", guid), guidEvent("MatchInitialized", guid),
            updateState(guid, {first, quill}, blue, 1, novaAtThisMachine), matchEnded(guid, 0),
            guidEvent("PodiumStart", guid)};
}

std::string bytesOf(const std::vector<std::vector<GameEvent>>& parts) {
    std::string bytes;
    for (const auto& part : parts) {
        bytes += streamBytes(part);
    }
    return bytes;
}

// The match files below folder, relative to it, each stamp as "T", with the start of their
// first row after its stamp.
std::multimap<std::string, std::string> matchFiles(const fs::path& folder) {
    std::multimap<std::string, std::string> found;
    if (!fs::is_directory(folder)) {
        return found;
    }
    for (const std::string& entry : listTree(folder)) {
        if (entry.ends_with(".csv") && fs::is_regular_file(folder / entry)) {
            const std::string text = lineEndsChecked(readFile(folder / entry));
            found.emplace("T" + entry.substr(15), text.substr(text.find('\n') + 17, 27));
        }
    }
    return found;
}

// The recorder on one save folder against a fake game of its own.
class Recorder {
public:
    explicit Recorder(const fs::path& saveFolder, std::vector<std::string> args = {}) {
        std::vector<std::string> argv = {recorderProgram(), "--connect", game_.address(),
                                         "--save-path", utf8(saveFolder)};
        argv.insert(argv.end(), args.begin(), args.end());
        process_ = std::make_unique<BackgroundProcess>(argv);
    }

    BackgroundProcess& process() { return *process_; }
    std::string err() const { return lineEndsChecked(process_->err()); }
    std::string out() const { return lineEndsChecked(process_->out()); }

    bool says(const std::string& part, std::size_t times = 1) const {
        return BackgroundProcess::waitFor([&] { return occurrences(err(), part) >= times; },
                                          kLimit);
    }
    // Files written, as its standard output names them.
    bool wrote(std::size_t files) const {
        return BackgroundProcess::waitFor([&] { return occurrences(out(), ".csv\n") >= files; },
                                          kLimit);
    }

    // One connection: accepted, sent whole, dropped, and the recorder has read it all.
    void serve(const std::string& bytes) {
        ASSERT_TRUE(game_.accept(kLimit)) << err();
        game_.send(bytes, Cut::random);
        game_.drop();
        ASSERT_TRUE(says(" lost (", ++served_)) << err();
    }

    int stop() {
        process_->interrupt();
        return process_->wait(kLimit);
    }
    // Ends the process as a crash would: no chance to clean up.
    void crash() { process_.reset(); }

private:
    FakeGame game_;
    std::unique_ptr<BackgroundProcess> process_;
    std::size_t served_ = 0;
};

// Whatever is at the name the match would take stays as it is; the match takes the next free
// name. Every name of the next minute is taken, so the second the match ends in does not matter.
TEST(RecorderFiles, NeverWritesOverWhatIsAtTheName) {
    enum class Thing { file, folder, link };
    for (const Thing thing : {Thing::file, Thing::folder, Thing::link}) {
        SCOPED_TRACE(static_cast<int>(thing));
        TempDir dir;
        const fs::path save = dir.path() / "stats";
        fs::create_directories(save);
        writeFile(dir.path() / "target", "not a match\n");
        const std::time_t now = std::time(nullptr);
        for (std::time_t second = now - 1; second < now + 60; ++second) {
            const fs::path at = save / (localStamp(second) + "_" + kWin);
            if (thing == Thing::file) {
                writeFile(at, "mine\n");
            } else if (thing == Thing::folder) {
                fs::create_directory(at);
            } else {
                std::error_code error;
                fs::create_symlink(dir.path() / "target", at, error);
                if (error) {
                    break; // no links here
                }
            }
        }
        if (!fs::is_symlink(save / (localStamp(now) + "_" + kWin)) && thing == Thing::link) {
            continue;
        }
        Recorder recorder(save);
        recorder.serve(streamBytes(match("A1")));
        ASSERT_TRUE(recorder.wrote(1)) << recorder.err();
        recorder.stop();

        const std::string written = recorder.out().substr(recorder.out().rfind(' ') + 1);
        EXPECT_NE(written.find("_" + kWin.substr(0, kWin.size() - 4) + "_2.csv"), std::string::npos)
            << written;
        EXPECT_EQ(readFile(dir.path() / "target"), "not a match\n");
        std::size_t untouched = 0;
        for (const auto& entry : fs::directory_iterator(save)) {
            const std::string name = utf8(entry.path().filename());
            if (name.ends_with("_2.csv") || name.starts_with(".")) {
                continue;
            }
            ++untouched;
            if (thing == Thing::file) {
                EXPECT_EQ(readFile(entry.path()), "mine\n") << name;
            } else if (thing == Thing::folder) {
                EXPECT_TRUE(fs::is_empty(entry.path())) << name;
            } else {
                EXPECT_TRUE(fs::is_symlink(entry.path())) << name;
            }
        }
        EXPECT_EQ(untouched, 61u);
    }
}

// Two matches with one result that end together: both kept, the second as _2 when they share
// their second. On Windows every path printed has '\\' only, in the dated folders too.
TEST(RecorderFiles, TwoMatchesOfOneResultInOneSecond) {
    TempDir dir;
    Recorder recorder(dir.path() / "stats", {"--structure"});
    recorder.serve(bytesOf({match("A1"), match("A2")}));
    ASSERT_TRUE(recorder.wrote(2)) << recorder.err();
    recorder.stop();
    std::vector<std::string> names; // as standard output names them
    const std::string out = recorder.out();
    for (std::size_t end = out.find(".csv\n"); end != std::string::npos;
         end = out.find(".csv\n", end + 1)) {
        const std::size_t start = out.find_last_of("/\\", end) + 1;
        names.push_back(out.substr(start, end + 4 - start));
    }
    ASSERT_EQ(names.size(), 2u) << out;
    EXPECT_EQ(matchFiles(dir.path() / "stats").size(), 2u);
#if defined(_WIN32)
    EXPECT_EQ(out.find('/'), std::string::npos) << out;
#endif
    if (names[0].substr(0, 15) == names[1].substr(0, 15)) {
        EXPECT_EQ(names[1], names[0].substr(0, names[0].size() - 4) + "_2.csv");
    } else {
        // The second match's end came in the next second: no name was shared.
        EXPECT_EQ(names[1].substr(15), names[0].substr(15));
    }
}

struct OnceCase {
    const char* name;
    // The stream's bytes, one connection after another; "restart" restarts the recorder once
    // it has written the match before, "restart as Quill" with --player naming the other side.
    std::vector<std::string> connections;
    std::size_t files;       // written in all
    std::size_t kept;        // matches in the record at the end
    const char* says = "";   // on standard error
    const char* record = ""; // the record's lines before the first start; {A1} is A1's line
};

// Lines of the record that name a match.
std::size_t recordedMatches(const fs::path& record) {
    if (!fs::exists(record)) {
        return 0;
    }
    std::size_t count = 0;
    std::string text = readFile(record);
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        const std::size_t space = line.find(' ');
        count += line[0] != '#' && space != std::string::npos && line.size() - space == 17;
    }
    return count;
}

// The same match is written once, within a run and across runs; a match told apart only by its
// figures is another one; a match without MatchGuid is not remembered.
TEST(RecorderFiles, WritesEachMatchOnce) {
    const std::string a1 = streamBytes(match("A1"));
    const std::string again = ", Doubles_Ranked, MatchGuid A1) is written already";
    const OnceCase cases[] = {
        {"MatchInitialized and MatchEnded again after the podium, the same figures",
         {a1 + streamBytes({guidEvent("MatchInitialized", "A1"),
                            updateState("A1", {nova, quill}, 3, 1, novaAtThisMachine),
                            matchEnded("A1", 0), guidEvent("PodiumStart", "A1")})},
         1,
         1,
         again.c_str()},
        {"a dropped connection sends the end again",
         {a1, streamBytes({updateState("A1", {nova, quill}, 3, 1, novaAtThisMachine),
                           matchEnded("A1", 0), guidEvent("MatchDestroyed", "A1")})},
         1,
         1},
        {"after a restart, a saved replay of it without ReplayCreated",
         {a1, "restart", a1},
         1,
         1,
         again.c_str()},
        {"after a restart with --player naming the other side, the same match",
         {a1, "restart as Quill", a1},
         1,
         1,
         again.c_str()},
        {"a rematch under the same MatchGuid, figures from zero again",
         {a1, streamBytes(match("A1", {"Nova7", nova.primaryId, 0, 120, 1}, 1))},
         2,
         2},
        {"no MatchGuid: not remembered",
         {streamBytes(match("")), "restart", streamBytes(match(""))},
         2,
         0},
        {"a record with lines not its own: passed over, the rest still counts",
         {a1},
         0,
         1,
         "line 2 and 4 more: not a match written; passed over",
         "# heading\n\xFF\xFE garbage\nA1 zz\nA1 8ff1b4bbbd9de8f8 extra\nA1 c0ffee\n"
         " A1 8ff1b4bbbd9de8f8\n{A1}\r\n"},
    };
    for (const OnceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path save = dir.path() / "stats";
        if (*c.record != '\0') {
            // A1's line as a first run keeps it.
            Recorder first(dir.path() / "first");
            first.serve(a1);
            ASSERT_TRUE(first.wrote(1)) << first.err();
            first.stop();
            const std::string kept = readFile(dir.path() / "first" / ".scorvane-recorded");
            const std::string line = kept.substr(kept.rfind("\nA1 ") + 1, 19);
            std::string record = c.record;
            record.replace(record.find("{A1}"), 4, line);
            fs::create_directories(save);
            writeFile(save / ".scorvane-recorded", record);
        }
        auto recorder = std::make_unique<Recorder>(save);
        for (const std::string& bytes : c.connections) {
            if (bytes.starts_with("restart")) {
                ASSERT_TRUE(recorder->wrote(1)) << recorder->err();
                recorder->stop();
                recorder = std::make_unique<Recorder>(
                    save,
                    bytes == "restart as Quill"
                        ? std::vector<std::string>{"--player", "9dfa38bf97f9442997b464ea869eb96a"}
                        : std::vector<std::string>{});
            } else {
                recorder->serve(bytes);
            }
        }
        if (*c.says != '\0') {
            EXPECT_TRUE(recorder->says(c.says)) << recorder->err();
        }
        EXPECT_TRUE(
            BackgroundProcess::waitFor([&] { return matchFiles(save).size() >= c.files; }, kLimit));
        recorder->stop();
        EXPECT_EQ(matchFiles(save).size(), c.files) << recorder->out() << recorder->err();
        EXPECT_EQ(recordedMatches(save / ".scorvane-recorded"), c.kept);
    }
}

// The second recorder on a folder says so and writes nothing while the first runs; once the
// first has gone, crashed even, it takes over, and what the first wrote it does not write again.
TEST(RecorderFiles, OneRecorderPerFolder) {
    TempDir dir;
    const fs::path save = dir.path() / "stats";
    auto first = std::make_unique<Recorder>(save);
    ASSERT_TRUE(first->says("recording the matches")) << first->err();
    Recorder second(save);
    ASSERT_TRUE(second.says("another scorvane-recorder is recording into " + utf8(save / "") +
                            ": this one records nothing until that one stops"))
        << second.err();
    first->serve(streamBytes(match("A1")));
    ASSERT_TRUE(first->wrote(1)) << first->err();
    first->crash();

    ASSERT_TRUE(second.says("the other scorvane-recorder has stopped: recording into"))
        << second.err();
    second.serve(bytesOf({match("A1"), match("A2", nova, 4)}));
    ASSERT_TRUE(second.wrote(1)) << second.err();
    EXPECT_TRUE(second.says(", Doubles_Ranked, MatchGuid A1) is written already")) << second.err();
    second.stop();
    const std::multimap<std::string, std::string> expected = {
        {"T_Doubles_Ranked_WIN_3-1.csv", "Doubles_Ranked,1,Quill,210,"},
        {"T_Doubles_Ranked_WIN_4-1.csv", "Doubles_Ranked,1,Quill,210,"}};
    EXPECT_EQ(matchFiles(save), expected);
}

// The save folder removed, its lock file with it, and made again: the recorder takes its lock
// again there within a few seconds, before any match, and says so; a second recorder started
// then waits for it, and the first goes on writing there.
TEST(RecorderFiles, TakesItsLockAgainInASaveFolderMadeAgain) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows removes no folder while the recorder holds its lock file open";
#else
    TempDir dir;
    const fs::path save = dir.path() / "stats";
    Recorder first(save);
    ASSERT_TRUE(first.says("recording the matches")) << first.err();
    fs::remove_all(save);
    fs::create_directories(save);
    ASSERT_TRUE(first.says(utf8(save / "") + " was made again: its lock is taken again"))
        << first.err();
    Recorder second(save);
    EXPECT_TRUE(second.says("another scorvane-recorder is recording into " + utf8(save / "") +
                            ": this one records nothing until that one stops"))
        << second.err();
    first.serve(streamBytes(match("A1")));
    ASSERT_TRUE(first.wrote(1)) << first.err();
    second.stop();
    first.stop();
#endif
}

// A save folder that cannot be used is said at start; a match then names the system's reason,
// is kept, and is written once the folder is fixed. One still unwritten at stop sets the exit
// status.
TEST(RecorderFiles, SaysWhyTheFolderCannotBeUsed) {
    struct Case {
        const char* name;
        std::string folder; // below the test's folder; "blocked" is a file
        const char* reason;
        bool asRoot = true; // holds for a user who may write anywhere
    };
    const std::string tooLong(300, 'n');
    const Case cases[] = {
        {"a file in the way", "blocked/stats", "blocked is a file, not a folder"},
        {"a name too long", tooLong + "/stats", "the name nnnnnnnnnnnnnnnn... is too long"},
        {"no rights", "locked/stats", "ermission denied", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#if !defined(_WIN32)
        if (!c.asRoot && ::geteuid() == 0) {
            continue;
        }
#else
        if (!c.asRoot) {
            continue;
        }
#endif
        TempDir dir;
        writeFile(dir.path() / "blocked", "");
        fs::create_directory(dir.path() / "locked");
        fs::permissions(dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        const fs::path save = dir.path() / c.folder;
        Recorder recorder(save);
        ASSERT_TRUE(recorder.says(" cannot be used: ")) << recorder.err();
        EXPECT_NE(recorder.err().find(c.reason), std::string::npos) << recorder.err();
        recorder.serve(streamBytes(match("A1")));
        ASSERT_TRUE(recorder.says("could not be written: ")) << recorder.err();
        const std::string err = recorder.err();
        EXPECT_NE(err.find(c.reason, err.find("could not be written: ")), std::string::npos) << err;
        EXPECT_NE(err.find("kept, to be tried again"), std::string::npos) << err;
        if (c.folder.starts_with("blocked")) {
            // Fixed while it runs: the next try writes it.
            fs::remove(dir.path() / "blocked");
            EXPECT_TRUE(recorder.wrote(1)) << recorder.err();
            EXPECT_EQ(matchFiles(save).size(), 1u);
            recorder.stop();
            continue;
        }
#if !defined(_WIN32)
        EXPECT_EQ(recorder.stop(), 1) << "a match left unwritten";
        EXPECT_NE(recorder.err().find("not recorded: "), std::string::npos) << recorder.err();
#endif
        fs::permissions(dir.path() / "locked", fs::perms::owner_all);
    }
}

TEST(RecorderFiles, RefusesSavePathsAndFlagsThatMeanNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"--save-path="},
        {"--save-path", ""},
        {"--structure=2"},
        {"--enable-stats-api", "--save-path", "stats"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {recorderProgram()};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult result = runProcess(argv);
        EXPECT_EQ(result.exitCode, 2) << args[0];
        EXPECT_TRUE(result.err.starts_with("scorvane-recorder: ")) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// At start the game's setting file is read: a stream switched off is said once, naming the
// file and the way to switch it on; a file on, or none, says nothing.
TEST(RecorderFiles, SaysAtStartWhenTheSettingsSwitchTheStreamOff) {
    const struct {
        const char* name;
        const char* settings; // nothing: no file
        bool off;
    } cases[] = {
        {"PacketSendRate 0", "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=0.000000\r\n", true},
        {"PacketSendRate missing", "[TAGame.MatchStatsExporter_TA]\r\nPort=49123\r\n", true},
        {"on", "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=60.0\r\n", false},
        {"no file", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path config = dir.path() / "game" / "TAGame" / "Config";
        fs::create_directories(config);
        if (c.settings != nullptr) {
            writeFile(config / "DefaultStatsAPI.ini", c.settings);
        }
        Recorder recorder(dir.path() / "stats", {"--game-folder", utf8(dir.path() / "game")});
        // The save folder is made after the settings are read.
        ASSERT_TRUE(BackgroundProcess::waitFor(
            [&] { return recorder.out().find("directory created") != std::string::npos; }, kLimit))
            << recorder.err();
        recorder.stop();
        const std::string said =
            utf8(config / "DefaultStatsAPI.ini") + ": the game's Stats API is switched off there";
        EXPECT_EQ(occurrences(recorder.err(), said), c.off ? 1u : 0u) << recorder.err();
        EXPECT_EQ(occurrences(recorder.err(), "scorvane-recorder --enable-stats-api"),
                  c.off ? 1u : 0u);
    }
}

} // namespace
} // namespace scorvane::test
