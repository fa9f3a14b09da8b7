#include "ScorvanePlugin.h"

#include "CsvFormat.h"
#include "HostAnswers.h"
#include "Settings.h"

#include <fstream>
#include <string>

namespace {

// The local player's team; a host without local player info counts as team 0.
int localPlayerTeam(const ServerWrapper& game) {
    const PriWrapper localPlayer = [&game] {
        const PlayerControllerWrapper controller = game.GetLocalPrimaryPlayer();
        return controller.IsNull() ? PriWrapper(0) : controller.GetPRI();
    }();
    return localPlayer.IsNull() ? 0 : localPlayer.GetTeamNum();
}

// The playlist's title, with "_Ranked" for a ranked playlist; empty when there is none.
std::string gameModeName(const ServerWrapper& game) {
    const GameSettingPlaylistWrapper playlist = game.GetPlaylist();
    if (playlist.IsNull()) {
        return "";
    }
    std::string title = playlist.GetTitle().ToString();
    if (playlist.GetbRanked() != 0) {
        title += "_Ranked";
    }
    return title;
}

} // namespace

bool ScorvanePlugin::recordMatch() {
    const ServerWrapper game = gameWrapperRef->GetOnlineGame();
    if (game.IsNull()) {
        cvarManagerRef->log("ServerWrapper is null. CSV cannot be recorded");
        return false;
    }

    const int ownTeam = localPlayerTeam(game);
    const ArrayWrapper<TeamWrapper> teams = game.GetTeams();
    const int ownScore = scorvane::teamScoreOf(teams, ownTeam);
    // Team 0 plays team 1; any other team is measured against team 0.
    const int opponentScore = scorvane::teamScoreOf(teams, ownTeam != 0 ? 0 : 1);

    // One reading of the clock, so the stamp and the date folder always name the same day.
    const std::time_t now = std::time(nullptr);
    const std::string timestamp = formatLocalTime("%Y%m%dT%H%M%S", now);
    const char* result = ownScore > opponentScore ? "WIN" : "LOSS";
    const std::string gameMode = gameModeName(game);
    const std::string gameModeInPath = scorvane::fileNameSafe(gameMode);

    const std::string savePath = cvarManagerRef->getCvar(scorvane::kSavePathCvar).getStringValue();
    const bool inFolders = cvarManagerRef->getCvar(scorvane::kSaveStructureCvar).getBoolValue();
    const std::string dateFolder = inFolders ? formatLocalTime("%Y-%m-%d", now) + "/" : "";
    const std::string modeFolder = inFolders ? dateFolder + gameModeInPath + "/" : "";
    const auto createDateAndModeFolders = [&] {
        if (inFolders) {
            createDirectory(savePath + dateFolder);
            createDirectory(savePath + modeFolder);
        }
    };
    createDateAndModeFolders();
    const std::string outputPath = savePath + modeFolder + timestamp + '_' + gameModeInPath + '_' +
                                   result + '_' + std::to_string(ownScore) + '-' +
                                   std::to_string(opponentScore) + ".csv";

    std::ofstream file(outputPath);
    if (!file.is_open()) {
        // The save path may be new since the plug-in loaded, and deeper than one level: make
        // its missing folders, then the dated ones inside, and open once more. Trying the file
        // first keeps a save folder that exists free of any extra call.
        createFolderLevels(savePath);
        createDateAndModeFolders();
        file.open(outputPath);
    }
    file << scorvane::kCsvHeader << '\n';
    const scorvane::PlayerTable players = collectPlayers(teams, game.GetPRIs());
    // Every row in one text and one write.
    std::string rows;
    rows.reserve(players.size() * (timestamp.size() + gameMode.size() + 96));
    players.forEachRow([&](const scorvane::PlayerRecord& record) {
        // The winner is asked for every row; a game without one has no winning row.
        const TeamWrapper winner = game.GetWinningTeam();
        const bool win = !winner.IsNull() && record.team == winner.GetTeamNum();
        scorvane::appendRow(rows, timestamp, gameMode, record, win);
    });
    file << rows;
    file.close();
    if (file.fail()) {
        cvarManagerRef->log("CSV file could not be written: " + outputPath);
        return false;
    }
    return true;
}
