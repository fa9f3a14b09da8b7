#include "BackgroundProcess.h"
#include "BuiltFiles.h"
#include "Files.h"
#include "LineEnds.h"
#include "Process.h"
#include "TempDir.h"

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using namespace std::chrono_literals;
using boost::asio::ip::tcp;

// Wine starts programs slowly on a busy machine.
constexpr auto kLimit = 60s;

// scorvane-game serving a file, started in the background; its port once it says it.
class Game {
public:
    explicit Game(const std::string& stream, const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = {gameProgram(), stream, "--port", "0"};
        argv.insert(argv.end(), options.begin(), options.end());
        process_ = std::make_unique<BackgroundProcess>(argv);
    }

    BackgroundProcess& process() { return *process_; }

    // The port it listens on, 0 when it has not said so in time.
    std::uint16_t port() {
        const std::string marker = "on 127.0.0.1:";
        if (!BackgroundProcess::waitFor(
                [&] { return process_->out().find(marker) != std::string::npos; }, kLimit)) {
            return 0;
        }
        const std::string out = process_->out();
        return static_cast<std::uint16_t>(std::stoul(out.substr(out.find(marker) + marker.size())));
    }

private:
    std::unique_ptr<BackgroundProcess> process_;
};

// Everything the game sends on one connection, until it closes.
std::string receiveAll(std::uint16_t port) {
    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.connect({boost::asio::ip::address_v4::loopback(), port});
    std::string received;
    boost::system::error_code end;
    boost::asio::read(socket, boost::asio::dynamic_buffer(received), end);
    EXPECT_EQ(end, boost::asio::error::eof) << end.message();
    return received;
}

// The bundled example, played into the recorder, gives the match's file: the player at this
// machine (the game's target) names it, the MVP is the one the game named.
TEST(GameProgram, BundledExampleRecordsItsMatch) {
    TempDir dir;
    Game game(examplesDir() + "/ranked-doubles-win.stream", {"--piece", "97"});
    const std::uint16_t port = game.port();
    ASSERT_NE(port, 0) << game.process().err();
    BackgroundProcess recorder({recorderProgram(), "--connect", "127.0.0.1:" + std::to_string(port),
                                "--save-path", (dir.path() / "stats").string() + "/"});

    EXPECT_EQ(game.process().wait(kLimit), 0) << game.process().err();
    ASSERT_TRUE(BackgroundProcess::waitFor(
        [&] { return recorder.out().find(".csv") != std::string::npos; }, kLimit))
        << recorder.err();
    recorder.interrupt();
    recorder.wait(kLimit);

    // The recorder's own files beside the match file (its lock, its record) are not matches.
    std::vector<std::string> files = listTree(dir.path() / "stats");
    std::erase_if(files, [](const std::string& name) { return !name.ends_with(".csv"); });
    ASSERT_EQ(files.size(), 1u) << recorder.out();
    const std::string name = files[0];
    EXPECT_EQ(name.substr(15), "_Doubles_Ranked_WIN_2-1.csv");
    const std::string stamp = name.substr(0, 15);
    const std::string row = stamp + ",Doubles_Ranked,";
    EXPECT_EQ(lineEndsChecked(readFile(dir.path() / "stats" / name)),
              "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,"
              "Team Score,Win,MMR\n" +
                  row + "0,kestrel.,250,1,1,1,2,0,0,2,1,nan\n" +      //
                  row + "1,\"'=Zen, jr\",160,0,0,2,1,0,0,1,0,nan\n" + //
                  row + "0,Nova7,270,1,1,1,2,0,1,2,1,nan\n" +         //
                  row + "1,Quill,170,1,0,0,2,0,0,1,0,nan\n");
    EXPECT_NE(game.process().out().find("sent 23 messages"), std::string::npos)
        << game.process().out();
}

// The messages go out as they are in the file, back to back, the white space between them
// left out, however they are cut; then the connection closes.
TEST(GameProgram, SendsTheMessagesBackToBack) {
    TempDir dir;
    const std::string first =
        R"({"Event":"UpdateState","Data":"{\"Players\":[{\"Name\":\"}{\\\"\"}]}"})";
    const std::string second = R"({"Event":"MatchEnded","Data":{"WinnerTeamNum":0}})";
    const std::string third = R"({"Event":"PodiumStart","Data":"{}"})";
    writeFile(dir.path() / "match.stream", "\n" + first + "\r\n" + second + third + " \t\n");

    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--piece", "1", "--rate", "0"}}) {
        Game game((dir.path() / "match.stream").string(), options);
        const std::uint16_t port = game.port();
        ASSERT_NE(port, 0) << game.process().err();
        EXPECT_EQ(receiveAll(port), first + second + third);
        EXPECT_EQ(game.process().wait(kLimit), 0) << game.process().err();
    }
}

// A client that goes away early ends the game with status 1 and a word on it.
TEST(GameProgram, ClientLeavingEarlyIsSaid) {
    TempDir dir;
    std::string states;
    for (int i = 0; i < 50; ++i) {
        states += R"({"Event":"UpdateState","Data":"{}"})";
    }
    writeFile(dir.path() / "long.stream", states);
    Game game((dir.path() / "long.stream").string(), {"--rate", "10"});
    const std::uint16_t port = game.port();
    ASSERT_NE(port, 0) << game.process().err();
    {
        boost::asio::io_context io;
        tcp::socket socket(io);
        socket.connect({boost::asio::ip::address_v4::loopback(), port});
    }
    EXPECT_EQ(game.process().wait(kLimit), 1);
    EXPECT_NE(game.process().err().find("the client closed the connection after"),
              std::string::npos)
        << game.process().err();
}

TEST(GameProgram, BadUsageIsOneLineThenTheHelp) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"match.stream"}, "no --port given"},
        {{"--port", "0"}, "no stream file given"},
        {{"a.stream", "b.stream", "--port", "0"}, "one stream file at a time"},
        {{"match.stream", "--port", "65536"}, "--port: Value 65536 not in range 0 to 65535"},
        {{"match.stream", "--port", "0", "--rate", "-1"},
         "--rate: Value -1 not in range 0 to 1000"},
    };
    for (const auto& [args, refusal] : cases) {
        std::vector<std::string> argv = {gameProgram()};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto run = runProcess(argv);
        EXPECT_EQ(run.exitCode, 2) << refusal;
        const std::string err = lineEndsChecked(run.err);
        EXPECT_EQ(err.substr(0, err.find('\n')), "scorvane-game: " + refusal);
        EXPECT_NE(err.find("usage: scorvane-game STREAM --port PORT"), std::string::npos);
    }
}

// A stream file is read whole before anything listens; a refusal names the file, the place
// and the reason.
TEST(GameProgram, BadStreamFilesAreRefusedBeforeListening) {
    TempDir dir;
    const std::string message = R"({"Event":"MatchEnded","Data":"{}"})";
    struct Case {
        std::string bytes;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {message + "\nx", "line 2, column 1: a message starts with '{', not 'x'"},
        {message + "\n[1]", "line 2, column 1: a message starts with '{', not '['"},
        {message + "\n" + message.substr(0, 20),
         "line 2, column 1: the file ends inside the message that starts here"},
        {R"({"Event":"A","Data":"{\"}"})" + std::string("\n{\"Event\":nul}"),
         "line 2, column 1: the message that starts here is not JSON"},
        {std::string(65, '{'),
         "line 1, column 65: nested deeper than 64 levels of arrays and objects"},
        {" \r\n\t", "holds no message"},
    };
    for (const Case& c : cases) {
        writeFile(dir.path() / "bad.stream", c.bytes);
        const std::string file = (dir.path() / "bad.stream").string();
        const auto run = runProcess({gameProgram(), file, "--port", "0"});
        EXPECT_EQ(run.exitCode, 2) << c.bytes;
        EXPECT_EQ(lineEndsChecked(run.err), "scorvane-game: " + file + ": " + c.refusal + "\n")
            << c.bytes;
        EXPECT_EQ(run.out, "");
    }
    const std::string missing = (dir.path() / "missing.stream").string();
    for (const auto& [path, refusal] :
         {std::pair{dir.path().string(), "is a folder, not a stream file"},
          std::pair{missing, "cannot be read: No such file or directory"}}) {
        const auto run = runProcess({gameProgram(), path, "--port", "0"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(lineEndsChecked(run.err), "scorvane-game: " + path + ": " + refusal + "\n");
    }
#if !defined(_WIN32)
    // Endless: read one byte past the bound, no further.
    const auto endless = runProcess({gameProgram(), "/dev/zero", "--port", "0"});
    EXPECT_EQ(endless.err,
              "scorvane-game: /dev/zero: larger than 64 MiB, the most a stream file may be\n");
#endif
}

} // namespace
} // namespace scorvane::test
