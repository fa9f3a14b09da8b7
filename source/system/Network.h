#pragma once

namespace scorvane::system {

// Whether a listening socket should ask to reuse its address: elsewhere it takes a port just
// freed by an earlier run at once; on Windows the option would let two programs share the port.
extern const bool kReuseListeningAddress;

} // namespace scorvane::system
