#pragma once

#include "Watch.h"
#include "scorvane-report/views/Overlay.h"
#include "season/Season.h"
#include "season/Session.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace scorvane::report {

// What a program serving the session learns as the watch goes: every match file read, and
// the watch's JSON line for each match that came into the session.
class SessionListener {
public:
    virtual ~SessionListener() = default;
    // Each file as read, whole or not, the files there at start first; a file read again
    // replaces what it read as before. The bytes hold until the call returns.
    virtual void file(const std::filesystem::path& file, std::string_view bytes) = 0;
    // A file there that cannot be read, and why (see WatchEvents::unreadable).
    virtual void unreadable(const std::filesystem::path& file, const std::string& reason) = 0;
    virtual void gone(const std::filesystem::path& file) = 0;
    // A folder below the watched one (or the watched one) that cannot be listed, and when it
    // lists again or went.
    virtual void unlisted(const std::filesystem::path& folder) = 0;
    virtual void listed(const std::filesystem::path& folder) = 0;
    // Also the latest match's line again when typed ratings change the session's figures.
    virtual void sessionMatch(const std::string& jsonLine) = 0;
    // The ratings the player typed in (ratings.csv in the watched folder) as read now, each
    // time they change.
    virtual void ratings(const std::vector<Checkpoint>& /*checkpoints*/) {}
};

struct WatchOptions {
    std::optional<std::string> player;
    std::optional<MatchTime> sessionStart; // by default the moment the watch begins
    std::optional<std::filesystem::path> overlay;
    bool json = false;
    std::filesystem::path folder;
    SessionListener* listener = nullptr;
    // The program its lines name.
    std::string program = "scorvane-report";
    // When the files tell no one player, wait for choosePlayer instead of stopping.
    bool waitForPlayer = false;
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
    // The player, when start found none to pick (with waitForPlayer): the session begins at
    // the next poll. Ignored once there is a player.
    void choosePlayer(const std::string& player);

    // Empty while waiting for a player.
    const std::string& player() const { return player_; }
    SessionSummary summary() const { return session_.summary(); }
    std::optional<SessionMatch> latest() const { return session_.latest(); }
    // Every match in the session, newest first.
    std::vector<SessionMatch> matches() const { return session_.matches(); }
    // The JSON line of the newest match with the session as it is now; nothing before one.
    std::optional<std::string> latestLine() const;
    // Moves on whenever the session may show something else: a match in, changed or gone.
    std::uint64_t revision() const { return revision_; }

    void match(const std::filesystem::path& file, std::string_view bytes,
               const MatchFileParser& parsed) override;
    void skipped(const std::filesystem::path& file, const std::string& reason) override;
    void unlisted(const std::filesystem::path& folder, const std::string& reason) override;
    void read(const std::filesystem::path& file, std::string_view bytes) override;
    void unreadable(const std::filesystem::path& file, const std::string& reason) override;
    void gone(const std::filesystem::path& file) override;
    void listed(const std::filesystem::path& folder) override;

private:
    // What a file read as: the match it holds and the player's part in it, if any.
    struct Reading {
        std::string file;
        std::string identity;
        std::optional<SessionMatch> match;
    };

    std::optional<int> pickPlayer();
    // The files read before the player was known, in stamp order, as if they had arrived one
    // by one.
    void takeFirstFiles(std::vector<std::string>& lines);
    // Adds the match, and its line when it is in the session.
    void take(const Reading& reading, std::vector<std::string>& lines);
    std::optional<int> print(const std::vector<std::string>& lines);
    // The file holds no session match any more.
    void drop(const std::filesystem::path& file);
    // Each file the poll read that did not read whole (truncated, or half written again) is a
    // match no longer there until it is whole again.
    void dropUnfinished();
    void writePage();
    // Reads ratings.csv again when its stamp moved, for the session's ratings; true when the
    // session changed.
    bool followRatings();

    WatchOptions options_;
    WatchSystem& system_;
    FolderWatch watch_;
    std::ostream& out_;
    std::ostream& err_;
    Session session_;
    std::string player_;
    std::optional<Season> firstFiles_; // the files found at start, until the player is known
    std::vector<Reading> arrived_;     // in this poll
    std::set<std::filesystem::path> readNotWhole_; // in this poll: read, and no match() since
    std::uint64_t revision_ = 0;
    bool overlayFailed_ = false;
    std::optional<std::string> chosen_;
    std::optional<FileStamp> ratingsStamp_; // as last read; nothing while there is no file
};

// Watches until a stop is asked for; the exit status.
int runWatch(const WatchOptions& options);

} // namespace scorvane::report
