#pragma once

#include "Result.h"

#include <string>
#include <vector>

namespace scorvane::system {

// Whether a listening socket should ask to reuse its address: elsewhere it takes a port just
// freed by an earlier run at once; on Windows the option would let two programs share the port.
extern const bool kReuseListeningAddress;

// This machine's own IP addresses on its interfaces that are up, as text ("192.168.1.20",
// "2001:db8::5"): the addresses another machine on the network may reach it by.
// The loopback addresses and IPv6 link-local ones (which need a zone to be reached) are left
// out; the order is the system's, without repeats.
Result<std::vector<std::string>> ownAddresses();

} // namespace scorvane::system
