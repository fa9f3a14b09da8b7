// scorvane-recorder: writes the plug-in's match files from the game's Stats API stream.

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

struct Arguments {
    std::string connect = "127.0.0.1:49123";
    std::optional<std::string> savePath;
    bool structure = false;
    std::string player;
    bool enableStatsApi = false;
    std::optional<std::string> gameFolder;
};

} // namespace

int main(int argc, char** argv) {
    const platform::Utf8Console console;
    const std::vector<std::string> args = platform::programArguments(argc, argv);

    Arguments arguments;
    platform::CommandLine commandLine(
        "scorvane-recorder",
        "Writes a match file (.csv) for every match the game's Stats API shows, the same\n"
        "files the Scorvane plug-in writes. Runs until Ctrl+C.");
    auto& app = commandLine.app();
    app.add_option("--connect", arguments.connect, "where the game's Stats API listens")
        ->capture_default_str()
        ->type_name("HOST:PORT");
    app.add_option("--save-path", arguments.savePath,
                   "folder for the match files; by default " + defaultSaveFolder())
        ->type_name("FOLDER");
    app.add_flag("--structure", arguments.structure,
                 "sort files into a folder per day and per game mode");
    app.add_option("--player", arguments.player,
                   "the player at this machine (a PrimaryId such as\n"
                   "Steam|7656...|0, or its middle part); by default the\n"
                   "player the game's camera follows")
        ->type_name("ID");
    app.add_flag("--enable-stats-api", arguments.enableStatsApi,
                 "switch the game's Stats API on in its setting files,\n"
                 "at the port of --connect, and stop; the game must be\n"
                 "restarted");
    app.add_option("--game-folder", arguments.gameFolder,
                   "with --enable-stats-api: the folder the game is installed in")
        ->type_name("FOLDER");
    if (int status = 0; !commandLine.parse(args, status)) {
        return status;
    }

    std::string addressError;
    const auto game = parseAddress(arguments.connect, addressError);
    if (!game) {
        return commandLine.usageError("--connect: " + addressError);
    }
    if (arguments.gameFolder && !arguments.enableStatsApi) {
        return commandLine.usageError("--game-folder goes with --enable-stats-api");
    }
    if (arguments.enableStatsApi) {
        const auto gameFolder = arguments.gameFolder
                                    ? std::optional(platform::pathFromUtf8(*arguments.gameFolder))
                                    : std::nullopt;
        return enableStatsApi(gameFolder, game->port, std::cout, std::cerr);
    }
    const std::string savePath = asSaveFolder(arguments.savePath.value_or(defaultSaveFolder()));

    platform::catchStopRequests();
    platform::ignoreClosedOutput();
    platform::QuickEditOff quickEditOff;
    // The stream is read on this thread; lines are shown and files written on threads of their
    // own, so that neither a stalled console nor a stalled disk makes the game wait.
    platform::LinePrinter printer(std::cout, std::cerr);
    platform::PrintedLines err(printer, platform::Channel::err);
    platform::PrintedLines writerOut(printer, platform::Channel::out);
    platform::PrintedLines writerErr(printer, platform::Channel::err);
    err << "recording the matches of the game at " << game->text() << " into " << savePath
        << (platform::consoleOfItsOwn() ? "; close this window to stop" : "; Ctrl+C stops")
        << std::endl;
    const MatchWriter writer = [&](const EndedMatch& match) {
        return writeEndedMatch(match, savePath, arguments.structure, writerOut);
    };
    WritingThread files(writer, writerErr);
    Recorder recorder(game->text(), arguments.player, files, err);
    streamUntilStopped(*game, recorder, err, {.onSilence = [] {}});
    const bool written = recorder.stop();
    const bool shown = printer.finish(std::chrono::seconds(1));
    platform::stopDone();
    if (!written || !shown) {
        // A write or a line still hangs: end without waiting for it.
        quickEditOff.restore();
        std::_Exit(0);
    }
    return 0;
}
