#pragma once

#include "StreamEvents.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::recorder {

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
