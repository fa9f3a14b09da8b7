#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The game's stream: JSON objects written back to back, with nothing between them, each
// {"Event": NAME, "Data": PAYLOAD} where PAYLOAD is the payload object or a string holding its
// JSON text.
namespace scorvane::recorder {

// No message of the game comes near this; a larger one ends the connection, so memory stays
// bounded whatever arrives.
inline constexpr std::size_t kLargestMessage = std::size_t{1} << 20;

// Objects and arrays inside one another deeper than this are refused.
inline constexpr int kDeepestNesting = 64;

// No figure of a match (a score, goals, a team's score, a playlist) is larger than this; one
// that is not a whole number from 0 to it reads as missing.
inline constexpr std::int32_t kLargestFigure = 1'000'000;

// Cuts bytes arriving in any pieces into whole messages: an object ends where its braces,
// counted outside strings and past escapes, balance. Bytes outside a message that do not open
// one are passed over. A UTF-8 character cut in two needs no care: no byte of one is a brace,
// a quote or a backslash.
class MessageSplitter {
public:
    // Calls onMessage(text) for each message completed by bytes, in order. False, with the
    // rest of bytes dropped, when a message grows past kLargestMessage.
    template <class OnMessage> bool feed(std::string_view bytes, OnMessage&& onMessage) {
        std::size_t start = 0; // where the message being read began in bytes
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (depth_ == 0) {
                if (c == '{') {
                    depth_ = 1;
                    start = i;
                }
                continue;
            }
            if (inString_) {
                if (escaped_) {
                    escaped_ = false;
                } else if (c == '\\') {
                    escaped_ = true;
                } else if (c == '"') {
                    inString_ = false;
                }
                continue;
            }
            if (c == '"') {
                inString_ = true;
            } else if (c == '{') {
                ++depth_;
            } else if (c == '}' && --depth_ == 0) {
                const std::size_t length = i + 1 - start;
                if (unfinished_.size() + length > kLargestMessage) {
                    return refuse();
                }
                if (unfinished_.empty()) {
                    onMessage(bytes.substr(start, length));
                } else {
                    unfinished_.append(bytes.substr(start, length));
                    onMessage(std::string_view(unfinished_));
                    unfinished_.clear();
                }
                start = i + 1;
            }
        }
        if (depth_ > 0) {
            const std::size_t rest = bytes.size() - start;
            if (unfinished_.size() + rest > kLargestMessage) {
                return refuse();
            }
            unfinished_.append(bytes.substr(start));
        }
        return true;
    }

    // Forgets an unfinished message, as a new connection starts afresh.
    void reset();

    // Bytes held for a message not yet complete.
    std::size_t held() const { return unfinished_.size(); }

private:
    bool refuse() {
        reset();
        return false;
    }

    std::string unfinished_;
    std::uint32_t depth_ = 0; // braces open in the current message; 0 between messages
    bool inString_ = false;
    bool escaped_ = false;
};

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

// One message read into an event, or nothing with why not.
std::optional<StreamEvent> decodeMessage(std::string_view text, std::string& error);

} // namespace scorvane::recorder
