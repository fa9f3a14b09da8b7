#pragma once

#include "Recorder.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace scorvane::recorder {

// Where the game listens.
struct Address {
    std::string host;
    std::uint16_t port = 0;

    std::string text() const;
};

// HOST:PORT ([HOST]:PORT for an IPv6 address), or nothing with why not.
std::optional<Address> parseAddress(std::string_view text, std::string& error);

// Connects to the game and hands the recorder its bytes until a stop is asked for; connects
// again, with a growing pause, while the game is not there. Says on err once per outage that
// it is waiting.
void streamUntilStopped(const Address& game, Recorder& recorder, std::ostream& err);

} // namespace scorvane::recorder
