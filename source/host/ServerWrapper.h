/*
 * Layers the handles of a game: players and playlist at the base, then teams, then the winner.
 * recordMatch starts from a ServerWrapper and reaches the rest through it.
 */
#pragma once

#include "ArrayWrapper.h"
#include "GameSettingPlaylistWrapper.h"
#include "ObjectWrapper.h"
#include "PlayerControllerWrapper.h"
#include "PriWrapper.h"
#include "TeamWrapper.h"

class SCORVANE_HOST_API GameEventWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;

    ArrayWrapper<PriWrapper> GetPRIs() const;
    // May be null; recordMatch then takes team 0 as its own.
    PlayerControllerWrapper GetLocalPrimaryPlayer() const;
    GameSettingPlaylistWrapper GetPlaylist() const;
};

class SCORVANE_HOST_API TeamGameEventWrapper : public GameEventWrapper {
public:
    using GameEventWrapper::GameEventWrapper;

    // Indexed by team number.
    ArrayWrapper<TeamWrapper> GetTeams() const;
};

// The online game; null when there is none.
class SCORVANE_HOST_API ServerWrapper : public TeamGameEventWrapper {
public:
    using TeamGameEventWrapper::TeamGameEventWrapper;

    // Null without a winner, so check IsNull before asking its number.
    TeamWrapper GetWinningTeam() const;
};
