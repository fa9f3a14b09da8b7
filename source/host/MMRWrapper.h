/*
 * Looks up a player's rating by id and playlist; collectPlayers passes the current playlist.
 */
#pragma once

#include "ObjectWrapper.h"
#include "SteamID.h"

// Skill ratings.
class SCORVANE_HOST_API MMRWrapper : public ObjectWrapper {
public:
    using ObjectWrapper::ObjectWrapper;

    int GetCurrentPlaylist() const;
    float GetPlayerMMR(SteamID playerId, int playlist) const;
};
