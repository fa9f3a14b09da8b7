// scorvane: records the game's matches, follows tonight's session and serves the season and
// the stream overlay to this machine's browser and OBS. One double-click for players.

#include "Companion.h"
#include "TrayMenu.h"

#include "scorvane-recorder/RecorderRun.h"

#include "platform/Browser.h"
#include "platform/CommandLine.h"
#include "platform/Console.h"
#include "platform/LogFile.h"
#include "platform/OneCopy.h"
#include "platform/StoppableRun.h"
#include "platform/Utf8.h"
#include "system/Unicode.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace platform = scorvane::platform;
namespace program = scorvane::program;
namespace recorder = scorvane::recorder;
namespace serving = scorvane::serving;

namespace {

// A second copy on the same save folder: the first one's season, in the browser unless told
// otherwise. Exit status 0: the player has what the double-click was for.
int showFirstCopy(const platform::OneCopy& first, const std::string& savePath, bool openBrowser) {
    // The first copy may be starting too: its pages follow within moments.
    const auto address = first.firstAddress(std::chrono::seconds(10));
    if (!address) {
        std::cerr << "scorvane: already running for " << savePath
                  << "; it serves no pages, see its window" << std::endl;
        return 0;
    }
    std::cerr << "scorvane: already running for " << savePath << "; its season is at " << *address
              << std::endl;
    if (openBrowser) {
        std::string why;
        if (platform::openAddressInBrowser(*address, why) != platform::BrowserStart::started) {
            std::cerr << "scorvane: no browser could be opened; open " << *address << " yourself"
                      << std::endl;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Built for Windows' GUI subsystem, so that a double-click opens no console window; at a
    // prompt its lines show there all the same.
    platform::useParentConsole();
    const platform::Utf8Console console;
    // Without a console (a shortcut, the Run dialog) a refusal or what --enable-stats-api did
    // is shown in a message box; once recording starts the lines go to the log instead.
    platform::WordsInAMessageBox words;
    const std::vector<std::string> args = platform::programArguments(argc, argv);

    recorder::RecorderOptions options;
    std::optional<std::string> player;
    std::string listen = "127.0.0.1:49180";
    bool noBrowser = false;
    platform::CommandLine commandLine(
        "scorvane",
        "Records a match file (.csv) for every match the game's Stats API shows, follows\n"
        "tonight's session in the save folder and serves the season and the stream overlay\n"
        "to this machine's browser and OBS. Runs until Ctrl+C, or on Windows until Quit\n"
        "in its tray icon's menu.");
    // The recorder's --player is --player-id here: --player names the player as the files do.
    recorder::declareRecorderOptions(commandLine, options, "--player-id");
    auto& app = commandLine.app();
    app.add_option("--player", player,
                   "the player as the files name them, for the season and\n"
                   "the session; by default the name in the most files, or\n"
                   "the player at this machine in the first match recorded")
        ->type_name("NAME");
    app.add_option("--listen", listen, "where the pages are served")
        ->capture_default_str()
        ->type_name("ADDR:PORT");
    app.add_flag("--no-browser", noBrowser, "do not open the season page at start");
    // What Start with Windows writes into the Run key: at logon nobody asked for a page.
    bool autostart = false;
    app.add_flag("--autostart", autostart, "started at logon: as --no-browser");
    if (int status = 0; !commandLine.parse(args, status)) {
        return words.shown(status);
    }
    std::string error;
    const auto settings = recorder::checkRecorderOptions(options, error, "scorvane");
    if (!settings) {
        return words.shown(commandLine.usageError(error));
    }
    const auto endpoint = serving::parseEndpoint(listen, error);
    if (!endpoint) {
        return words.shown(commandLine.usageError("--listen " + error));
    }
    noBrowser = noBrowser || autostart;
    if (player && player->empty()) {
        return words.shown(commandLine.usageError("--player needs a name, not empty text"));
    }
    if (settings->enableStatsApi) {
        return words.shown(recorder::switchStatsApiOn(*settings, std::cout, std::cerr));
    }

    words.release();

    // One copy per user and save folder: a second start shows the first one's season and ends.
    // The folder's name alone, whether it is there yet or not: the same text for both copies.
    std::error_code unresolved;
    const auto folder = scorvane::system::pathFromUtf8(settings->savePath);
    auto named = std::filesystem::absolute(folder, unresolved).lexically_normal();
    if (!named.has_filename()) {
        named = named.parent_path();
    }
    platform::OneCopy oneCopy("scorvane " + scorvane::system::utf8Path(named));
    if (!oneCopy.first()) {
        return showFirstCopy(oneCopy, settings->savePath, !noBrowser);
    }

    // The stream is read on this thread; lines are shown, files written, the folder watched
    // and the pages served on threads of their own, so that none of them makes the game wait.
    platform::StoppableRun run(std::cout, std::cerr);
    platform::LinePrinter& printer = run.printer();
    // On Windows the lines are kept in a file too, for a player who started it without a window.
    if (const auto logPath = platform::logFilePath("scorvane")) {
        std::string why;
        if (auto log = platform::LogFile::open(*logPath, why, platform::LogFile::kLargestFile)) {
            printer.keepIn(std::move(*log));
        } else {
            printer.print(platform::Channel::err, "scorvane: the log file " +
                                                      scorvane::system::utf8Path(*logPath) +
                                                      " cannot be written: " + why);
        }
    }
    // It lives in the notification area (on Windows), from a prompt too: without a prompt
    // (a double-click, the user's logon) its lines go only to the log.
    std::vector<std::string> startArguments = {"--save-path", settings->savePath};
    if (player) {
        startArguments.insert(startArguments.end(), {"--player", *player});
    }
    // The menu's item while the stream is off does what --enable-stats-api does.
    program::TrayMenu trayMenu(folder, startArguments, printer, [&settings, &printer] {
        platform::PrintedLines out(printer, platform::Channel::out);
        platform::PrintedLines err(printer, platform::Channel::err);
        return recorder::switchStatsApiOn(*settings, out, err) == 0;
    });
    program::Companion companion({folder, player, *endpoint, !noBrowser,
                                  [&oneCopy, &trayMenu](const std::string& address) {
                                      oneCopy.announce(address);
                                      trayMenu.served(address);
                                  },
                                  [&trayMenu](const std::string& problem) {
                                      trayMenu.problem(program::TrayProblem::addressTaken, problem);
                                  }},
                                 printer);
    recorder::RecorderHooks hooks;
    hooks.written = [&companion](const std::string&, const recorder::EndedMatch& match) {
        companion.written(match.ownName);
    };
    hooks.cameraTarget = [&companion](const scorvane::recorder::PlayerReference& target) {
        companion.cameraTarget(target.name);
    };
    hooks.gameConnected = [&companion, &trayMenu](bool connected) {
        companion.gameConnected(connected);
        trayMenu.gameConnected(connected);
    };
    hooks.saveFolderProblem = [&trayMenu](const std::optional<std::string>& problem) {
        if (problem) {
            trayMenu.problem(program::TrayProblem::saveFolder, *problem);
        } else {
            trayMenu.mended(program::TrayProblem::saveFolder);
        }
    };
    hooks.streamSwitchedOff = [&trayMenu](bool off) {
        if (off) {
            trayMenu.problem(program::TrayProblem::streamOff,
                             "The game's stream is off in its settings, as a game update may "
                             "leave it: choose Switch the game's stream on in this icon's menu, "
                             "then restart the game");
        } else {
            trayMenu.mended(program::TrayProblem::streamOff);
        }
    };
    const recorder::RecordingEnd end = recorder::runRecorder(*settings, printer, hooks);
    const bool watchEnded = companion.stop(std::chrono::seconds(2));
    if (!watchEnded) {
        printer.print(platform::Channel::err,
                      "scorvane: the save folder does not answer; ending without waiting for it");
    }
    return run.end(end.status, end.writeHangs || !watchEnded);
}
