/*
 * Declares and checks the recorder's command-line options and carries a recording from its start
 * to the stop request. The options become RecorderSettings, which go either to switchStatsApiOn or
 * to runRecorder. runRecorder reads the stream on the calling thread, while match files are
 * written on a WritingThread; all that both need sits in one Recording on the heap. The order
 * matters: the save folder is opened before that thread starts, and at the end the Recording is
 * destroyed only if the last write came back.
 */
#include "RecorderRun.h"

#include "MatchWriting.h"
#include "Recorder.h"
#include "StatsApiSettings.h"

#include "platform/StopRequests.h"
#include "platform/Utf8.h"
#include "system/Unicode.h"

#include <chrono>
#include <memory>

namespace scorvane::recorder {

namespace {

// Takes the save folder before any match: while another recorder holds it, this one waits
// and looks again. False when a stop came first. A folder that cannot be used is said, and
// recording goes on: its files are tried again until it can.
bool waitForSaveFolder(SaveFolder& folder, std::ostream& err, const RecorderHooks& hooks) {
    std::string problem;
    auto state = folder.open(problem);
    if (state == SaveFolder::State::busy) {
        err << "another scorvane-recorder is recording into " << folder.path()
            << ": this one records nothing until that one stops (looking again every "
            << kLockRetryTime.count() << " s)" << std::endl;
        while (state == SaveFolder::State::busy) {
            // The sleep may end early because of a stop, so the stop is looked for before the
            // folder is tried again; otherwise a recorder about to end could still take it.
            platform::sleepUnlessStopped(kLockRetryTime);
            if (platform::stopRequested()) {
                return false;
            }
            state = folder.open(problem);
        }
        // The wait may also end with a folder that cannot be used, which the check further down
        // reports.
        if (state == SaveFolder::State::ready) {
            err << "the other scorvane-recorder has stopped: recording into " << folder.path()
                << " now" << std::endl;
        }
    }
    if (state == SaveFolder::State::unusable) {
        err << folder.path() << " cannot be used: " << problem
            << "; a match that ends is kept and tried again every " << kRetryTime.count() << " s"
            << std::endl;
        if (hooks.saveFolderProblem) {
            hooks.saveFolderProblem(folder.path() + " cannot be used: " + problem);
        }
    }
    return true;
}

} // namespace

// CLI11 fills the variables it is given while parsing, so options has to live until the command
// line has been parsed.
void declareRecorderOptions(platform::CommandLine& commandLine, RecorderOptions& options,
                            const std::string& playerOption) {
    auto& app = commandLine.app();
    // The default shown in the help is read from options.connect at this moment, so a program
    // wanting another one sets it before this call.
    app.add_option("--connect", options.connect, "where the game's Stats API listens")
        ->capture_default_str()
        ->type_name("HOST:PORT");
    app.add_option("--save-path", options.savePath,
                   "folder for the match files; by default " + defaultSaveFolder())
        ->type_name("FOLDER");
    // CLI11 would take any number for a flag's value, "--structure=2" too.
    app.add_flag("--structure", options.structure,
                 "sort files into a folder per day and per game mode")
        ->check(CLI::IsMember({"true", "false", "1", "0"}, CLI::ignore_case)
                    .description("")
                    .name("true or false"));
    app.add_option(playerOption, options.player,
                   "the player at this machine (a PrimaryId such as\n"
                   "Steam|7656...|0, or its middle part); by default the\n"
                   "player the game's camera follows")
        ->type_name("ID");
    app.add_flag("--enable-stats-api", options.enableStatsApi,
                 "switch the game's Stats API on in its setting files,\n"
                 "at the port of --connect, and stop; the game must be\n"
                 "restarted");
    app.add_option("--game-folder", options.gameFolder,
                   "the folder the game is installed in, whose setting\n"
                   "file --enable-stats-api edits and the recorder looks at")
        ->type_name("FOLDER");
    app.add_option("--documents-folder", options.documentsFolder,
                   "the user's Documents folder, below which the game\n"
                   "keeps its per-user setting file; by default Windows'")
        ->type_name("FOLDER");
}

std::optional<RecorderSettings> checkRecorderOptions(const RecorderOptions& options,
                                                     std::string& error,
                                                     const std::string& program) {
    std::string addressError;
    // Checked for --enable-stats-api as well, since the port of this address is what goes into the
    // setting files.
    const auto game = parseAddress(options.connect, addressError);
    if (!game) {
        error = "--connect: " + addressError;
        return std::nullopt;
    }
    // The default further down replaces only a path that was not given, so an empty one would get
    // through to asSaveFolder.
    if (options.savePath && options.savePath->empty()) {
        error = "--save-path needs a folder, not empty text";
        return std::nullopt;
    }
    if (options.enableStatsApi && options.savePath) {
        error = "--save-path does not go with --enable-stats-api";
        return std::nullopt;
    }
    RecorderSettings settings;
    settings.program = program;
    settings.game = *game;
    settings.structure = options.structure;
    settings.player = options.player;
    settings.enableStatsApi = options.enableStatsApi;
    if (options.gameFolder) {
        settings.gameFolder = system::pathFromUtf8(*options.gameFolder);
    }
    if (options.documentsFolder) {
        settings.documentsFolder = system::pathFromUtf8(*options.documentsFolder);
    }
    // With --enable-stats-api the save path stays empty, as no match is recorded then.
    if (!options.enableStatsApi) {
        settings.savePath = asSaveFolder(options.savePath.value_or(defaultSaveFolder()));
    }
    return settings;
}

// Folders not named in the settings are replaced by the default ones in gameFolders, and
// system::replaceFile is the step that puts each edited file in place.
int switchStatsApiOn(const RecorderSettings& settings, std::ostream& out, std::ostream& err) {
    return enableStatsApi(gameFolders(settings.gameFolder, settings.documentsFolder),
                          settings.game.port, out, err, system::replaceFile, settings.program);
}

RecordingEnd runRecorder(const RecorderSettings& settings, platform::LinePrinter& printer,
                         const RecorderHooks& hooks) {
    // Everything the writing thread uses, in one place: when a write still hangs at the end it
    // is left as it is, for the program to end without waiting.
    struct Recording {
        Recording(const RecorderSettings& settings, platform::LinePrinter& printer,
                  const RecorderHooks& hooks)
            : err(printer, platform::Channel::err), writerOut(printer, platform::Channel::out),
              writerErr(printer, platform::Channel::err),
              streamSwitch(gameFolders(settings.gameFolder, settings.documentsFolder), err,
                           settings.program, hooks.streamSwitchedOff),
              saveFolder(settings.savePath, settings.structure, writerOut, writerErr,
                         hooks.written) {}

        // Members are destroyed from the last to the first: the recorder goes before the thread it
        // hands matches to, and the thread is joined before the folder and the streams it writes
        // with are gone. Keep this order when adding a member.
        platform::PrintedLines err;
        // The writing thread gets streams of its own, so that no stream object is used by two
        // threads at once; all of them print through the same printer.
        platform::PrintedLines writerOut;
        platform::PrintedLines writerErr;
        StreamSwitchCheck streamSwitch;
        SaveFolder saveFolder;
        std::optional<WritingThread> files;
        std::optional<Recorder> recorder;
    };
    // On the heap, so that it can be left behind at the end and the pointers taken into it below
    // stay good.
    auto recording = std::make_unique<Recording>(settings, printer, hooks);
    auto& err = recording->err;
    err << "recording the matches of the game at " << settings.game.text() << " into "
        << settings.savePath
        << (platform::consoleOfItsOwn() ? "; close this window to stop" : "; Ctrl+C stops")
        << std::endl;
    // Only a warning: recording goes on, since the folder serves just to look at the setting file.
    if (settings.gameFolder) {
        if (const auto problem = gameFolderProblem(*settings.gameFolder)) {
            err << *problem << std::endl;
        }
    }
    // Looked at before the wait for the save folder, which can last as long as another recorder
    // runs.
    recording->streamSwitch.check();

    // The folder is opened here, before the writing thread starts; from then on only that
    // thread uses it.
    if (!waitForSaveFolder(recording->saveFolder, err, hooks)) {
        // A stop during the wait gives status 0: nothing was being recorded, so nothing was lost.
        // No thread has been started, and the Recording is destroyed as usual.
        return {};
    }
    // The hook is copied: a write left hanging at the end outlives the caller's hooks.
    const MatchWriter writer = [folder = &recording->saveFolder,
                                problem = hooks.saveFolderProblem](const EndedMatch& match) {
        auto failure = folder->write(match);
        if (problem) {
            // Called after every try, with an empty value on success, which is how a problem told
            // earlier is taken back.
            problem(failure);
        }
        return failure;
    };
    // The look runs on the writing thread between its writes, so the folder is never used by two
    // threads at the same time.
    auto& files = recording->files.emplace(
        writer, recording->writerErr, [folder = &recording->saveFolder] { folder->takeAgain(); },
        kLockLookEvery);
    auto& recorder = recording->recorder.emplace(settings.game.text(), settings.player, files, err);
    recorder.followCameraTarget(hooks.cameraTarget);
    // Returns only once a stop was asked for. While the game is silent the setting files are
    // looked at again, on this thread.
    streamUntilStopped(
        settings.game, recorder, err,
        {.onSilence = [switchCheck = &recording->streamSwitch] { switchCheck->check(); },
         .onGame = hooks.gameConnected});
    // Waits at most kStopWriteTime, 3 s. A match that was tried and failed gives true here but
    // still counts in unwritten(), so the status is 1 without a hanging write; false gives status
    // 1 and writeHangs.
    const bool written = recorder.stop();
    // A match left unwritten, or a write still hanging, is a failure to record.
    const RecordingEnd end{.status = written && recorder.unwritten() == 0 ? 0 : 1,
                           .writeHangs = !written};
    // release() gives up the pointer without destroying anything, so the thread is not joined and
    // what it uses stays in memory until the process ends. The caller must then end the program
    // without waiting for it.
    if (end.writeHangs) {
        // Waiting for the writing thread here would hang with it.
        static_cast<void>(recording.release());
    }
    return end;
}

} // namespace scorvane::recorder
