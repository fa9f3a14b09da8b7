#pragma once

#include "MatchAssembly.h"
#include "StreamReader.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace scorvane::recorder {

// A file that could not be written is tried again this often, and at every later match end.
inline constexpr std::chrono::seconds kRetryTime{10};

// Writes one match's file: nothing on success, else why not. Folders made and the file's path
// are the writer's to announce.
using MatchWriter = std::function<std::optional<std::string>(const EndedMatch&)>;

// The stream's bytes in, match files out: one connection's messages after another, the
// matches they make, and the files that could not be written yet. The clock is handed in.
class Recorder {
public:
    // source names the stream in messages ("127.0.0.1:49123"); problems go to err.
    Recorder(std::string source, std::string player, MatchWriter writer, std::ostream& err,
             std::size_t largestMessage = kLargestMessage);

    // Bytes from the connection. False when it must end: a message was too large.
    bool receive(std::string_view bytes, const Moment& now);

    // A new connection, after the last one dropped.
    void connected();
    void connectionLost();

    // Settles and writes what is due by now; files kept are tried again every kRetryTime.
    void advance(const Moment& now);
    // When advance() has something to do next.
    std::optional<SteadyTime> deadline() const;

    // Writes what has ended and names every match that could not be written.
    void stop();

    std::size_t unwritten() const { return unwritten_.size(); }
    // Bytes held of a message not yet complete.
    std::size_t heldBytes() const { return splitter_.held(); }

private:
    void handle(const Assembled& assembled, const Moment& now);
    void writeAll(const Moment& now);

    std::string source_;
    MatchWriter writer_;
    std::ostream& err_;
    MessageSplitter splitter_;
    StreamNotes streamNotes_;
    MatchAssembly assembly_;
    std::size_t messageNumber_ = 0; // on this connection
    std::vector<EndedMatch> unwritten_;
    std::optional<SteadyTime> nextRetry_;
};

} // namespace scorvane::recorder
