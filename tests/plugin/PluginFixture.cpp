/*
 * Drives the plugin for the tests: loads it with a chosen save path, plays a match end through the
 * simulated host and finds the files that result. load() has to come before endMatch(), as the
 * plugin's hook is what answers the event.
 */
#include "PluginFixture.h"

#include "BuiltFiles.h"
#include "Files.h"

#include <cctype>
#include <filesystem>

namespace scorvane::test {

void PluginFixture::load(std::optional<std::string> path) {
    // Restored before the module loads, because loading already reads the path to make the folder.
    host.restoreSetting("scorvane_save_path", path.value_or(savePath()));
    plugin = std::make_unique<sim::LoadedPlugin>(pluginPath(), host);
}

std::vector<std::string> PluginFixture::endMatch(std::optional<sim::Match> match,
                                                 const std::string& argument) {
    // Remembers the console's length, so that only lines from this event are returned.
    const auto before = host.console().size();
    host.setOnlineGame(std::move(match));
    host.fireEvent(kMatchEnded, argument);
    // Takes the game away again, so no match carries over into the next event.
    host.setOnlineGame(std::nullopt);
    const auto& console = host.console();
    return {console.begin() + static_cast<std::ptrdiff_t>(before), console.end()};
}

void PluginFixture::clearSaveFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::filesystem::remove_all(entry.path());
    }
}

std::vector<std::string> PluginFixture::csvFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : listTree(dir.path())) {
        if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".csv") == 0) {
            files.push_back(entry);
        }
    }
    return files;
}

sim::Match alphaMatch() {
    sim::Match match;
    match.playlist = sim::Playlist{"Alpha", 1};
    match.teamScores = {3, 1};
    match.winningTeam = 0;
    match.localPlayer = 0;
    match.players = {
        {76561198000000001ULL, "Nova7", 0, 452, 2, 1, 3, 5, 1, 1, 912.4567f},
        {76561198000000002ULL, "Quill", 1, 210, 1, 0, 2, 4, 0, 0, 987.25f},
    };
    return match;
}

std::string stampOf(const std::string& fileName) {
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
    // name.
    const auto name = fileName.substr(fileName.find_last_of('/') + 1);
    if (name.size() < 15 || name[8] != 'T') {
        return "";
    }
    for (std::size_t i = 0; i < 15; ++i) {
        // Checks shape only, not ranges: "99999999T999999" passes. The cast is needed because
        // isdigit is undefined for negative char values.
        if (i != 8 && !std::isdigit(static_cast<unsigned char>(name[i]))) {
            return "";
        }
    }
    return name.substr(0, 15);
}

std::string dateOf(const std::string& stamp) {
    // Needs a stamp that is not empty, as substr throws past the end. "12345678T123456" gives
    // "1234-56-78".
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2);
}

} // namespace scorvane::test
