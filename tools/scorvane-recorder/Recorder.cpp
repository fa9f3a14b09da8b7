/*
 * Turns the bytes of the game's stream into match files. Recorder::receive cuts the bytes into
 * messages, decodes each one and hands the event to the assembly; what settles there goes through
 * handle either to a MatchFiles of its own or to a WritingThread, depending on the constructor
 * used. MatchFiles keeps what could not be written and sets one retry time for all of it.
 * WritingThread runs a MatchFiles on a second thread, and the two sides meet only in the waiting
 * matches, a count and two flags under one mutex. Without that thread, retries happen only when
 * the owner calls advance or another match ends.
 */
#include "Recorder.h"

#include <utility>

namespace scorvane::recorder {

namespace {

// A message the stream left unfinished is passed over, but not without a word.
void sayUnfinished(std::ostream& err, const std::string& source, std::size_t messageNumber,
                   std::size_t held, const char* when) {
    if (held > 0) {
        err << source << ", message " << messageNumber << ": unfinished " << when << " (" << held
            << (held == 1 ? " byte" : " bytes") << "); passed over" << std::endl;
    }
}

bool sameTarget(const std::optional<PlayerReference>& last, const PlayerReference& target) {
    // With no earlier target this is false, so the first player seen counts as a change.
    return last && last->name == target.name && last->shortcut == target.shortcut &&
           last->team == target.team;
}

} // namespace

MatchFiles::MatchFiles(MatchWriter writer, std::ostream& err)
    : writer_(std::move(writer)), err_(err) {}

void MatchFiles::write(std::vector<EndedMatch> matches, SteadyTime now) {
    // New matches go behind those kept, so files are tried in the order the matches came in.
    unwritten_.insert(unwritten_.end(), std::make_move_iterator(matches.begin()),
                      std::make_move_iterator(matches.end()));
    writeAll(now);
}

void MatchFiles::advance(SteadyTime now) {
    if (nextRetry_ && now >= *nextRetry_) {
        writeAll(now);
    }
}

std::optional<SteadyTime> MatchFiles::deadline() const {
    return nextRetry_;
}

void MatchFiles::stop(std::vector<EndedMatch> last) {
    unwritten_.insert(unwritten_.end(), std::make_move_iterator(last.begin()),
                      std::make_move_iterator(last.end()));
    std::vector<EndedMatch> tried;
    // The list is emptied first, so that a match failing again can be put back into unwritten_
    // while the loop still walks through the old one.
    tried.swap(unwritten_);
    for (EndedMatch& match : tried) {
        if (const auto failure = writer_(match)) {
            err_ << "not recorded: " << *failure << std::endl;
            unwritten_.push_back(std::move(match));
        }
    }
    // After a stop there is no further retry. What failed stays in unwritten_, where unwritten()
    // still counts it.
    nextRetry_.reset();
}

void MatchFiles::writeAll(SteadyTime now) {
    std::vector<EndedMatch> tried;
    tried.swap(unwritten_);
    for (EndedMatch& match : tried) {
        if (const auto failure = writer_(match)) {
            err_ << *failure << "; kept, to be tried again" << std::endl;
            unwritten_.push_back(std::move(match));
        }
    }
    nextRetry_.reset();
    if (!unwritten_.empty()) {
        // Counted from the time handed in, not from the end of the writes: a failure in a round
        // begun at 100 s is tried again from 110 s on.
        nextRetry_ = now + kRetryTime;
    }
}

// thread_ is declared last in the class, so the mutex, the lists and the flags exist before run
// can touch them. The lambda is mutable so that writer and look can be moved on into run; err is
// held by reference and must outlive the thread.
WritingThread::WritingThread(MatchWriter writer, std::ostream& err, std::function<void()> look,
                             std::chrono::milliseconds lookEvery)
    : thread_([this, writer = std::move(writer), &err, look = std::move(look),
               lookEvery]() mutable { run(std::move(writer), err, std::move(look), lookEvery); }) {}

// Asks for the end as finish() does, but join has no time limit: with a writer that hangs, this
// hangs too.
WritingThread::~WritingThread() {
    {
        std::unique_lock lock(mutex_);
        finishing_ = true;
        wake_.notify_all();
    }
    thread_.join();
}

std::size_t WritingThread::write(std::vector<EndedMatch> matches) {
    const std::lock_guard lock(mutex_);
    std::size_t refused = 0;
    for (EndedMatch& match : matches) {
        // Tested for each match, so a batch can be taken in part: with 98 held, a batch of 5 has 2
        // taken and 3 refused. Once finishing_ is set all are refused, as the thread may already
        // have made its last round.
        if (held_ >= kMostWaitingMatches || finishing_) {
            ++refused;
            continue;
        }
        ++held_;
        incoming_.push_back(std::move(match));
    }
    // Both the thread and finish() wait on this one condition variable, each for its own
    // condition, so every waiter is woken and checks for itself.
    wake_.notify_all();
    return refused;
}

bool WritingThread::finish(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    finishing_ = true;
    wake_.notify_all();
    // A timeout takes nothing back: finishing_ stays set, and the thread still ends by itself once
    // the write returns.
    return wake_.wait_for(lock, limit, [&] { return finished_; });
}

std::size_t WritingThread::unwritten() const {
    const std::lock_guard lock(mutex_);
    return held_;
}

void WritingThread::run(MatchWriter writer, std::ostream& err, std::function<void()> look,
                        std::chrono::milliseconds lookEvery) {
    MatchFiles files(std::move(writer), err);
    std::optional<SteadyTime> nextLook;
    if (look) {
        nextLook = std::chrono::steady_clock::now() + lookEvery;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        auto due = files.deadline();
        // Sleeps until the earlier of the next retry and the next look; with neither, until a
        // match or the end comes.
        if (nextLook && (!due || *nextLook < *due)) {
            due = nextLook;
        }
        const auto ready = [&] { return !incoming_.empty() || finishing_; };
        if (due) {
            wake_.wait_until(lock, *due, ready);
        } else {
            wake_.wait(lock, ready);
        }
        std::vector<EndedMatch> taken;
        // The matches are taken under the lock and written without it, so write() and unwritten()
        // need not wait for the disk. held_ is left as it is meanwhile, so matches being written
        // still count towards the limit.
        taken.swap(incoming_);
        // Read under the same lock as the matches: write() refuses once finishing_ is set, so a
        // batch taken with it is the final one.
        const bool last = finishing_;
        lock.unlock();
        const SteadyTime now = std::chrono::steady_clock::now();
        if (last) {
            files.stop(std::move(taken));
        } else if (!taken.empty()) {
            files.write(std::move(taken), now);
        } else {
            files.advance(now);
        }
        // now was read before the writes, so after a write longer than lookEvery the next look is
        // due at once.
        if (nextLook && now >= *nextLook && !last) {
            look();
            nextLook = now + lookEvery;
        }
        lock.lock();
        // Counted afresh, as matches may have come in during the writes: with 3 taken, 1 of them
        // failed and 2 new ones, held_ goes from 5 to 3.
        held_ = incoming_.size() + files.unwritten();
        if (last && incoming_.empty()) {
            finished_ = true;
            wake_.notify_all();
            return;
        }
    }
}

// Exactly one of files_ and thread_ is set by the constructors, and the other methods choose by
// testing files_.
Recorder::Recorder(std::string source, std::string player, MatchWriter writer, std::ostream& err,
                   std::size_t largestMessage)
    : source_(std::move(source)), err_(err), splitter_(largestMessage),
      assembly_(std::move(player)) {
    files_.emplace(std::move(writer), err);
}

Recorder::Recorder(std::string source, std::string player, WritingThread& files, std::ostream& err)
    : source_(std::move(source)), err_(err), assembly_(std::move(player)), thread_(&files) {}

bool Recorder::receive(std::string_view bytes, const Moment& now) {
    const auto note = [&](StreamFault fault, const std::string& what) {
        if (streamNotes_.sayInFull(fault, now.steady)) {
            err_ << source_ << ", message " << messageNumber_ << ": " << what << std::endl;
        }
    };
    // Both callbacks and the case of a too large message raise messageNumber_, so the numbers in
    // the notes count broken messages as well.
    const bool whole = splitter_.feed(
        bytes,
        [&](std::string_view text) {
            ++messageNumber_;
            std::string error;
            StreamFault fault{};
            const std::optional<StreamEvent> event = decodeMessage(text, error, &fault);
            if (!event) {
                note(fault, error + "; passed over");
                return;
            }
            // lastTarget_ moves only while a hook is set, and an event without a target leaves it
            // alone. It also outlives a reconnect, so the same player is not announced again.
            if (cameraTarget_ && event->target && !sameTarget(lastTarget_, *event->target)) {
                lastTarget_ = event->target;
                cameraTarget_(*event->target);
            }
            handle(assembly_.take(*event, now), now);
        },
        [&] {
            ++messageNumber_;
            note(StreamFault::cutShort, "cut short by the start of the next; passed over");
        });
    if (!whole) {
        ++messageNumber_;
        note(StreamFault::tooLarge, "larger than " +
                                        std::to_string(splitter_.largestMessage() / 1024) +
                                        " KiB; connecting again");
    }
    for (const std::string& count : streamNotes_.counts(now.steady)) {
        err_ << source_ << ": " << count << std::endl;
    }
    return whole;
}

void Recorder::followCameraTarget(std::function<void(const PlayerReference&)> hook) {
    cameraTarget_ = std::move(hook);
}

void Recorder::connected() {
    splitter_.reset();
    messageNumber_ = 0;
}

void Recorder::connectionLost() {
    // The number rises only when a message is done with, so the bytes held belong to the next one:
    // after 7 messages they are part of message 8. They must be asked for before the splitter is
    // reset.
    sayUnfinished(err_, source_, messageNumber_ + 1, splitter_.held(), "when the connection ended");
    for (const std::string& count : streamNotes_.allCounts()) {
        err_ << source_ << ": " << count << std::endl;
    }
    splitter_.reset();
    assembly_.connectionLost();
}

void Recorder::advance(const Moment& now) {
    // Counts still owed are said even when the stream has gone quiet after a burst.
    for (const std::string& count : streamNotes_.counts(now.steady)) {
        err_ << source_ << ": " << count << std::endl;
    }
    // Settled matches are written first. That write also tries the kept ones and moves the retry
    // time, so the advance below does not try them twice.
    handle(assembly_.advance(now.steady), now);
    if (files_) {
        files_->advance(now.steady);
    }
}

std::optional<SteadyTime> Recorder::deadline() const {
    const auto settle = assembly_.deadline();
    // With a writing thread there is no retry time here, as that thread keeps its own.
    const auto retry = files_ ? files_->deadline() : std::nullopt;
    if (settle && retry) {
        return std::min(*settle, *retry);
    }
    return settle ? settle : retry;
}

bool Recorder::stop(std::chrono::milliseconds writeLimit) {
    sayUnfinished(err_, source_, messageNumber_ + 1, splitter_.held(), "when the recorder stopped");
    for (const std::string& count : streamNotes_.allCounts()) {
        err_ << source_ << ": " << count << std::endl;
    }
    splitter_.reset();
    Assembled last = assembly_.finish();
    for (const std::string& note : last.notes) {
        err_ << note << std::endl;
    }
    if (files_) {
        files_->stop(std::move(last.settled));
        return true;
    }
    // The last matches must be handed over before finish(), after which the thread takes no more.
    if (const std::size_t refused = thread_->write(std::move(last.settled)); refused > 0) {
        saidRefused(refused);
    }
    if (thread_->finish(writeLimit)) {
        return true;
    }
    const std::size_t waiting = thread_->unwritten();
    err_ << "not recorded: " << waiting << (waiting == 1 ? " match" : " matches")
         << " still being written after " << std::chrono::duration<double>(writeLimit).count()
         << " s" << std::endl;
    return false;
}

std::size_t Recorder::unwritten() const {
    return files_ ? files_->unwritten() : thread_->unwritten();
}

void Recorder::handle(const Assembled& assembled, const Moment& now) {
    for (const std::string& note : assembled.notes) {
        err_ << note << std::endl;
    }
    if (assembled.settled.empty()) {
        return;
    }
    if (files_) {
        files_->write(assembled.settled, now.steady);
        return;
    }
    if (const std::size_t refused = thread_->write(assembled.settled); refused > 0) {
        saidRefused(refused);
    }
}

void Recorder::saidRefused(std::size_t refused) {
    err_ << "not recorded: " << refused << (refused == 1 ? " match" : " matches") << " ended while "
         << kMostWaitingMatches << " others still waited to be written" << std::endl;
}

} // namespace scorvane::recorder
