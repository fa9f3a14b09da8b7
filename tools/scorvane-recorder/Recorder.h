#pragma once

#include "MatchAssembly.h"
#include "MessageSplitter.h"
#include "StreamEvents.h"
#include "StreamNotes.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace scorvane::recorder {

// A file that could not be written is tried again this often, and at every later match end.
inline constexpr std::chrono::seconds kRetryTime{10};

// Writes one match's file: nothing on success, else why not. Folders made and the file's path
// are the writer's to announce.
using MatchWriter = std::function<std::optional<std::string>(const EndedMatch&)>;

// At stop, files still being written are waited for this long at most: closing the console
// window leaves a program about 5 s on Windows.
inline constexpr std::chrono::seconds kStopWriteTime{3};

// Matches waiting to be written while the disk does not answer; one more is not recorded.
inline constexpr std::size_t kMostWaitingMatches = 100;

// The files of ended matches: written, or kept and tried again every kRetryTime and at every
// later match end. The clock is handed in.
class MatchFiles {
public:
    // Problems go to err.
    MatchFiles(MatchWriter writer, std::ostream& err);

    // Writes the matches, and those kept.
    void write(std::vector<EndedMatch> matches, SteadyTime now);
    // Tries those kept again when it is time.
    void advance(SteadyTime now);
    std::optional<SteadyTime> deadline() const;
    // Tries each kept match and the last ones once more and names those still not written.
    void stop(std::vector<EndedMatch> last = {});

    std::size_t unwritten() const { return unwritten_.size(); }

private:
    void writeAll(SteadyTime now);

    MatchWriter writer_;
    std::ostream& err_;
    std::vector<EndedMatch> unwritten_;
    std::optional<SteadyTime> nextRetry_;
};

// MatchFiles on a thread of its own: a write that stalls (a disk waking up, a network folder,
// a virus scan) holds up nothing else.
class WritingThread {
public:
    // writer, err and look are used on the thread only; look, when given, is called every
    // lookEvery between writes.
    WritingThread(MatchWriter writer, std::ostream& err, std::function<void()> look = {},
                  std::chrono::milliseconds lookEvery = {});
    // Waits for the thread to finish.
    ~WritingThread();
    WritingThread(const WritingThread&) = delete;
    WritingThread& operator=(const WritingThread&) = delete;

    // Hands the matches over and returns at once; how many were refused, as kMostWaitingMatches
    // wait already.
    std::size_t write(std::vector<EndedMatch> matches);

    // Writes what waits, tries each kept match once more, names what is still not written and
    // ends the thread. False when that took longer than the limit: a write still hangs.
    bool finish(std::chrono::milliseconds limit);

    // Matches not written: waiting, kept, or being written.
    std::size_t unwritten() const;

private:
    void run(MatchWriter writer, std::ostream& err, std::function<void()> look,
             std::chrono::milliseconds lookEvery);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<EndedMatch> incoming_;
    std::size_t held_ = 0; // incoming, kept, and being written
    bool finishing_ = false;
    bool finished_ = false;
    std::thread thread_;
};

// The stream's bytes in, match files out: one connection's messages after another, the
// matches they make, and the files that could not be written yet. The clock is handed in.
class Recorder {
public:
    // source names the stream in messages ("127.0.0.1:49123"); problems go to err. The files
    // are written by the calls that end the matches. A message larger than largestMessage
    // ends the connection.
    Recorder(std::string source, std::string player, MatchWriter writer, std::ostream& err,
             std::size_t largestMessage = kLargestMessage);
    // The files are written by the thread given, which outlives the recorder.
    Recorder(std::string source, std::string player, WritingThread& files, std::ostream& err);

    // Bytes from the connection. False when it must end: a message was too large.
    bool receive(std::string_view bytes, const Moment& now);

    // Called with the player the game's camera follows each time it changes, on the thread
    // that calls receive().
    void followCameraTarget(std::function<void(const PlayerReference&)> hook);

    // A new connection, after the last one dropped.
    void connected();
    void connectionLost();

    // Settles and writes what is due by now; files kept are tried again every kRetryTime.
    void advance(const Moment& now);
    // When advance() has something to do next.
    std::optional<SteadyTime> deadline() const;

    // Writes what has ended and names every match that could not be written. With a writing
    // thread, waits for it at most writeLimit; false when a write still hangs then.
    bool stop(std::chrono::milliseconds writeLimit = kStopWriteTime);

    std::size_t unwritten() const;
    // Messages on this connection so far, broken ones too.
    std::size_t messages() const { return messageNumber_; }
    // Bytes held of a message not yet complete.
    std::size_t heldBytes() const { return splitter_.held(); }

private:
    void handle(const Assembled& assembled, const Moment& now);
    void saidRefused(std::size_t refused);

    std::string source_;
    std::ostream& err_;
    MessageSplitter splitter_;
    StreamNotes streamNotes_;
    MatchAssembly assembly_;
    std::size_t messageNumber_ = 0; // on this connection
    std::function<void(const PlayerReference&)> cameraTarget_;
    std::optional<PlayerReference> lastTarget_;
    std::optional<MatchFiles> files_; // written here
    WritingThread* thread_ = nullptr; // or there
};

} // namespace scorvane::recorder
