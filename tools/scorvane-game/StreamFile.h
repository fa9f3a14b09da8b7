#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scorvane::game {

// The largest stream file read: a minute of a full lobby at 120 states a second fits twice.
inline constexpr std::size_t kMaxStreamBytes = 64 * 1024 * 1024;
// Arrays and objects in a message nest at most this deep; the game's nest five.
inline constexpr int kMaxNesting = 64;

// One message of the stream, its bytes as they are sent.
struct StreamMessage {
    std::string bytes;
    std::string event; // empty when the message names none
    bool isState() const { return event == "UpdateState"; }
};

// A refusal of a stream file; what() names the file, the place and the reason.
class StreamFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The messages of a stream file: JSON objects back to back as the game sends them, with white
// space between them allowed (a line break after each keeps the file readable) and not sent.
// shownName names the file in refusals.
std::vector<StreamMessage> readStream(std::string_view text, const std::string& shownName);

// The file at a UTF-8 path, read whole within kMaxStreamBytes, and its messages.
std::vector<StreamMessage> loadStreamFile(const std::string& path);

} // namespace scorvane::game
