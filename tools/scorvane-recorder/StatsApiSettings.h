#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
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
};

// The file's bytes with PacketSendRate made 30 when it is 0 or missing, and Port made port,
// in the [TAGame.MatchStatsExporter_TA] section (added at the end when there is none). Every
// other byte stays: the encoding (UTF-16 LE with a byte-order mark, or 8-bit with or without a
// UTF-8 one) and each line's end; added lines end as the file's lines do. Nothing, with the
// place and reason in error, when the bytes are not such a file.
std::optional<SettingsEdit> switchStreamOn(std::string_view bytes, std::uint16_t port,
                                           std::string& error);

// The setting files the game reads the stream's switch from, in the folders given: the game's
// install folder (TAGame\Config\DefaultStatsAPI.ini) and the user's game folder
// (Documents\My Games\Rocket League, TAGame\Config\TAStatsAPI.ini, which is said to win).
// A folder holding DefaultStatsAPI.ini itself counts as an install folder too.
std::vector<std::filesystem::path> settingFilesIn(const std::filesystem::path& installFolder);
std::filesystem::path userSettingFile(const std::filesystem::path& documentsFolder);

// Where the game is installed by default: the Epic and Steam folders on Windows, none elsewhere.
std::vector<std::filesystem::path> defaultInstallFolders();
// The user's Documents folder on Windows; nothing elsewhere.
std::optional<std::filesystem::path> documentsFolder();

// --enable-stats-api: edits every setting file found (installFolder, else the default ones;
// and the user's when it is there), each only after all could be read and parsed. The old file
// is kept beside it as .bak, the new one replaces it in one step. What was done goes to out,
// every problem to err. The program's exit status: 0 when the stream is on in every file
// found.
int enableStatsApi(const std::optional<std::filesystem::path>& installFolder, std::uint16_t port,
                   std::ostream& out, std::ostream& err);

} // namespace scorvane::recorder
