#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The events of the game's stream, each read from one whole message.
namespace scorvane::recorder {

// Objects and arrays inside one another deeper than this are refused.
inline constexpr int kDeepestNesting = 64;

// No figure of a match (a score, goals, a team's score, a playlist) is larger than this; one
// that is not a whole number from 0 to it reads as missing.
inline constexpr std::int32_t kLargestFigure = 1'000'000;

// A player as events name one: MVP awards, the player the camera follows.
struct PlayerReference {
    std::string name;
    std::string shortcut; // as text, whether the stream sent a number or a string
    std::int32_t team = 0;
};

// One player's entry in a state. Figures the stream leaves out are 0.
struct PlayerEntry {
    std::string name;
    std::string primaryId; // Platform|Id|Splitscreen
    std::string shortcut;
    std::int32_t team = 0;
    std::int32_t score = 0;
    std::int32_t goals = 0;
    std::int32_t assists = 0;
    std::int32_t saves = 0;
    std::int32_t shots = 0;
};

struct TeamEntry {
    std::int32_t team = 0;
    std::int32_t score = 0;
    // Score was sent but is no figure: the team's last good score stands.
    bool scoreMissing = false;
    std::string name; // as Game.Winner names the winning team
};

enum class EventKind {
    updateState,
    matchBegun, // MatchCreated or MatchInitialized
    matchEnded,
    podiumStart,
    matchDestroyed,
    replayCreated,
    statfeed,
    other, // anything else, passed over
};

struct StreamEvent {
    EventKind kind = EventKind::other;
    std::string name;      // the event's name as sent
    std::string matchGuid; // empty: no id

    // updateState
    std::vector<PlayerEntry> players;
    std::vector<TeamEntry> teams;
    std::optional<std::int32_t> playlistId;
    std::optional<PlayerReference> target;
    bool replay = false; // a goal replay is playing
    // Game.bHasWinner and Game.Winner (a Teams[].Name): the match is over even when its
    // MatchEnded never arrives.
    bool hasWinner = false;
    std::string winnerName;

    // matchEnded: nothing when the stream named no winner
    std::optional<std::int32_t> winnerTeam;

    // statfeed
    std::string statName;
    std::optional<PlayerReference> statTarget;

    // Figures sent that are not whole numbers from 0 to kLargestFigure, which read as missing
    // (0, or a team's last good score): each says which, whose and what came, for a note.
    std::vector<std::string> oddFigures;
};

// Why a message of the stream was passed over.
enum class StreamFault {
    doesNotParse,
    noEventName,
    dataDoesNotParse,
    dataNotObject,
    dataNeitherObjectNorText,
    cutShort,
    tooLarge,
};
inline constexpr std::size_t kStreamFaults = 7;

// One message read into an event, or nothing with why not (and, when fault is given, which
// kind of why).
std::optional<StreamEvent> decodeMessage(std::string_view text, std::string& error,
                                         StreamFault* fault = nullptr);

} // namespace scorvane::recorder
