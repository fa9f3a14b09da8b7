#pragma once

#include "system/FileWriting.h"
#include "system/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Switching the game's Stats API on: its setting files, found and edited in place.
namespace scorvane::recorder {

// Setting files larger than this are not the game's: none is near it.
inline constexpr std::size_t kLargestSettingFile = 1024 * 1024;

// A setting file's text with the stream switched on.
struct SettingsEdit {
    std::string bytes;                // the whole new file
    std::vector<std::string> changes; // what changed, a phrase each; none when it was on already
    bool wasOff = false;              // PacketSendRate was 0 (or less), or missing
};

// The file's bytes with PacketSendRate made 30 when it is 0 (or less) or missing, and Port made
// port, in the [TAGame.MatchStatsExporter_TA] section (added at the end when there is none). Every
// other byte stays: the encoding (UTF-16 LE with a byte-order mark, or 8-bit with or without a
// UTF-8 one) and each line's end; added lines end as the file's lines do. Nothing, with the
// place and reason in error, when the bytes are not such a file.
std::optional<SettingsEdit> switchStreamOn(std::string_view bytes, std::uint16_t port,
                                           std::string& error);

// Where the game's setting files are looked for.
struct GameFolders {
    std::vector<std::filesystem::path> install;     // where the game may be installed
    bool installNamed = false;                      // by --game-folder, not the default ones
    std::optional<std::filesystem::path> documents; // the user's Documents
};
// The install folder given, else the default ones, and the Documents folder given, else the
// user's.
GameFolders gameFolders(const std::optional<std::filesystem::path>& installFolder,
                        const std::optional<std::filesystem::path>& documents = std::nullopt);

// The setting files the game reads the stream's switch from: the install folder's
// (TAGame\Config\DefaultStatsAPI.ini, or DefaultStatsAPI.ini in the folder itself) and the
// user's (Documents\My Games\Rocket League\TAGame\Config\TAStatsAPI.ini, said to win). Whatever
// is at such a name counts, a folder or a dangling link too: reading it tells.
std::optional<std::filesystem::path> settingFileIn(const std::filesystem::path& installFolder);
std::filesystem::path userSettingFile(const std::filesystem::path& documentsFolder);
std::vector<std::filesystem::path> settingFiles(const GameFolders& folders);

// What is at file when it is not a file to read (a folder, a link to nothing), in words.
std::optional<std::string> notASettingFile(const std::filesystem::path& file);
// --game-folder naming a file (the setting file itself, say), in words.
std::optional<std::string> gameFolderProblem(const std::filesystem::path& installFolder);

// Where the game is installed by default: the Epic and Steam folders on Windows, none elsewhere.
std::vector<std::filesystem::path> defaultInstallFolders();
// The user's Documents folder on Windows; nothing elsewhere.
std::optional<std::filesystem::path> documentsFolder();

// The names file.bak, file.bak2, ... up to this one are tried for a backup.
inline constexpr int kMostBackups = 99;

// Puts one file in place of another in one step.
using FileReplace = std::function<system::Result<void>(const std::filesystem::path& from,
                                                       const std::filesystem::path& to)>;

// The user's setting file when it is to be made: the Documents folder is there and nothing is at
// the file's name yet.
std::optional<std::filesystem::path> userFileToMake(const GameFolders& folders);

// --enable-stats-api: edits every setting file found, each only after all could be read and
// parsed, and makes the user's file (userFileToMake) with the stream on; it never asks for an
// administrator's rights. The old file is kept beside it as .bak, the new one replaces it in
// one step. An install folder named (installNamed) must hold the game's file; the default ones
// need not when the user's file is there or can be made. The user's file comes first: once it has
// the stream on, an install folder's file that cannot be written is left as it is and said on out.
// What was done, naming each file, goes to out, every problem to err, each line of err starting
// "<program>: ". The program's exit status: 0 when the stream is on in every file that counts.
int enableStatsApi(const GameFolders& folders, std::uint16_t port, std::ostream& out,
                   std::ostream& err, const FileReplace& replace = system::replaceFile,
                   std::string_view program = "scorvane-recorder");

// Looks whether the game's setting files switch the stream off, as a game update may do, and
// says so once for each such file, advising "<program> --enable-stats-api"; files not found or
// not read pass in silence. After each look, found is told whether a file has it off. Safe to
// call from any thread.
class StreamSwitchCheck {
public:
    StreamSwitchCheck(GameFolders folders, std::ostream& err, std::string program,
                      std::function<void(bool off)> found = {});
    void check();

private:
    std::mutex mutex_;
    GameFolders folders_;
    std::ostream& err_;
    std::string program_;
    std::function<void(bool off)> found_;
    std::set<std::filesystem::path> saidOff_; // until a check finds it on again
};

} // namespace scorvane::recorder
