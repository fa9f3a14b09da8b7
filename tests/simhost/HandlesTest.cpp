// Handle bookkeeping and strictness: every misuse a module could make fails loudly.

#include "host/Host.h"
#include "simhost/SimHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using scorvane::sim::Host;
using scorvane::sim::HostError;
using scorvane::sim::Match;
using scorvane::sim::Player;

// Checks that misused handles raise HostError with an exact message, and that the count of live
// handles balances. This helper turns a call into its error text, so tables of calls can be
// compared with expected strings; a call that succeeds gives a placeholder that matches no
// expected message, and other exception types pass through to the test. The misuses covered are
// null handles, indexes out of range, and addresses that name no object of the right kind. The
// last two tests follow the handle count through copies, assignments and a full walk over a match.
std::string hostErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const HostError& error) {
        return error.what();
    }
    return "(no HostError)";
}

Player player(std::uint64_t id, const std::string& name) {
    Player p;
    p.id = id;
    p.name = name;
    return p;
}

// Here message holds just the operation's name. The loops append the rest of the error text, which
// is the same for a whole table.
struct Case {
    std::string message;
    std::function<void()> call;
};

// Each wrapper is built from address 0 and no Host exists in this test, so the null check must
// come before any lookup of a host object. A new wrapper operation needs its own row, since
// nothing here finds operations by itself.
TEST(SimHostStrictness, EveryOperationOnANullHandleNamesItself) {
    const std::vector<Case> cases = {
        {"CVarManagerWrapper::log", [] { CVarManagerWrapper(0).log("x"); }},
        {"CVarManagerWrapper::registerCvar", [] { CVarManagerWrapper(0).registerCvar("a", "1"); }},
        {"CVarManagerWrapper::getCvar", [] { CVarManagerWrapper(0).getCvar("a"); }},
        {"CVarWrapper::getStringValue", [] { (void)CVarWrapper(0).getStringValue(); }},
        {"CVarWrapper::getBoolValue", [] { (void)CVarWrapper(0).getBoolValue(); }},
        {"GameWrapper::HookEvent", [] { GameWrapper(0).HookEvent("e", [](std::string) {}); }},
        {"GameWrapper::UnhookEvent", [] { GameWrapper(0).UnhookEvent("e"); }},
        {"GameWrapper::GetOnlineGame", [] { GameWrapper(0).GetOnlineGame(); }},
        {"GameWrapper::GetMMRWrapper", [] { GameWrapper(0).GetMMRWrapper(); }},
        {"ServerWrapper::GetPRIs", [] { ServerWrapper(0).GetPRIs(); }},
        {"ServerWrapper::GetLocalPrimaryPlayer", [] { ServerWrapper(0).GetLocalPrimaryPlayer(); }},
        {"ServerWrapper::GetPlaylist", [] { ServerWrapper(0).GetPlaylist(); }},
        {"ServerWrapper::GetTeams", [] { ServerWrapper(0).GetTeams(); }},
        {"ServerWrapper::GetWinningTeam", [] { ServerWrapper(0).GetWinningTeam(); }},
        {"ArrayWrapper<PriWrapper>::Count", [] { (void)ArrayWrapper<PriWrapper>(0).Count(); }},
        {"ArrayWrapper<PriWrapper>::Get", [] { ArrayWrapper<PriWrapper>(0).Get(0); }},
        {"ArrayWrapper<TeamWrapper>::Count", [] { (void)ArrayWrapper<TeamWrapper>(0).Count(); }},
        {"ArrayWrapper<TeamWrapper>::Get", [] { ArrayWrapper<TeamWrapper>(0).Get(0); }},
        {"TeamWrapper::GetScore", [] { (void)TeamWrapper(0).GetScore(); }},
        {"TeamWrapper::GetTeamNum", [] { (void)TeamWrapper(0).GetTeamNum(); }},
        {"PriWrapper::GetTeamNum", [] { (void)PriWrapper(0).GetTeamNum(); }},
        {"PriWrapper::GetUniqueId", [] { (void)PriWrapper(0).GetUniqueId(); }},
        {"PriWrapper::GetPlayerName", [] { PriWrapper(0).GetPlayerName(); }},
        {"PriWrapper::GetMatchScore", [] { (void)PriWrapper(0).GetMatchScore(); }},
        {"PriWrapper::GetMatchGoals", [] { (void)PriWrapper(0).GetMatchGoals(); }},
        {"PriWrapper::GetMatchAssists", [] { (void)PriWrapper(0).GetMatchAssists(); }},
        {"PriWrapper::GetMatchSaves", [] { (void)PriWrapper(0).GetMatchSaves(); }},
        {"PriWrapper::GetMatchShots", [] { (void)PriWrapper(0).GetMatchShots(); }},
        {"PriWrapper::GetMatchBreakoutDamage",
         [] { (void)PriWrapper(0).GetMatchBreakoutDamage(); }},
        {"PriWrapper::GetbMatchMVP", [] { (void)PriWrapper(0).GetbMatchMVP(); }},
        {"PlayerControllerWrapper::GetPRI", [] { PlayerControllerWrapper(0).GetPRI(); }},
        {"GameSettingPlaylistWrapper::GetTitle", [] { GameSettingPlaylistWrapper(0).GetTitle(); }},
        {"GameSettingPlaylistWrapper::GetbRanked",
         [] { (void)GameSettingPlaylistWrapper(0).GetbRanked(); }},
        {"UnrealStringWrapper::ToString", [] { (void)UnrealStringWrapper(0).ToString(); }},
        {"MMRWrapper::GetCurrentPlaylist", [] { (void)MMRWrapper(0).GetCurrentPlaylist(); }},
        {"MMRWrapper::GetPlayerMMR", [] { (void)MMRWrapper(0).GetPlayerMMR(SteamID{1}, 11); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostErrorOf(c.call), c.message + " called on a null handle");
    }
    // IsNull looks at the address alone: 1 counts as not null although no object was created for
    // it. A handle that is not null can therefore still fail when used.
    EXPECT_TRUE(PriWrapper(0).IsNull());
    EXPECT_FALSE(PriWrapper(1).IsNull());
}

// Messages give the index and the valid range, with a separate wording for empty lists, where no
// range exists. Negative indexes are refused like those past the end. With three players, index 3
// and local player 5 both report 0..2, and with none, local player 0 reports the empty list.
TEST(SimHostStrictness, IndexesOutsideAListNameTheIndexAndTheRange) {
    Host host;
    const auto game = host.gameWrapper();

    Match full;
    full.teamScores = {3, 1};
    full.players = {player(1, "a"), player(2, "b"), player(3, "c")};
    // Past the three players on purpose. Setting it is accepted, and the error appears when GetPRI
    // resolves the index.
    full.localPlayer = 5;
    Match empty;
    empty.teamScores = {};
    empty.localPlayer = 0;

    struct IndexCase {
        // A reference, so full and empty must outlive the table.
        const Match& match;
        std::string message;
        std::function<void(const ServerWrapper&)> call;
    };
    const std::vector<IndexCase> cases = {
        {full, "ArrayWrapper<TeamWrapper>::Get(2): index outside 0..1",
         [](const ServerWrapper& s) { s.GetTeams().Get(2); }},
        {full, "ArrayWrapper<TeamWrapper>::Get(-1): index outside 0..1",
         [](const ServerWrapper& s) { s.GetTeams().Get(-1); }},
        {full, "ArrayWrapper<PriWrapper>::Get(3): index outside 0..2",
         [](const ServerWrapper& s) { s.GetPRIs().Get(3); }},
        {full, "ArrayWrapper<PriWrapper>::Get(-1): index outside 0..2",
         [](const ServerWrapper& s) { s.GetPRIs().Get(-1); }},
        {full, "PlayerControllerWrapper::GetPRI: local player index 5 outside 0..2",
         [](const ServerWrapper& s) { s.GetLocalPrimaryPlayer().GetPRI(); }},
        {empty, "ArrayWrapper<PriWrapper>::Get(0): index outside the empty list",
         [](const ServerWrapper& s) { s.GetPRIs().Get(0); }},
        {empty, "ArrayWrapper<TeamWrapper>::Get(0): index outside the empty list",
         [](const ServerWrapper& s) { s.GetTeams().Get(0); }},
        {empty, "PlayerControllerWrapper::GetPRI: local player index 0 outside the empty list",
         [](const ServerWrapper& s) { s.GetLocalPrimaryPlayer().GetPRI(); }},
    };
    for (const auto& c : cases) {
        // Each case installs its own match and then takes a new server handle, because a handle
        // from the previous case would point into a replaced game and fail with a different
        // message.
        host.setOnlineGame(c.match);
        const ServerWrapper server = game->GetOnlineGame();
        EXPECT_EQ(hostErrorOf([&] { c.call(server); }), c.message);
    }
}

// A handle is valid only for a live object of its own kind. Three ways to break that are tried: an
// address that was not handed out, the address of another kind of object, and a handle kept after
// its game was replaced.
TEST(SimHostStrictness, HandlesToGoneOrForeignObjectsFail) {
    Host host;
    const auto game = host.gameWrapper();
    Match match;
    match.players = {player(1, "a")};
    host.setOnlineGame(match);

    const ServerWrapper oldServer = game->GetOnlineGame();
    const TeamWrapper oldTeam = oldServer.GetTeams().Get(0);
    const PriWrapper pri = oldServer.GetPRIs().Get(0);
    // The old game is still installed while these run, so the second and third rows fail because
    // the address belongs to a different kind of object, not because the object is gone.
    const std::vector<Case> cases = {
        {"PriWrapper::GetMatchGoals", [] { (void)PriWrapper(12345).GetMatchGoals(); }},
        {"TeamWrapper::GetScore", [&] { (void)TeamWrapper(pri.memory_address).GetScore(); }},
        {"ServerWrapper::GetTeams",
         [&] { (void)ServerWrapper(oldTeam.memory_address).GetTeams(); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostErrorOf(c.call),
                  c.message + " called on a handle to no live host object of its kind");
    }

    // A new game retires every handle into the old one.
    host.setOnlineGame(match);
    EXPECT_EQ(hostErrorOf([&] { (void)oldTeam.GetScore(); }),
              "TeamWrapper::GetScore called on a handle to no live host object of its kind");
    EXPECT_EQ(hostErrorOf([&] { oldServer.GetPRIs(); }),
              "ServerWrapper::GetPRIs called on a handle to no live host object of its kind");
    // Handles fetched after the change work, so the failures above come from the old handles and
    // not from the new game.
    EXPECT_EQ(game->GetOnlineGame().GetPRIs().Get(0).GetPlayerName().ToString(), "a");
}

TEST(SimHostHandles, ConstructionAndCopiesCountUntilReleasedButAssignmentDoesNot) {
    // The count is shared by the whole process, so the test compares with a starting value instead
    // of assuming zero.
    const long base = Host::liveHandles();
    {
        PriWrapper a(0);
        EXPECT_EQ(Host::liveHandles(), base + 1);
        // A copy counts as a handle of its own. With a, b and c alive the total is base + 3, and a
        // null address counts like any other.
        PriWrapper b(a);
        const TeamWrapper c(7);
        EXPECT_EQ(Host::liveHandles(), base + 3);
        b = a;
        // Assignment changes which object a points to but not how many handles exist. The
        // temporary adds one and removes it by the end of the statement, leaving base + 3.
        a = PriWrapper(3); // the temporary comes and goes
        EXPECT_EQ(Host::liveHandles(), base + 3);
        // The braces first copy a and b into a temporary array, which the vector copies again. The
        // array is gone after this line, so just the vector's two elements remain on top of the
        // three: base + 5.
        const std::vector<PriWrapper> copies{a, b};
        EXPECT_EQ(Host::liveHandles(), base + 5);
    }
    EXPECT_EQ(Host::liveHandles(), base);
}

// Follows the path a module would take when a match ends, including chained calls whose
// intermediate handles are temporaries, and expects the count to return to its start.
TEST(SimHostHandles, WalkingAMatchEndReleasesEveryHandleItObtained) {
    Host host;
    Match match;
    match.teamScores = {2, 3};
    match.winningTeam = 1;
    match.localPlayer = 0;
    match.players = {player(1, "a"), player(2, "b")};
    host.setOnlineGame(match);
    const auto game = host.gameWrapper();
    const auto cvars = host.cvarManager();

    // Taken after game and cvars are created, since both outlive the block below and must not be
    // mistaken for leaked handles.
    const long base = Host::liveHandles();
    // Holds plain strings, not handles, so it can be read after the block without affecting the
    // count.
    std::vector<std::string> seen;
    {
        const ServerWrapper server = game->GetOnlineGame();
        const auto teams = server.GetTeams();
        for (int i = 0; i < teams.Count(); ++i) {
            seen.push_back(std::to_string(teams.Get(i).GetScore()));
        }
        seen.push_back(std::to_string(server.GetWinningTeam().GetTeamNum()));
        const auto pris = server.GetPRIs();
        for (int i = 0; i < pris.Count(); ++i) {
            const PriWrapper pri = pris.Get(i);
            seen.push_back(pri.GetPlayerName().ToString());
        }
        seen.push_back(server.GetLocalPrimaryPlayer().GetPRI().GetPlayerName().ToString());
        seen.push_back(server.GetPlaylist().GetTitle().ToString());
        seen.push_back(std::to_string(game->GetMMRWrapper().GetCurrentPlaylist()));
        seen.push_back(cvars->registerCvar("s", "v").getStringValue());
        // The server, teams and pris handles are still in scope here. Without this check, a count
        // that never moved would also pass the final comparison.
        EXPECT_GT(Host::liveHandles(), base);
    }
    EXPECT_EQ(Host::liveHandles(), base);
    // In order: the two team scores, the winner's number, both player names, the local player's
    // name, the playlist title, the current playlist and the setting. The title is empty and the
    // playlist 0 because the match leaves those fields at their defaults.
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "3", "1", "a", "b", "a", "", "0", "v"}));
}

} // namespace
