#include "ScorvanePlugin.h"

#include "HostAnswers.h"
#include "Settings.h"
#include "matchfile/MatchFileWriter.h"
#include "matchfile/MatchRules.h"

#include <ctime>
#include <string>
#include <vector>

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
    const int opponentScore = scorvane::teamScoreOf(teams, scorvane::otherTeam(ownTeam));

    // One reading of the clock, so the stamp and the date folder always name the same day.
    const std::time_t now = std::time(nullptr);
    const std::string gameMode = gameModeName(game);
    const std::string savePath = cvarManagerRef->getCvar(scorvane::kSavePathCvar).getStringValue();
    const bool inFolders = cvarManagerRef->getCvar(scorvane::kSaveStructureCvar).getBoolValue();

    const scorvane::PlayerTable players = collectPlayers(teams, game.GetPRIs());
    std::vector<scorvane::PlayerRecord> rows;
    rows.reserve(players.size());
    players.forEachRow([&](const scorvane::PlayerRecord& record) {
        // The winner is asked for every row; a game without one has no winning row.
        const TeamWrapper winner = game.GetWinningTeam();
        scorvane::PlayerRecord& row = rows.emplace_back(record);
        row.win = !winner.IsNull() && row.team == winner.GetTeamNum();
    });

    const scorvane::MatchFileResult file =
        scorvane::writeMatchFile({.savePath = savePath,
                                  .inFolders = inFolders,
                                  .endedAt = now,
                                  .gameMode = gameMode,
                                  .rows = rows,
                                  .ownScore = ownScore,
                                  .opponentScore = opponentScore},
                                 folderLog());
    if (!file.written) {
        cvarManagerRef->log("CSV file could not be written: " + file.path);
        return false;
    }
    return true;
}
