#pragma once

#include "LiveSite.h"
#include "serving/Routing.h"
#include "serving/Server.h"

#include "platform/Console.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace scorvane::program {

struct CompanionOptions {
    std::filesystem::path folder;
    std::optional<std::string> player;
    serving::Endpoint listen;
    bool openBrowser = true;
    // Told the pages' address ("http://127.0.0.1:49180/") once they are served. On the
    // companion's thread.
    std::function<void(const std::string& address)> served = {};
    // Told why the pages cannot be served (the address is taken), in a few words. On the
    // companion's thread.
    std::function<void(const std::string& problem)> notServed = {};
};

// The watch over the save folder and the pages it keeps, on a thread of their own: the
// recorder tells it of each match written and never waits on it.
class Companion {
public:
    Companion(CompanionOptions options, platform::LinePrinter& printer);
    ~Companion();
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

    // The player the game's camera follows changed. Returns at once.
    void cameraTarget(const std::string& name);
    // A match file was written: the folder is looked at now, and a session still without a
    // player takes the player at this machine: the one --player-id names when it played (its
    // name in that match, ownName), else the camera's target. Returns at once.
    void written(const std::string& ownName);
    // The recorder connected to the game or lost it: the pages say so at once, as the event
    // "game" ("connected" or "waiting") and in /game.json. Returns at once.
    void gameConnected(bool connected);
    // Ends the watch and the server. False when they have not ended within the limit (a save
    // folder on a drive that no longer answers): the program then ends without them.
    bool stop(std::chrono::milliseconds limit);

private:
    void askToStop();
    void run();
    // Tells the pages of a change of the game's connection, if one came. Under mutex_.
    void tellGame(LiveSite& site, serving::Server& server);

    CompanionOptions options_;
    platform::LinePrinter& printer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool finished_ = false; // run() has returned
    bool lookNow_ = false;
    std::optional<bool> game_; // a change of the game's connection not yet told
    std::string target_;
    std::optional<std::string> chosen_;
    std::thread thread_;
};

} // namespace scorvane::program
