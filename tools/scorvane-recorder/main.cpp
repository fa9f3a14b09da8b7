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
    // CLI11 would take any number for a flag's value, "--structure=2" too.
    app.add_flag("--structure", arguments.structure,
                 "sort files into a folder per day and per game mode")
        ->check(CLI::IsMember({"true", "false", "1", "0"}, CLI::ignore_case)
                    .description("")
                    .name("true or false"));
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
                   "the folder the game is installed in, whose setting\n"
                   "file --enable-stats-api edits and the recorder looks at")
        ->type_name("FOLDER");
    if (int status = 0; !commandLine.parse(args, status)) {
        return status;
    }

    std::string addressError;
    const auto game = parseAddress(arguments.connect, addressError);
    if (!game) {
        return commandLine.usageError("--connect: " + addressError);
    }
    if (arguments.savePath && arguments.savePath->empty()) {
        return commandLine.usageError("--save-path needs a folder, not empty text");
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
    // The stream is read on this thread; lines are shown and files written on threads of their
    // own, so that neither a stalled console nor a stalled disk makes the game wait.
    platform::LinePrinter printer(std::cout, std::cerr);
    platform::PrintedLines err(printer, platform::Channel::err);
    platform::PrintedLines writerOut(printer, platform::Channel::out);
    platform::PrintedLines writerErr(printer, platform::Channel::err);
    err << "recording the matches of the game at " << game->text() << " into " << savePath
        << (platform::consoleOfItsOwn() ? "; close this window to stop" : "; Ctrl+C stops")
        << std::endl;
    if (gameFolder) {
        if (const auto problem = gameFolderProblem(*gameFolder)) {
            err << *problem << std::endl;
        }
    }
    StreamSwitchCheck streamSwitch(gameFolders(gameFolder), err);
    streamSwitch.check();

    // The folder is opened here, before the writing thread starts; from then on only that
    // thread uses it.
    SaveFolder saveFolder(savePath, arguments.structure, writerOut, writerErr);
    if (!waitForSaveFolder(saveFolder, err)) {
        const bool shown = printer.finish(std::chrono::seconds(1));
        platform::stopDone();
        if (!shown) {
            // A line still hangs: returning would take the console's streams away from the
            // thread writing it.
            quickEditOff.restore();
            std::_Exit(0);
        }
        return 0;
    }
    const MatchWriter writer = [&](const EndedMatch& match) { return saveFolder.write(match); };
    WritingThread files(writer, writerErr);
    Recorder recorder(game->text(), arguments.player, files, err);
    streamUntilStopped(*game, recorder, err,
                       {.onSilence = [&streamSwitch] { streamSwitch.check(); }});
    const bool written = recorder.stop();
    // A match left unwritten, or a write still hanging, is a failure to record.
    const int status = written && recorder.unwritten() == 0 ? 0 : 1;
    const bool shown = printer.finish(std::chrono::seconds(1));
    platform::stopDone();
    if (!written || !shown) {
        // A write or a line still hangs: end without waiting for it.
        quickEditOff.restore();
        std::_Exit(status);
    }
    return status;
}
