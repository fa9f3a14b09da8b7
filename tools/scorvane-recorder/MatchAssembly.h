#pragma once

#include "StreamReader.h"

#include "MatchFileWriter.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::recorder {

using SteadyTime = std::chrono::steady_clock::time_point;

// When something arrived: the steady clock for waits, the wall clock for the file's stamp.
struct Moment {
    SteadyTime steady;
    std::time_t wall = 0;
};

// A match's figures settle this long after its end at the latest.
inline constexpr std::chrono::seconds kSettleTime{3};

// More players than a match can hold are not kept: a hostile stream cannot grow a match.
inline constexpr std::size_t kMostPlayers = 64;

// A match that has ended and whose figures have settled: all its file needs.
struct EndedMatch {
    std::string matchGuid;   // empty when the stream sent none
    std::time_t endedAt = 0; // the wall clock when the end arrived
    std::string gameMode;
    std::vector<MatchRow> rows; // in file order
    std::int32_t ownScore = 0;
    std::int32_t otherScore = 0;
};

// What taking an event gave: matches to write, lines for standard error.
struct Assembled {
    std::vector<EndedMatch> settled;
    std::vector<std::string> notes;
};

// The game mode's name for a playlist id, as the files name it; nothing for an unknown id.
std::optional<std::string> playlistName(std::int32_t playlistId);

// Builds matches from the stream's events: where one begins and ends, its newest figures,
// when they have settled. Pure: the time of each event is handed in.
class MatchAssembly {
public:
    // player: the player at this machine, a whole PrimaryId or its middle part; empty to go by
    // the camera's target.
    explicit MatchAssembly(std::string player = {});

    Assembled take(const StreamEvent& event, const Moment& now);

    // Settles a match whose time to settle has run out.
    Assembled advance(SteadyTime now);

    // When advance() has something to do next.
    std::optional<SteadyTime> deadline() const;

    // The connection dropped: a match goes on when it comes back, a saved replay does not.
    void connectionLost();

    // The recorder stops: a match that has ended is settled as it stands.
    Assembled finish();

private:
    struct Player {
        PlayerEntry latest;
        bool bot = false;
        std::string key; // PrimaryId, or a bot's shortcut
    };

    struct Match {
        std::string guid;
        std::vector<Player> players; // in the order first seen
        std::vector<TeamEntry> teamScores;
        std::optional<std::int32_t> playlistId;
        std::optional<std::int32_t> targetTeam;
        std::size_t largestTeam = 0;
        std::optional<PlayerReference> namedMvp;
        bool hasFigures = false;
        bool ended = false;
        std::optional<std::int32_t> winner;
        Moment endedAt;
    };

    enum class Phase {
        idle,     // no match
        playing,  // match_ holds the match, ended or not
        finished, // the last match is written; its late events are passed over
        replay,   // a saved replay is being watched
    };

    void begin(std::string guid, Assembled& out);
    // Closes the current match: settled when it has ended, else dropped with a note.
    void close(Assembled& out, Phase next);
    void update(const StreamEvent& event, Assembled& out);
    EndedMatch settle() const;
    std::int32_t ownTeam(const std::vector<const Player*>& order) const;

    std::string player_;
    Phase phase_ = Phase::idle;
    Match match_;
    std::string lastWrittenGuid_;
    bool saidTooManyPlayers_ = false;
};

} // namespace scorvane::recorder
