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

} // namespace

Recorder::Recorder(std::string source, std::string player, MatchWriter writer, std::ostream& err,
                   std::size_t largestMessage)
    : source_(std::move(source)), writer_(std::move(writer)), err_(err), splitter_(largestMessage),
      assembly_(std::move(player)) {}

bool Recorder::receive(std::string_view bytes, const Moment& now) {
    const auto note = [&](StreamFault fault, const std::string& what) {
        if (streamNotes_.sayInFull(fault, now.steady)) {
            err_ << source_ << ", message " << messageNumber_ << ": " << what << std::endl;
        }
    };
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

void Recorder::connected() {
    splitter_.reset();
    messageNumber_ = 0;
}

void Recorder::connectionLost() {
    sayUnfinished(err_, source_, messageNumber_ + 1, splitter_.held(), "when the connection ended");
    for (const std::string& count : streamNotes_.allCounts()) {
        err_ << source_ << ": " << count << std::endl;
    }
    splitter_.reset();
    assembly_.connectionLost();
}

void Recorder::advance(const Moment& now) {
    handle(assembly_.advance(now.steady), now);
    if (nextRetry_ && now.steady >= *nextRetry_) {
        writeAll(now);
    }
}

std::optional<SteadyTime> Recorder::deadline() const {
    const auto settle = assembly_.deadline();
    if (settle && nextRetry_) {
        return std::min(*settle, *nextRetry_);
    }
    return settle ? settle : nextRetry_;
}

void Recorder::stop() {
    sayUnfinished(err_, source_, messageNumber_ + 1, splitter_.held(), "when the recorder stopped");
    for (const std::string& count : streamNotes_.allCounts()) {
        err_ << source_ << ": " << count << std::endl;
    }
    splitter_.reset();
    const Assembled last = assembly_.finish();
    for (const std::string& note : last.notes) {
        err_ << note << std::endl;
    }
    unwritten_.insert(unwritten_.end(), last.settled.begin(), last.settled.end());
    std::vector<EndedMatch> tried;
    tried.swap(unwritten_);
    for (const EndedMatch& match : tried) {
        if (const auto failure = writer_(match)) {
            err_ << "not recorded: " << *failure << std::endl;
            unwritten_.push_back(match);
        }
    }
}

void Recorder::handle(const Assembled& assembled, const Moment& now) {
    for (const std::string& note : assembled.notes) {
        err_ << note << std::endl;
    }
    if (assembled.settled.empty()) {
        return;
    }
    unwritten_.insert(unwritten_.end(), assembled.settled.begin(), assembled.settled.end());
    writeAll(now);
}

void Recorder::writeAll(const Moment& now) {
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
        nextRetry_ = now.steady + kRetryTime;
    }
}

} // namespace scorvane::recorder
