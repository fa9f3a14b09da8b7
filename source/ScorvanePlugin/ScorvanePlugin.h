#pragma once

#include "PlayerTable.h"
#include "matchfile/Folders.h"

#include "host/Host.h"

#include <string>

// Records every online match that ends into one CSV file: a header and a row per player.
class ScorvanePlugin final : public BakkesMod::Plugin::BakkesModPlugin {
public:
    void onLoad() override;
    void onUnload() override;

    // Called by the host each time a match ends; the event name is not needed.
    void onMatchEnded(std::string eventName);

    // Writes the file of the match that has just ended. False when there is no online game
    // or the file could not be written.
    bool recordMatch();

    scorvane::PlayerTable collectPlayers(ArrayWrapper<TeamWrapper> teams,
                                         ArrayWrapper<PriWrapper> players);

    // Logs each folder made on the console.
    scorvane::FolderMade folderLog();
};
