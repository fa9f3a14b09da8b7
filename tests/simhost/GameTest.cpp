// The online game as a module reads it through its handles.

#include "host/Host.h"
#include "simhost/SimHost.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using scorvane::sim::Host;
using scorvane::sim::HostError;
using scorvane::sim::Match;
using scorvane::sim::Player;
using scorvane::sim::Playlist;

// Exercises a hosted match end to end: each test fills a Match with players from this builder,
// gives it to the host with setOnlineGame, then reads it back through the wrapper handles that a
// module would hold. The handles form a chain from game to server to lists, teams and players,
// while ratings come from a separate handle that exists even without a match. The score is derived
// from the id, so id 8 yields 108 and a mixed-up player shows in the numbers.
Player player(std::uint64_t id, const std::string& name, std::uint8_t team, float mmr = 0.0f) {
    Player p;
    p.id = id;
    p.name = name;
    p.team = team;
    p.score = 100 + static_cast<std::int32_t>(id);
    p.goals = 1;
    p.assists = 2;
    p.saves = 3;
    p.shots = 4;
    p.damage = 5;
    p.mvp = 1;
    p.mmr = mmr;
    return p;
}

// GoogleTest builds a fresh fixture for each test, so a match set in one test does not reach the
// next.
class SimHostGame : public ::testing::Test {
protected:
    Host host;
    // Initialized from host, so it must stay declared after it.
    std::shared_ptr<GameWrapper> game = host.gameWrapper();
};

// Ratings stay reachable with no match: a player's rating falls back to 0, while asking for the
// current playlist throws because there is none to name.
TEST_F(SimHostGame, WithoutAnOnlineGameOnlyRatingsAnswer) {
    EXPECT_TRUE(game->GetOnlineGame().IsNull());
    const MMRWrapper ratings = game->GetMMRWrapper();
    ASSERT_FALSE(ratings.IsNull());
    EXPECT_EQ(ratings.GetPlayerMMR(SteamID{1}, 11), 0.0f);
    EXPECT_THROW((void)ratings.GetCurrentPlaylist(), HostError);

    host.setOnlineGame(Match{});
    EXPECT_FALSE(game->GetOnlineGame().IsNull());
    // Passing nullopt ends the game, and the server handle becomes null again.
    host.setOnlineGame(std::nullopt);
    EXPECT_TRUE(game->GetOnlineGame().IsNull());
}

TEST_F(SimHostGame, AnswersTheMatchItHolds) {
    Match match;
    match.playlist = Playlist{"Ranked Doubles", 1};
    match.mmrPlaylist = 11;
    match.teamScores = {2, 3};
    match.winningTeam = 1;
    // An index into players, not an id or a team: 1 selects Bo, the second entry.
    match.localPlayer = 1;
    // Id 7 appears twice with different ratings, so the lookup further down shows which entry
    // wins: 1210.5 from the first, not 1.0 from the last.
    match.players = {player(7, "Ada", 0, 1210.5f), player(8, "Bo", 1, 990.0f),
                     player(7, "Ada again", 1, 1.0f)};
    host.setOnlineGame(match);

    const ServerWrapper server = game->GetOnlineGame();
    const auto teams = server.GetTeams();
    ASSERT_EQ(teams.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(teams.Get(i).GetTeamNum(), i);
        EXPECT_EQ(teams.Get(i).GetScore(), 2 + i);
    }
    EXPECT_EQ(server.GetWinningTeam().GetTeamNum(), 1);
    EXPECT_EQ(server.GetWinningTeam().GetScore(), 3);
    EXPECT_EQ(server.GetPlaylist().GetTitle().ToString(), "Ranked Doubles");
    EXPECT_EQ(server.GetPlaylist().GetbRanked(), 1u);

    const auto pris = server.GetPRIs();
    ASSERT_EQ(pris.Count(), 3);
    const PriWrapper bo = pris.Get(1);
    EXPECT_EQ(bo.GetUniqueId().ID, 8u);
    EXPECT_EQ(bo.GetPlayerName().ToString(), "Bo");
    EXPECT_EQ(bo.GetTeamNum(), 1);
    EXPECT_EQ(bo.GetMatchScore(), 108);
    EXPECT_EQ(bo.GetMatchGoals(), 1);
    EXPECT_EQ(bo.GetMatchAssists(), 2);
    EXPECT_EQ(bo.GetMatchSaves(), 3);
    EXPECT_EQ(bo.GetMatchShots(), 4);
    EXPECT_EQ(bo.GetMatchBreakoutDamage(), 5);
    EXPECT_EQ(bo.GetbMatchMVP(), 1u);

    const PlayerControllerWrapper local = server.GetLocalPrimaryPlayer();
    ASSERT_FALSE(local.IsNull());
    EXPECT_EQ(local.GetPRI().GetPlayerName().ToString(), "Bo");

    const MMRWrapper ratings = game->GetMMRWrapper();
    EXPECT_EQ(ratings.GetCurrentPlaylist(), 11);
    EXPECT_EQ(ratings.GetPlayerMMR(SteamID{7}, 11), 1210.5f); // the first with that id
    EXPECT_EQ(ratings.GetPlayerMMR(SteamID{8}, 11), 990.0f);
    EXPECT_EQ(ratings.GetPlayerMMR(SteamID{9}, 11), 0.0f);
    // Bo has a rating of 990, but it belongs to mmrPlaylist 11. Asking for a neighbouring playlist
    // or 0 gives the fixed kOtherPlaylistRating instead.
    for (const int otherPlaylist : {0, 10, 12}) {
        EXPECT_EQ(ratings.GetPlayerMMR(SteamID{8}, otherPlaylist),
                  scorvane::sim::kOtherPlaylistRating)
            << otherPlaylist;
    }
}

// An absent playlist or winner gives a null handle. An absent local player differs: the controller
// handle is still valid and its GetPRI is the null one, so a caller has to test both levels.
TEST_F(SimHostGame, MissingPartsComeAsNullHandles) {
    Match match;
    match.playlist = std::nullopt;
    match.localPlayer = std::nullopt;
    match.players = {player(1, "a", 0)};
    host.setOnlineGame(match);
    const ServerWrapper server = game->GetOnlineGame();
    EXPECT_TRUE(server.GetPlaylist().IsNull());
    EXPECT_TRUE(server.GetWinningTeam().IsNull());
    EXPECT_FALSE(server.GetLocalPrimaryPlayer().IsNull());
    EXPECT_TRUE(server.GetLocalPrimaryPlayer().GetPRI().IsNull());
}

TEST_F(SimHostGame, WinningTeamScoreComesFromTheTeamScoresWhenThereIsOne) {
    const struct {
        std::uint8_t winner;
        std::vector<std::int32_t> scores;
        // The winner's number is reported in each case, but its score needs an entry in scores:
        // winner 1 of {4, 1} scores 1, while winner 2, past the end, and winner 0 of an empty list
        // score 0.
        int expectedScore;
    } cases[] = {{0, {4, 1}, 4}, {1, {4, 1}, 1}, {2, {4, 1}, 0}, {0, {}, 0}};
    for (const auto& c : cases) {
        Match match;
        match.winningTeam = c.winner;
        match.teamScores = c.scores;
        host.setOnlineGame(match);
        const TeamWrapper winner = game->GetOnlineGame().GetWinningTeam();
        EXPECT_EQ(winner.GetTeamNum(), c.winner);
        EXPECT_EQ(winner.GetScore(), c.expectedScore);
    }
}

// A player handle keeps the values it had when Get returned it, even when the list behind it is
// reallocated or shortened. The list handle, in contrast, follows the current players.
TEST_F(SimHostGame, PlayerHandlesSurviveThePlayerListChangingUnderThem) {
    Match match;
    match.players = {player(1, "a", 0), player(2, "b", 0), player(3, "c", 1)};
    int counts = 0;
    // Runs on each Count call, so the calls below drive the scenario in order: the first leaves 3
    // players, the second adds ids 10 to 199 for 193, the third drops two for 191. An extra Count
    // call would shift these steps.
    match.onPlayerCount = [&counts](std::vector<Player>& players) {
        switch (++counts) {
        case 2: // grows far past its capacity, so the storage moves
            for (std::uint64_t id = 10; id < 200; ++id) {
                players.push_back(player(id, "new", 1));
            }
            break;
        case 3:
            players.erase(players.begin(), players.begin() + 2);
            players[0].goals = 9;
            break;
        default:
            break;
        }
    };
    host.setOnlineGame(match);

    const auto pris = game->GetOnlineGame().GetPRIs();
    ASSERT_EQ(pris.Count(), 3);
    const PriWrapper first = pris.Get(0);
    const PriWrapper last = pris.Get(2);
    EXPECT_EQ(counts, 1); // Get does not recount

    EXPECT_EQ(pris.Count(), 193);
    EXPECT_EQ(first.GetPlayerName().ToString(), "a");
    EXPECT_EQ(pris.Get(192).GetUniqueId().ID, 199u);

    EXPECT_EQ(pris.Count(), 191);
    EXPECT_EQ(first.GetPlayerName().ToString(), "a");
    // Player c now has 9 goals in the list, but this handle was taken earlier and still answers 1.
    EXPECT_EQ(last.GetMatchGoals(), 1);
    EXPECT_EQ(pris.Get(0).GetPlayerName().ToString(), "c");
    EXPECT_EQ(pris.Get(0).GetMatchGoals(), 9);
    // With 191 players the last valid index is 190.
    EXPECT_THROW(pris.Get(191), HostError);
}

} // namespace
