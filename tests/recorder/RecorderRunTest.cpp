// The recorder's options as another program declares them, their checks, and the hook that
// follows each file written.
#include "scorvane-recorder/RecorderRun.h"
#include "FakeGame.h"
#include "TempDir.h"
#include "scorvane-recorder/MatchWriting.h"
#include "scorvane-recorder/Recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace scorvane::recorder {
namespace {

using namespace std::chrono_literals;

// The options declared with the player's option named as another program names it, parsed and
// checked; nothing, with the usage error, when they are refused.
std::optional<RecorderSettings> settingsFrom(const std::vector<std::string>& args,
                                             std::string& error) {
    // The declaration ties the parser to this object: parse fills it in place, and the check at
    // the end reads nothing but it.
    RecorderOptions options;
    platform::CommandLine commandLine("scorvane", "Records.");
    declareRecorderOptions(commandLine, options, "--player-id");
    // An undeclared option ends here with its status as text, as "parse: 2" for --player when
    // --player-id was declared. The prefix keeps a parse error apart from one found by
    // checkRecorderOptions, since both come back through the same string.
    if (int status = 0; !commandLine.parse(args, status)) {
        error = "parse: " + std::to_string(status);
        return std::nullopt;
    }
    return checkRecorderOptions(options, error, "scorvane-recorder");
}

// Every setting is read back after both steps. The address shows how an IPv6 host is split:
// "[::1]:5000" gives the host "::1" without its brackets and the port 5000.
TEST(RecorderOptions, TakeThePlayerUnderTheNameGivenAndCheckTheRest) {
    const test::TempDir folder;
    std::string error;
    const auto settings =
        settingsFrom({"--player-id", "Epic|9dfa|0", "--connect", "[::1]:5000", "--save-path",
                      folder.path().string(), "--structure", "--game-folder", "RL"},
                     error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->player, "Epic|9dfa|0");
    EXPECT_EQ(settings->game.host, "::1");
    EXPECT_EQ(settings->game.port, 5000);
    // The setting holds the folder as asSaveFolder gives it, so the typed path goes through the
    // same function before the two are compared.
    EXPECT_EQ(settings->savePath, asSaveFolder(folder.path().string()));
    EXPECT_TRUE(settings->structure);
    EXPECT_FALSE(settings->enableStatsApi);
    EXPECT_EQ(settings->gameFolder, std::filesystem::path("RL"));

    // No arguments at all must pass the check too. The game folder then stays an empty optional,
    // which is not the same as an empty path.
    const auto byDefault = settingsFrom({}, error);
    ASSERT_TRUE(byDefault) << error;
    EXPECT_EQ(byDefault->game.text(), "127.0.0.1:49123");
    EXPECT_EQ(byDefault->savePath, defaultSaveFolder());
    EXPECT_EQ(byDefault->gameFolder, std::nullopt);
}

TEST(RecorderOptions, RefuseWhatDoesNotGoTogether) {
    // Each row breaks one rule, and the whole message is compared. "localhost" has no port at all,
    // while "localhost:0" has one outside 1 to 65535, so the two get different texts.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--connect", "localhost"}, "--connect: 'localhost' is not HOST:PORT"},
        {{"--connect", "localhost:0"},
         "--connect: 'localhost:0' is not HOST:PORT with a port from 1 to 65535"},
        {{"--save-path", ""}, "--save-path needs a folder, not empty text"},
        {{"--enable-stats-api", "--save-path", "x"},
         "--save-path does not go with --enable-stats-api"},
        // Only the name given is declared.
        {{"--player", "Nova7"}, "parse: 2"},
    };
    for (const auto& [args, expected] : cases) {
        SCOPED_TRACE(args.front());
        std::string error;
        EXPECT_FALSE(settingsFrom(args, error));
        EXPECT_EQ(error, expected);
    }
}

TEST(SaveFolder, TellsTheHookEachFileWrittenAndNoOther) {
    const test::TempDir folder;
    std::ostringstream out;
    std::ostringstream err;
    std::vector<std::string> written;
    std::vector<std::string> ownNames;
    // The hook keeps references to the two vectors above, so they must outlive this object. Files
    // written are told on out, and refusals on err.
    SaveFolder saveFolder(asSaveFolder(folder.path().string()), false, out, err,
                          [&](const std::string& path, const EndedMatch& match) {
                              written.push_back(path);
                              ownNames.push_back(match.ownName);
                          });
    std::string problem;
    // The folder is opened before the first match is written; a state other than ready ends the
    // test here with the problem.
    ASSERT_EQ(saveFolder.open(problem), SaveFolder::State::ready) << problem;
    // The player at this machine, named by id, is told by the name the match gives it.
    Recorder recorder(
        "game", "76561198000000001",
        [&](const EndedMatch& match) { return saveFolder.write(match); }, err);
    // The recorder was given only 76561198000000001, the middle part of this id, and must still
    // match it and pass Nova7 to the hook as the own name.
    const test::StreamPlayer nova{"Nova7", "Steam|76561198000000001|0", 0, 100, 1, 0, 0, 2, 1};
    const std::string match =
        test::streamBytes({test::updateState("AB12", {nova}, 1, 0), test::matchEnded("AB12", 0)});
    const Moment start{SteadyTime(0s), 1'800'000'000};
    recorder.receive(match, start);
    // Only the steady time moves on, by ten seconds; the wall time stays at the start. The files
    // are counted after this step.
    recorder.advance({SteadyTime(10s), start.wall});
    ASSERT_EQ(written.size(), 1u) << err.str();
    EXPECT_EQ(ownNames, std::vector<std::string>{"Nova7"});
    EXPECT_TRUE(std::filesystem::is_regular_file(written[0]));
    EXPECT_EQ(std::filesystem::path(written[0]).parent_path(), folder.path());
    EXPECT_NE(out.str().find(std::filesystem::path(written[0]).filename().string()),
              std::string::npos);

    // The same match again is not written, and not told.
    Recorder again(
        "game", "", [&](const EndedMatch& ended) { return saveFolder.write(ended); }, err);
    // This recorder is a new object with an empty player. What it shares with the first is
    // saveFolder and err, and the hook's list must stay at one file.
    again.receive(match, start);
    again.advance({SteadyTime(10s), start.wall});
    EXPECT_EQ(written.size(), 1u);
    EXPECT_NE(err.str().find("not written again"), std::string::npos) << err.str();
}

} // namespace
} // namespace scorvane::recorder
