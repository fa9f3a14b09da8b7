#pragma once

#include "MessageSplitter.h"
#include "StreamEvents.h"
#include "StreamNotes.h"

#include "matchfile/MatchFileWriter.h"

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
    std::vector<PlayerRecord> rows; // in file order
    std::int32_t ownScore = 0;
    std::int32_t otherScore = 0;
    // The name of the player the recorder was told is at this machine, when that one played.
    std::string ownName;
};

// What taking an event gave: matches to write, lines for standard error.
struct Assembled {
    std::vector<EndedMatch> settled;
    std::vector<std::string> notes;
};

// The game mode's name for a playlist id, as the files name it; nothing for an unknown id.
std::optional<std::string> playlistName(std::int32_t playlistId);

// How a note names a match, so that a player can tell which one it means: its local time
// ("2027-01-15 20:31:05"), its mode and its MatchGuid.
std::string matchLabel(std::time_t time, const std::string& mode, const std::string& guid);

// Builds matches from the stream's events: where one begins and ends, its newest figures,
// when they have settled. Pure: the time of each event is handed in.
class MatchAssembly {
public:
    // player: the player at this machine, a whole PrimaryId or its middle part, in any case and
    // with spaces around; empty to go by the camera's target.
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
        std::string key; // PrimaryId, or what tells a bot apart (see botKeys)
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
        // Ended by a state naming its winner: a MatchEnded after it still names the winner.
        bool endedByState = false;
        std::optional<std::int32_t> winner;
        std::time_t firstSeen = 0; // the wall clock at its first state
        Moment endedAt;
        std::size_t oddFigures = 0; // figures that read as missing
        std::string firstOddFigure;
    };

    // What a match that has ended showed last: later states of its MatchGuid that show less
    // belong to the next match, the others are late news of it.
    struct EndedFigures {
        std::string guid;
        std::vector<Player> players;
        std::vector<TeamEntry> teamScores;
    };

    // A state that shows less than the match last ended begins the next in idle and finished.
    enum class Phase {
        idle,     // no match
        playing,  // match_ holds the match, ended or not
        finished, // the last match is written; its late events are passed over
        replay,   // a saved replay is being watched
    };

    Assembled takeState(const StreamEvent& event, const Moment& now);
    void begin(std::string guid);
    // Closes the current match: settled when it has ended, else dropped with a note.
    void close(Assembled& out, Phase next);
    void update(const StreamEvent& event, const Moment& now, Assembled& out);
    void endByState(const StreamEvent& event, const Moment& now);
    // Whether a MatchEnded under this MatchGuid is the end of a match other than the current.
    bool endsAnother(const std::string& guid) const;
    EndedMatch settle() const;
    // The match's mode: its playlist's name, else its size ("2v2") once it has players.
    std::string modeOf() const;
    // A note on the match, named by its label.
    std::string noted(const std::string& note) const;
    // The player --player names; nothing when none is in the match.
    const PlayerEntry* namedPlayer() const;
    std::optional<std::int32_t> playerTeam() const;

    std::string player_;   // as typed, without the spaces around it
    std::string playerId_; // as compared: the id's middle part, in lower case
    Phase phase_ = Phase::idle;
    Match match_;
    std::optional<EndedFigures> lastEnded_;
    std::string replayGuid_; // the MatchGuid of the saved replay being watched, once seen
    bool saidTooManyPlayers_ = false;
};

} // namespace scorvane::recorder
