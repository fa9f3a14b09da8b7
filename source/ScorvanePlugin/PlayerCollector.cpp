#include "ScorvanePlugin.h"

#include "HostAnswers.h"

#include <cstdint>
#include <utility>

scorvane::PlayerTable ScorvanePlugin::collectPlayers(ArrayWrapper<TeamWrapper> teams,
                                                     ArrayWrapper<PriWrapper> players) {
    const MMRWrapper ratings = gameWrapperRef->GetMMRWrapper();
    scorvane::PlayerTable table;
    // The count is asked again every turn: the host's list may change while it is walked.
    for (int i = 0; i < players.Count(); ++i) {
        const PriWrapper player = players.Get(i);
        const SteamID id = player.GetUniqueId();

        scorvane::PlayerRecord record;
        record.team = player.GetTeamNum();
        record.name = player.GetPlayerName().ToString();
        record.score = player.GetMatchScore();
        record.goals = player.GetMatchGoals();
        record.assists = player.GetMatchAssists();
        record.saves = player.GetMatchSaves();
        record.shots = player.GetMatchShots();
        record.damage = player.GetMatchBreakoutDamage();
        record.mvp = static_cast<std::int32_t>(player.GetbMatchMVP());
        record.teamScore = scorvane::teamScoreOf(teams, record.team);
        // Asked afresh for every player, as the host may move on while the list is walked.
        const int playlist = ratings.GetCurrentPlaylist();
        record.mmr = ratings.GetPlayerMMR(id, playlist);

        table.add(id.ID, std::move(record));
    }
    return table;
}
