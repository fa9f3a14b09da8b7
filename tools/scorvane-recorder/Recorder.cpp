#include "Recorder.h"

#include <utility>

namespace scorvane::recorder {

Recorder::Recorder(std::string source, std::string player, MatchWriter writer, std::ostream& err)
    : source_(std::move(source)), writer_(std::move(writer)), err_(err),
      assembly_(std::move(player)) {}

bool Recorder::receive(std::string_view bytes, const Moment& now) {
    const bool whole = splitter_.feed(bytes, [&](std::string_view text) {
        ++messageNumber_;
        std::string error;
        const std::optional<StreamEvent> event = decodeMessage(text, error);
        if (!event) {
            err_ << source_ << ", message " << messageNumber_ << ": " << error << "; passed over"
                 << std::endl;
            return;
        }
        handle(assembly_.take(*event, now), now);
    });
    if (!whole) {
        err_ << source_ << ", message " << messageNumber_ + 1 << ": larger than "
             << kLargestMessage / 1024 << " KiB; connecting again" << std::endl;
    }
    return whole;
}

void Recorder::connected() {
    splitter_.reset();
    messageNumber_ = 0;
}

void Recorder::connectionLost() {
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
