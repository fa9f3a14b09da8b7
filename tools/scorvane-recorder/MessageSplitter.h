#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The game's stream: JSON objects written back to back, with nothing between them, each
// {"Event": NAME, "Data": PAYLOAD} where PAYLOAD is the payload object or a string holding its
// JSON text.
namespace scorvane::recorder {

// No message of the game comes near this; a larger one ends the connection, so memory stays
// bounded whatever arrives.
inline constexpr std::size_t kLargestMessage = std::size_t{1} << 20;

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

} // namespace scorvane::recorder
