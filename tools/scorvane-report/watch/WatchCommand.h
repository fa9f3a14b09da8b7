#pragma once

#include "Overlay.h"
#include "Season.h"
#include "Session.h"
#include "Watch.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace scorvane::report {

struct WatchOptions {
    std::optional<std::string> player;
    std::optional<MatchTime> sessionStart; // by default the moment the watch begins
    std::optional<std::filesystem::path> overlay;
    bool json = false;
    std::filesystem::path folder;
};

// The session as it happens: each new match of the player becomes a new overlay page and then
// a line on out; files given up on and folders that cannot be listed become lines on err.
class LiveSession final : public WatchEvents {
public:
    LiveSession(WatchOptions options, WatchSystem& system, std::ostream& out, std::ostream& err);

    // Takes in the files already there and fixes the player. Nothing, or the exit status to
    // stop with.
    std::optional<int> start();
    // Nothing, or the exit status to stop with.
    std::optional<int> poll();

    void match(const std::filesystem::path& file, std::string_view bytes,
               const MatchFileParser& parsed) override;
    void skipped(const std::filesystem::path& file, const std::string& reason) override;
    void unlisted(const std::filesystem::path& folder, const std::string& reason) override;

private:
    // What a file read as: the match it holds and the player's part in it, if any.
    struct Reading {
        std::string file;
        std::string identity;
        std::optional<SessionMatch> match;
    };

    std::optional<int> pickPlayer();
    // Adds the match, and its line when it is in the session.
    void take(const Reading& reading, std::vector<std::string>& lines);
    std::optional<int> print(const std::vector<std::string>& lines);
    void writePage();

    WatchOptions options_;
    FolderWatch watch_;
    std::ostream& out_;
    std::ostream& err_;
    Session session_;
    std::string player_;
    std::optional<Season> firstFiles_; // the files found at start, until the player is known
    std::vector<Reading> arrived_;     // in this poll
    std::optional<SessionMatch> latest_;
    bool overlayFailed_ = false;
};

// Watches until a stop is asked for; the exit status.
int runWatch(const WatchOptions& options);

} // namespace scorvane::report
