// The host operations a module calls through its handles.

#include "host/Host.h"

#include "SimHostState.h"

#include <string>
#include <utility>

using scorvane::sim::detail::Controller;
using scorvane::sim::detail::CVar;
using scorvane::sim::detail::CVarManagerObject;
using scorvane::sim::detail::fail;
using scorvane::sim::detail::GameAccess;
using scorvane::sim::detail::GameObject;
using scorvane::sim::detail::liveHandleCount;
using scorvane::sim::detail::PlayerList;
using scorvane::sim::detail::PlayerObject;
using scorvane::sim::detail::PlaylistObject;
using scorvane::sim::detail::Ratings;
using scorvane::sim::detail::resolve;
using scorvane::sim::detail::TeamList;
using scorvane::sim::detail::TeamObject;
using scorvane::sim::detail::Text;

namespace {

// The valid indexes as words for a message: a count of 4 gives "0..3". Zero is handled apart
// because count - 1 would wrap round to the largest std::size_t.
std::string rangeText(std::size_t count) {
    return count == 0 ? "the empty list" : "0.." + std::to_string(count - 1);
}

// Gives the index back unsigned once it lies in 0 to count - 1; index 4 of 4 fails with "index
// outside 0..3". Callers use the result at once, so they rely on fail not returning.
std::size_t checkIndex(const char* operation, int index, std::size_t count) {
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        fail(std::string(operation) + "(" + std::to_string(index) + "): index outside " +
             rangeText(count));
    }
    return static_cast<std::size_t>(index);
}

// The player getters at the end all come through here, each passing its own name as the operation.
const PlayerObject& player(const ObjectWrapper& handle, const char* operation) {
    return resolve<PlayerObject>(handle, operation);
}

const TeamObject& team(const ObjectWrapper& handle, const char* operation) {
    return resolve<TeamObject>(handle, operation);
}

int countOf(const ArrayWrapper<PriWrapper>& list) {
    GameObject& game = resolve<PlayerList>(list, "ArrayWrapper<PriWrapper>::Count").game;
    // The callback runs on each Count, so a loop with Count in its condition runs it every round.
    // The size is read afterwards, so players added or removed by the callback are counted as they
    // then stand.
    if (game.match.onPlayerCount) {
        // A copy, in case the callback replaces itself.
        const auto onPlayerCount = game.match.onPlayerCount;
        onPlayerCount(game.match.players);
    }
    return static_cast<int>(game.match.players.size());
}

PriWrapper itemOf(const ArrayWrapper<PriWrapper>& list, int index) {
    const char* operation = "ArrayWrapper<PriWrapper>::Get";
    GameObject& game = resolve<PlayerList>(list, operation).game;
    // The index is checked against the players as they are now, not against an earlier Count,
    // since the list may have become shorter in between.
    const std::size_t at = checkIndex(operation, index, game.match.players.size());
    return PriWrapper(game.player(at).address());
}

int countOf(const ArrayWrapper<TeamWrapper>& list) {
    const GameObject& game = resolve<TeamList>(list, "ArrayWrapper<TeamWrapper>::Count").game;
    return static_cast<int>(game.teams.size());
}

TeamWrapper itemOf(const ArrayWrapper<TeamWrapper>& list, int index) {
    const char* operation = "ArrayWrapper<TeamWrapper>::Get";
    const GameObject& game = resolve<TeamList>(list, operation).game;
    const std::size_t at = checkIndex(operation, index, game.teams.size());
    return TeamWrapper(game.teams[at]->address());
}

} // namespace

// Handles

ObjectWrapper::ObjectWrapper(std::uintptr_t address) : memory_address(address) {
    // Null handles count as live too, since the destructor takes one off whatever the address.
    ++liveHandleCount();
}

ObjectWrapper::ObjectWrapper(const ObjectWrapper& other) : memory_address(other.memory_address) {
    ++liveHandleCount();
}

// The live count stays as it is: both handles exist before and after, and only the address is
// copied.
ObjectWrapper& ObjectWrapper::operator=(const ObjectWrapper& other) {
    memory_address = other.memory_address;
    return *this;
}

ObjectWrapper::~ObjectWrapper() {
    --liveHandleCount();
}

bool ObjectWrapper::IsNull() const {
    return memory_address == 0;
}

template <class T> int ArrayWrapper<T>::Count() const {
    return countOf(*this);
}

template <class T> T ArrayWrapper<T>::Get(int index) const {
    return itemOf(*this, index);
}

// The template members are defined in this file, so other sources link against these two
// instantiations. A further element type needs its own countOf and itemOf as well as a line here.
template class ArrayWrapper<PriWrapper>;
template class ArrayWrapper<TeamWrapper>;

// Console and settings

void CVarManagerWrapper::log(std::string text) {
    auto& state = resolve<CVarManagerObject>(*this, "CVarManagerWrapper::log").state;
    // Recorded before the sink runs, so the line stays in console even if the sink throws.
    state.console.push_back(text);
    if (state.sink) {
        state.sink(text);
    }
}

CVarWrapper CVarManagerWrapper::registerCvar(std::string name, std::string defaultValue,
                                             std::string description, bool searchable, bool hasMin,
                                             float min, bool hasMax, float max, bool saveToConfig) {
    auto& state = resolve<CVarManagerObject>(*this, "CVarManagerWrapper::registerCvar").state;
    // Every call is recorded, a repeated one for the same name as well. name and defaultValue are
    // copied because both are still needed below.
    state.registrations.push_back({name, defaultValue, std::move(description), searchable, hasMin,
                                   min, hasMax, max, saveToConfig});
    auto found = state.cvars.find(name);
    // Only the first registration sets a value, and a restored one goes before the default: with
    // "0" restored and "1" as default the variable starts as "0". Registering it again with "5"
    // leaves that value and gives a handle to the same CVar.
    if (found == state.cvars.end()) {
        const auto restored = state.restored.find(name);
        auto value = restored != state.restored.end() ? restored->second : std::move(defaultValue);
        found =
            state.cvars.emplace(std::move(name), std::make_unique<CVar>(std::move(value))).first;
    }
    return CVarWrapper(found->second->address());
}

CVarWrapper CVarManagerWrapper::getCvar(std::string name) {
    auto& state = resolve<CVarManagerObject>(*this, "CVarManagerWrapper::getCvar").state;
    const auto found = state.cvars.find(name);
    // An unknown name gives a handle with address 0, for which IsNull is true; nothing is
    // registered.
    return CVarWrapper(found == state.cvars.end() ? 0 : found->second->address());
}

std::string CVarWrapper::getStringValue() const {
    return resolve<CVar>(*this, "CVarWrapper::getStringValue").value;
}

bool CVarWrapper::getBoolValue() const {
    return scorvane::sim::detail::readsAsNonZero(
        resolve<CVar>(*this, "CVarWrapper::getBoolValue").value);
}

// Hooks and the game

void GameWrapper::HookEvent(std::string eventName,
                            std::function<void(std::string eventName)> callback) {
    auto& state = resolve<GameAccess>(*this, "GameWrapper::HookEvent").state;
    // An empty std::function would throw only when called, long after the hook was set; failing
    // here still names the event.
    if (!callback) {
        fail("GameWrapper::HookEvent(\"" + eventName + "\") given an empty callback");
    }
    // Callbacks for one event add up, in the order they were hooked.
    state.hooks[std::move(eventName)].push_back(std::move(callback));
}

void GameWrapper::UnhookEvent(std::string eventName) {
    // All callbacks of the event go at once, whoever hooked them.
    resolve<GameAccess>(*this, "GameWrapper::UnhookEvent").state.hooks.erase(eventName);
}

ServerWrapper GameWrapper::GetOnlineGame() {
    const auto& state = resolve<GameAccess>(*this, "GameWrapper::GetOnlineGame").state;
    // Having no game gives a null handle, not a failure. GetPlaylist and GetWinningTeam answer the
    // same way when the game has no playlist or no winner.
    return ServerWrapper(state.game ? state.game->address() : 0);
}

MMRWrapper GameWrapper::GetMMRWrapper() {
    const auto& state = resolve<GameAccess>(*this, "GameWrapper::GetMMRWrapper").state;
    // Given with or without a game; the rating calls look at state.game themselves.
    return MMRWrapper(state.ratings.address());
}

ArrayWrapper<PriWrapper> GameEventWrapper::GetPRIs() const {
    return ArrayWrapper<PriWrapper>(
        resolve<GameObject>(*this, "ServerWrapper::GetPRIs").playerList.address());
}

PlayerControllerWrapper GameEventWrapper::GetLocalPrimaryPlayer() const {
    return PlayerControllerWrapper(
        resolve<GameObject>(*this, "ServerWrapper::GetLocalPrimaryPlayer").controller.address());
}

GameSettingPlaylistWrapper GameEventWrapper::GetPlaylist() const {
    const auto& game = resolve<GameObject>(*this, "ServerWrapper::GetPlaylist");
    return GameSettingPlaylistWrapper(game.playlist ? game.playlist->address() : 0);
}

ArrayWrapper<TeamWrapper> TeamGameEventWrapper::GetTeams() const {
    return ArrayWrapper<TeamWrapper>(
        resolve<GameObject>(*this, "ServerWrapper::GetTeams").teamList.address());
}

TeamWrapper ServerWrapper::GetWinningTeam() const {
    const auto& game = resolve<GameObject>(*this, "ServerWrapper::GetWinningTeam");
    return TeamWrapper(game.winner ? game.winner->address() : 0);
}

PriWrapper PlayerControllerWrapper::GetPRI() const {
    const char* operation = "PlayerControllerWrapper::GetPRI";
    GameObject& game = resolve<Controller>(*this, operation).game;
    // Having no local player is an ordinary state and gives a null handle, while an index past the
    // players fails: index 6 among 6 players is reported as outside 0..5.
    if (!game.match.localPlayer) {
        return PriWrapper(0);
    }
    const std::size_t index = *game.match.localPlayer;
    const std::size_t count = game.match.players.size();
    if (index >= count) {
        fail(std::string(operation) + ": local player index " + std::to_string(index) +
             " outside " + rangeText(count));
    }
    return PriWrapper(game.player(index).address());
}

UnrealStringWrapper GameSettingPlaylistWrapper::GetTitle() const {
    return UnrealStringWrapper(
        resolve<PlaylistObject>(*this, "GameSettingPlaylistWrapper::GetTitle").title.address());
}

std::uint32_t GameSettingPlaylistWrapper::GetbRanked() const {
    return resolve<PlaylistObject>(*this, "GameSettingPlaylistWrapper::GetbRanked").ranked;
}

std::string UnrealStringWrapper::ToString() const {
    // Returned as a copy, which stays usable after the Text object is gone.
    return resolve<Text>(*this, "UnrealStringWrapper::ToString").text;
}

int MMRWrapper::GetCurrentPlaylist() const {
    const char* operation = "MMRWrapper::GetCurrentPlaylist";
    const auto& state = resolve<Ratings>(*this, operation).state;
    // Has to come before state.game is followed below. GetPlayerMMR differs: without a game it
    // answers 0.
    if (!state.game) {
        fail(std::string(operation) + " called with no online game");
    }
    return state.game->match.mmrPlaylist;
}

float MMRWrapper::GetPlayerMMR(SteamID playerId, int playlist) const {
    const auto& state = resolve<Ratings>(*this, "MMRWrapper::GetPlayerMMR").state;
    // A player has a rating in every playlist; a module that asks for another one than the
    // match's must not get the match's rating.
    if (state.game && playlist != state.game->match.mmrPlaylist) {
        return scorvane::sim::kOtherPlaylistRating;
    }
    // An id that no player has falls through to 0, as does a call with no game, where the playlist
    // is not looked at. The playlist test comes first, so an unknown id in another playlist gets
    // kOtherPlaylistRating, not 0.
    if (state.game) {
        for (const auto& candidate : state.game->match.players) {
            if (candidate.id == playerId.ID) {
                return candidate.mmr;
            }
        }
    }
    return 0.0f;
}

// Teams and players

int TeamInfoWrapper::GetScore() const {
    return team(*this, "TeamWrapper::GetScore").score;
}

std::uint8_t TeamInfoWrapper::GetTeamNum() const {
    return team(*this, "TeamWrapper::GetTeamNum").number;
}

std::uint8_t PlayerReplicationInfoWrapper::GetTeamNum() const {
    return player(*this, "PriWrapper::GetTeamNum").data.team;
}

SteamID PlayerReplicationInfoWrapper::GetUniqueId() const {
    // The same id that GetPlayerMMR compares with, so the result can be passed there to look up
    // this player's rating.
    return SteamID{player(*this, "PriWrapper::GetUniqueId").data.id};
}

UnrealStringWrapper PlayerReplicationInfoWrapper::GetPlayerName() const {
    // The name is an object with its own address, so the handle given here resolves to a Text when
    // ToString reads it.
    return UnrealStringWrapper(player(*this, "PriWrapper::GetPlayerName").name.address());
}

int PriWrapper::GetMatchScore() const {
    return player(*this, "PriWrapper::GetMatchScore").data.score;
}

int PriWrapper::GetMatchGoals() const {
    return player(*this, "PriWrapper::GetMatchGoals").data.goals;
}

int PriWrapper::GetMatchAssists() const {
    return player(*this, "PriWrapper::GetMatchAssists").data.assists;
}

int PriWrapper::GetMatchSaves() const {
    return player(*this, "PriWrapper::GetMatchSaves").data.saves;
}

int PriWrapper::GetMatchShots() const {
    return player(*this, "PriWrapper::GetMatchShots").data.shots;
}

int PriWrapper::GetMatchBreakoutDamage() const {
    return player(*this, "PriWrapper::GetMatchBreakoutDamage").data.damage;
}

std::uint32_t PriWrapper::GetbMatchMVP() const {
    return player(*this, "PriWrapper::GetbMatchMVP").data.mvp;
}
