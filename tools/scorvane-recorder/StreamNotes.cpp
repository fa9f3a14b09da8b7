/*
 * Limits how often passed-over messages are noted, keeping one record per StreamFault. sayInFull
 * either starts a reason's quiet second or adds to its unsaid count, and counts turns the due ones
 * into lines and zeroes them. The caller supplies the time and must keep asking for counts.
 */
#include "StreamNotes.h"

#include <utility>

namespace scorvane::recorder {

namespace {

// "51,200"
std::string withThousands(std::size_t count) {
    std::string digits = std::to_string(count);
    // Goes from the right so that positions still to come don't shift: 1234567 becomes 1234,567,
    // then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

} // namespace

bool StreamNotes::sayInFull(StreamFault fault, Clock::time_point now) {
    Reason& reason = reasons_[static_cast<std::size_t>(fault)];
    // A pending count holds back full notes: after one at 0 s and a counted message at 0.4 s,
    // another at 1.5 s is counted too unless counts ran between.
    if (reason.unsaid == 0 && (!reason.lastLine || now - *reason.lastLine >= kQuietTime)) {
        reason.lastLine = now;
        return true;
    }
    ++reason.unsaid;
    return false;
}

std::vector<std::string> StreamNotes::counts(Clock::time_point now) {
    return counts(std::optional<Clock::time_point>(now));
}

std::vector<std::string> StreamNotes::allCounts() {
    return counts(std::nullopt);
}

std::vector<std::string> StreamNotes::counts(std::optional<Clock::time_point> now) {
    // Indexed by StreamFault's value, so the order must match the enum.
    static constexpr std::array<std::pair<const char*, const char*>, kStreamFaults> kinds = {{
        {"message that does not parse", "messages that do not parse"},
        {"message without an Event name", "messages without an Event name"},
        {"message whose Data does not parse", "messages whose Data does not parse"},
        {"message whose Data is not an object", "messages whose Data is not an object"},
        {"message whose Data is neither an object nor a string",
         "messages whose Data is neither an object nor a string"},
        {"message cut short", "messages cut short"},
        {"message too large", "messages too large"},
    }};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kStreamFaults; ++i) {
        Reason& reason = reasons_[i];
        // A nonzero unsaid implies lastLine is set, since a reason's first message sets it.
        if (reason.unsaid == 0 || (now && now < *reason.lastLine + kQuietTime)) {
            continue;
        }
        lines.push_back("... " + withThousands(reason.unsaid) + " more " +
                        (reason.unsaid == 1 ? kinds[i].first : kinds[i].second));
        reason.unsaid = 0;
        if (now) {
            reason.lastLine = now;
        }
    }
    return lines;
}

} // namespace scorvane::recorder
