// scorvane: records the game's matches, follows tonight's session and serves the season and
// the stream overlay to this machine's browser and OBS. One double-click for players.

#include "Companion.h"

#include "CommandLine.h"
#include "Connection.h"
#include "MatchWriting.h"
#include "Recorder.h"
#include "StatsApiSettings.h"

#include "Console.h"
#include "StopRequests.h"
#include "Utf8.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace scorvane::recorder;
namespace platform = scorvane::platform;
namespace program = scorvane::program;
namespace serving = scorvane::serving;

struct Arguments {
    std::string connect = "127.0.0.1:49123";
    std::optional<std::string> savePath;
    bool structure = false;
    std::optional<std::string> player;
    std::string playerId;
    bool enableStatsApi = false;
    std::optional<std::string> gameFolder;
    std::string listen = "127.0.0.1:49180";
    bool noBrowser = false;
};

// Takes the save folder before any match: while another recorder holds it, this one waits
// and looks again. False when a stop came first. A folder that cannot be used is said, and
// recording goes on: its files are tried again until it can.
bool waitForSaveFolder(SaveFolder& folder, std::ostream& err) {
    std::string problem;
    auto state = folder.open(problem);
    if (state == SaveFolder::State::busy) {
        err << "another scorvane-recorder is recording into " << folder.path()
            << ": this one records nothing until that one stops (looking again every "
            << kLockRetryTime.count() << " s)" << std::endl;
        while (state == SaveFolder::State::busy) {
            platform::sleepUnlessStopped(kLockRetryTime);
            if (platform::stopRequested()) {
                return false;
            }
            state = folder.open(problem);
        }
        if (state == SaveFolder::State::ready) {
            err << "the other scorvane-recorder has stopped: recording into " << folder.path()
                << " now" << std::endl;
        }
    }
    if (state == SaveFolder::State::unusable) {
        err << folder.path() << " cannot be used: " << problem
            << "; a match that ends is kept and tried again every " << kRetryTime.count() << " s"
            << std::endl;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const platform::Utf8Console console;
    const std::vector<std::string> args = platform::programArguments(argc, argv);

    Arguments arguments;
    platform::CommandLine commandLine(
        "scorvane",
        "Records a match file (.csv) for every match the game's Stats API shows, follows\n"
        "tonight's session in the save folder and serves the season and the stream overlay\n"
        "to this machine's browser and OBS. Runs until Ctrl+C or the window is closed.");
    auto& app = commandLine.app();
    app.add_option("--save-path", arguments.savePath,
                   "folder for the match files; by default " + defaultSaveFolder())
        ->type_name("FOLDER");
    app.add_flag("--structure", arguments.structure,
                 "sort files into a folder per day and per game mode")
        ->check(CLI::IsMember({"true", "false", "1", "0"}, CLI::ignore_case)
                    .description("")
                    .name("true or false"));
    app.add_option("--player", arguments.player,
                   "the player as the files name them, for the season and\n"
                   "the session; by default the name in the most files, or\n"
                   "the player at this machine in the first match recorded")
        ->type_name("NAME");
    app.add_option("--player-id", arguments.playerId,
                   "the player at this machine as the game's stream names\n"
                   "you (a PrimaryId such as Steam|7656...|0, or its middle\n"
                   "part); by default the player the game's camera follows")
        ->type_name("ID");
    app.add_option("--connect", arguments.connect, "where the game's Stats API listens")
        ->capture_default_str()
        ->type_name("HOST:PORT");
    app.add_option("--game-folder", arguments.gameFolder,
                   "the folder the game is installed in, whose setting\n"
                   "file --enable-stats-api edits and the recorder looks at")
        ->type_name("FOLDER");
    app.add_option("--listen", arguments.listen, "where the pages are served")
        ->capture_default_str()
        ->type_name("ADDR:PORT");
    app.add_flag("--no-browser", arguments.noBrowser, "do not open the season page at start");
    app.add_flag("--enable-stats-api", arguments.enableStatsApi,
                 "switch the game's Stats API on in its setting files,\n"
                 "at the port of --connect, and stop; the game must be\n"
                 "restarted");
    if (int status = 0; !commandLine.parse(args, status)) {
        return status;
    }

    std::string addressError;
    const auto game = parseAddress(arguments.connect, addressError);
    if (!game) {
        return commandLine.usageError("--connect: " + addressError);
    }
    const auto listen = serving::parseEndpoint(arguments.listen, addressError);
    if (!listen) {
        return commandLine.usageError("--listen " + addressError);
    }
    if (arguments.savePath && arguments.savePath->empty()) {
        return commandLine.usageError("--save-path needs a folder, not empty text");
    }
    if (arguments.player && arguments.player->empty()) {
        return commandLine.usageError("--player needs a name, not empty text");
    }
    const auto gameFolder = arguments.gameFolder
                                ? std::optional(platform::pathFromUtf8(*arguments.gameFolder))
                                : std::nullopt;
    if (arguments.enableStatsApi) {
        if (arguments.savePath) {
            return commandLine.usageError("--save-path does not go with --enable-stats-api");
        }
        return enableStatsApi(gameFolders(gameFolder), game->port, std::cout, std::cerr);
    }
    const std::string savePath = asSaveFolder(arguments.savePath.value_or(defaultSaveFolder()));

    platform::catchStopRequests();
    platform::ignoreClosedOutput();
    platform::QuickEditOff quickEditOff;
    // The stream is read on this thread; lines are shown, files written, the folder watched
    // and the pages served on threads of their own, so that none of them makes the game wait.
    platform::LinePrinter printer(std::cout, std::cerr);
    platform::PrintedLines err(printer, platform::Channel::err);
    platform::PrintedLines writerOut(printer, platform::Channel::out);
    platform::PrintedLines writerErr(printer, platform::Channel::err);
    err << "scorvane: recording the matches of the game at " << game->text() << " into " << savePath
        << (platform::consoleOfItsOwn() ? "; close this window to stop" : "; Ctrl+C stops")
        << std::endl;
    if (gameFolder) {
        if (const auto problem = gameFolderProblem(*gameFolder)) {
            err << *problem << std::endl;
        }
    }
    StreamSwitchCheck streamSwitch(gameFolders(gameFolder), err);
    streamSwitch.check();

    SaveFolder saveFolder(savePath, arguments.structure, writerOut, writerErr);
    if (!waitForSaveFolder(saveFolder, err)) {
        const bool shown = printer.finish(std::chrono::seconds(1));
        platform::stopDone();
        if (!shown) {
            quickEditOff.restore();
            std::_Exit(0);
        }
        return 0;
    }
    program::Companion companion(
        {platform::pathFromUtf8(savePath), arguments.player, *listen, !arguments.noBrowser},
        printer);
    const MatchWriter writer = [&](const EndedMatch& match) {
        auto failure = saveFolder.write(match);
        if (!failure) {
            companion.recorded(match);
        }
        return failure;
    };
    WritingThread files(writer, writerErr);
    Recorder recorder(game->text(), arguments.playerId, files, err);
    streamUntilStopped(*game, recorder, err,
                       {.onSilence = [&streamSwitch] { streamSwitch.check(); }});
    const bool written = recorder.stop();
    companion.stop();
    const int status = written && recorder.unwritten() == 0 ? 0 : 1;
    const bool shown = printer.finish(std::chrono::seconds(1));
    platform::stopDone();
    if (!written || !shown) {
        quickEditOff.restore();
        std::_Exit(status);
    }
    return status;
}
