#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Every message of the game begins with these bytes. They cannot occur inside a valid JSON
// string (a quote in a string is escaped), so seeing them inside an open message means that
// message was cut short and the next one begins there.
inline constexpr std::string_view kMessageStart = R"({"Event")";

// Cuts bytes arriving in any pieces into whole messages: an object ends where its braces,
// counted outside strings and past escapes, balance. Bytes outside a message that do not open
// one are passed over, and so is a message cut short by the start of the next. A UTF-8
// character cut in two needs no care: no byte of one is a brace, a quote or a backslash.
class MessageSplitter {
public:
    explicit MessageSplitter(std::size_t largestMessage = kLargestMessage)
        : largest_(largestMessage) {}

    // Calls onMessage(text) for each message completed by bytes, in order, and onCut() for
    // each message passed over because the next one began inside it. False, with the rest of
    // bytes dropped, when a message grows past the largest message.
    template <class OnMessage, class OnCut>
    bool feed(std::string_view bytes, OnMessage&& onMessage, OnCut&& onCut) {
        std::size_t start = 0; // where the message being read began in bytes
        std::size_t i = 0;
        if (startMatched_ > 0) {
            // The rest of a message start that the held bytes end with.
            const std::size_t needed = kMessageStart.size() - startMatched_;
            const std::size_t ahead = std::min(needed, bytes.size());
            if (bytes.compare(0, ahead, kMessageStart.substr(startMatched_, ahead)) != 0) {
                if (overflowing_) {
                    return refuse(); // too large, and no new message began
                }
                startMatched_ = 0;
            } else if (ahead == needed) {
                restartWith(startMatched_);
                startMatched_ = 0;
                i = needed;
                onCut();
            } else {
                startMatched_ += ahead;
            }
        }
        // Kept in locals while the bytes are read: the calls out would make the compiler reload
        // members at every byte.
        std::uint32_t depth = depth_;
        bool inString = inString_;
        bool escaped = escaped_;
        for (; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (depth == 0) {
                if (c == '{') {
                    depth = 1;
                    start = i;
                }
                continue;
            }
            // A message start inside an open message, whatever the string and escape state
            // say: a cut message leaves them undefined.
            if (c == '{') {
                const std::size_t ahead = std::min(bytes.size() - i, kMessageStart.size());
                if (bytes.compare(i, ahead, kMessageStart.substr(0, ahead)) == 0) {
                    if (ahead < kMessageStart.size()) {
                        startMatched_ = ahead; // the rest comes in later bytes
                    } else {
                        restartWith(0);
                        depth = 1;
                        inString = false;
                        escaped = false;
                        start = i;
                        i += kMessageStart.size() - 1;
                        onCut();
                        continue;
                    }
                }
            }
            if (inString) {
                if (escaped) {
                    escaped = false;
                } else if (c == '\\') {
                    escaped = true;
                } else if (c == '"') {
                    inString = false;
                }
                continue;
            }
            if (c == '"') {
                inString = true;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}' && --depth == 0) {
                const std::size_t length = i + 1 - start;
                if (unfinished_.size() + length > largest_) {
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
        depth_ = depth;
        inString_ = inString;
        escaped_ = escaped;
        if (depth_ > 0) {
            const std::size_t rest = bytes.size() - start;
            if (unfinished_.size() + rest <= largest_) {
                unfinished_.append(bytes.substr(start));
            } else if (startMatched_ > 0) {
                // Too large, unless the bytes at the end begin a message: keep only them.
                const std::size_t fromHeld = startMatched_ > rest ? startMatched_ - rest : 0;
                unfinished_.erase(0, unfinished_.size() - fromHeld);
                unfinished_.append(bytes.substr(bytes.size() - (startMatched_ - fromHeld)));
                overflowing_ = true;
            } else {
                return refuse();
            }
        }
        return true;
    }

    template <class OnMessage> bool feed(std::string_view bytes, OnMessage&& onMessage) {
        return feed(bytes, std::forward<OnMessage>(onMessage), [] {});
    }

    // Forgets an unfinished message, as a new connection starts afresh.
    void reset();

    // Bytes held for a message not yet complete.
    std::size_t held() const { return unfinished_.size(); }

    std::size_t largestMessage() const { return largest_; }

private:
    bool refuse() {
        reset();
        return false;
    }

    // A message start was just read, with fromHeld of its bytes held from earlier feeds: the
    // message before it is dropped, and the new one goes on after the start.
    void restartWith(std::size_t fromHeld) {
        unfinished_.erase(0, unfinished_.size() - fromHeld);
        depth_ = 1;
        inString_ = false;
        escaped_ = false;
        overflowing_ = false;
    }

    std::size_t largest_;
    std::string unfinished_;
    std::uint32_t depth_ = 0; // braces open in the current message; 0 between messages
    bool inString_ = false;
    bool escaped_ = false;
    std::size_t startMatched_ = 0; // bytes of a message start at the end of the held bytes
    // The message grew too large; only the start of a next message, begun at the end of what
    // is held, can go on.
    bool overflowing_ = false;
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

// Keeps the notes about a hostile stream from outgrowing it: the first message passed over for
// a reason is said in full, those after it for the same reason are counted, and each reason
// takes at most one line a second. A count is said once its second is over, and every count
// when the connection ends or the recorder stops.
class StreamNotes {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kQuietTime{1};

    // True when a message passed over for this reason is to be said in full now; else it is
    // counted.
    bool sayInFull(StreamFault fault, Clock::time_point now);

    // The counts due by now, or all of them: "... 51,200 more messages without an Event name".
    std::vector<std::string> counts(Clock::time_point now);
    std::vector<std::string> allCounts();

private:
    struct Reason {
        std::size_t unsaid = 0;
        std::optional<Clock::time_point> lastLine;
    };
    std::vector<std::string> counts(std::optional<Clock::time_point> now);

    std::array<Reason, kStreamFaults> reasons_{};
};

} // namespace scorvane::recorder
