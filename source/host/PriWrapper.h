/*
 * Handles giving one player's identity, team and match statistics, which collectPlayers copies
 * into a PlayerRecord.
 */
#pragma once

#include "ObjectWrapper.h"
#include "SteamID.h"
#include "UnrealStringWrapper.h"

#include <cstdint>

class SCORVANE_HOST_API PlayerReplicationInfoWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;

    std::uint8_t GetTeamNum() const;
    // Bots and players without an id share 0, so PlayerTable never merges rows on that value.
    SteamID GetUniqueId() const;
    UnrealStringWrapper GetPlayerName() const;
};

// One player of a match and the player's statistics.
class SCORVANE_HOST_API PriWrapper : public PlayerReplicationInfoWrapper {
public:
    using PlayerReplicationInfoWrapper::PlayerReplicationInfoWrapper;

    int GetMatchScore() const;
    int GetMatchGoals() const;
    int GetMatchAssists() const;
    int GetMatchSaves() const;
    int GetMatchShots() const;
    int GetMatchBreakoutDamage() const;
    std::uint32_t GetbMatchMVP() const;
};
