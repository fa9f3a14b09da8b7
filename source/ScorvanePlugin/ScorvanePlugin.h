#pragma once

#include "PlayerTable.h"

#include "Host.h"

#include <ctime>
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

    // Makes the path's last folder (its parent must exist) and logs it when it was made.
    void createDirectory(std::string path);

    // Makes, from the top down, every level of the path's folder part (up to its last
    // separator) through createDirectory: the levels made are logged, the others pass silently.
    void createFolderLevels(const std::string& path);

    // `when` in the machine's local time, formatted with strftime conversions.
    std::string formatLocalTime(std::string pattern, std::time_t when);
};
