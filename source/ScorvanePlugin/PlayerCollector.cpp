#include "ScorvanePlugin.h"

#include "HostAnswers.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <utility>

scorvane::PlayerTable ScorvanePlugin::collectPlayers(ArrayWrapper<TeamWrapper> teams,
                                                     ArrayWrapper<PriWrapper> players) {
    const MMRWrapper ratings = gameWrapperRef->GetMMRWrapper();
    // Asked once each rather than for every player: the host's answers do not change while a
    // match ends, and every question costs the game's thread.
    std::optional<int> playlist;
    std::array<std::int32_t, 256> teamScores; // by team number, where known
    std::bitset<256> knownTeams;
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
        const auto team = static_cast<std::size_t>(record.team);
        if (!knownTeams[team]) {
            teamScores[team] = scorvane::teamScoreOf(teams, record.team);
            knownTeams[team] = true;
        }
        record.teamScore = teamScores[team];
        if (!playlist) {
            playlist = ratings.GetCurrentPlaylist();
        }
        record.mmr = ratings.GetPlayerMMR(id, *playlist);

        table.add(id.ID, std::move(record));
    }
    return table;
}
