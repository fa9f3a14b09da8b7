#pragma once

#include "Recorder.h"

#include "platform/StopRequests.h"

#include <chrono>
#include <cstdint>
#include <functional>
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

// No game has answered for this long: its stream may have been switched off.
inline constexpr std::chrono::seconds kSilenceTime{60};

struct StreamOptions {
    // Called once each time no game has answered for `silence`: not connected, or connected
    // and nothing received. On the thread that reads the stream: keep it short.
    std::function<void()> onSilence;
    std::chrono::milliseconds silence = kSilenceTime;
    // Called with true when the game's first message comes over a connection, with false when
    // that connection is lost or no game answers yet. On the thread that reads the stream.
    std::function<void(bool)> onGame;
    // Asked every quarter of a second whether to stop.
    std::function<bool()> stopWhen = platform::stopRequested;
};

// Connects to the game and hands the recorder its bytes until stopWhen says so; connects
// again, with a pause growing to 5 s, while no game answers. Says on err once per outage that
// it is waiting, and that it is connected when the first message comes.
void streamUntilStopped(const Address& game, Recorder& recorder, std::ostream& err,
                        const StreamOptions& options = {});

} // namespace scorvane::recorder
