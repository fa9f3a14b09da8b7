#pragma once

#include "Connection.h"
#include "MatchAssembly.h"
#include "MessageSplitter.h"
#include "StreamEvents.h"
#include "StreamNotes.h"

#include "platform/CommandLine.h"
#include "platform/Console.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

// The recorder as a program runs it, for every program that records: its options, their
// checks, --enable-stats-api, and the recording itself until a stop request.
namespace scorvane::recorder {

// The recorder's options as the command line gives them.
struct RecorderOptions {
    std::string connect = "127.0.0.1:49123";
    std::optional<std::string> savePath;
    bool structure = false;
    std::string player;
    bool enableStatsApi = false;
    std::optional<std::string> gameFolder;
    std::optional<std::string> documentsFolder;
};

// Declares the recorder's options on the command line. playerOption is the name of the
// option naming the player at this machine ("--player").
void declareRecorderOptions(platform::CommandLine& commandLine, RecorderOptions& options,
                            const std::string& playerOption = "--player");

// The options checked, as the recorder uses them.
struct RecorderSettings {
    std::string program = "scorvane-recorder"; // the program's name, as its lines give it
    Address game;
    std::string savePath; // ending in a separator
    bool structure = false;
    std::string player;
    bool enableStatsApi = false;
    std::optional<std::filesystem::path> gameFolder;
    std::optional<std::filesystem::path> documentsFolder; // else the system's
};

// Nothing, with the usage error in error, when the options do not go together. program names
// the program in the lines it prints.
std::optional<RecorderSettings> checkRecorderOptions(const RecorderOptions& options,
                                                     std::string& error,
                                                     const std::string& program);

// --enable-stats-api with the settings' game folder and port; its exit status.
int switchStatsApiOn(const RecorderSettings& settings, std::ostream& out, std::ostream& err);

struct RecorderHooks {
    // After each match file is written, with its path in UTF-8 and its match. On the writing
    // thread.
    std::function<void(const std::string& path, const EndedMatch& match)> written;
    // The player the game's camera follows (the player at this machine while playing), each
    // time it changes. On the thread reading the stream: keep it short.
    std::function<void(const PlayerReference& player)> cameraTarget;
    // True once the game's stream answers, false while waiting for it or once it is lost. On
    // the thread reading the stream: keep it short.
    std::function<void(bool connected)> gameConnected;
    // The save folder cannot be used: why, in words; nothing once a match file is written there
    // again. On the writing thread, or on this one before recording begins.
    std::function<void(const std::optional<std::string>& problem)> saveFolderProblem;
    // Whether a setting file of the game switches its stream off (as a game update may), each
    // time they are looked at: at the start and while the game does not answer. On the thread
    // reading the stream.
    std::function<void(bool off)> streamSwitchedOff;
};

struct RecordingEnd {
    // The exit status: 1 when a match could not be written, else 0.
    int status = 0;
    // A write still hangs: the program ends without waiting for it (std::_Exit).
    bool writeHangs = false;
};

// Records until a stop request (platform::stopRequested): says where the files go, checks the
// game's setting files, takes the save folder (waiting while another recorder holds it),
// reads the stream on this thread and writes the files on a thread of its own. Lines go
// through printer; stop requests must be caught already.
RecordingEnd runRecorder(const RecorderSettings& settings, platform::LinePrinter& printer,
                         const RecorderHooks& hooks = {});

} // namespace scorvane::recorder
