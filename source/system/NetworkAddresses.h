#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace scorvane::system {

// An address's bytes, as the system holds them (network order), as text: 4 bytes in dotted
// form, 16 in IPv6's short form with the longest run of zero groups left out.
std::string addressText(const unsigned char* bytes, std::size_t size);

// Adds an address read from the system to the list, unless it is a loopback or IPv6
// link-local one or already there.
void keepOwnAddress(std::vector<std::string>& addresses, const unsigned char* bytes,
                    std::size_t size);

} // namespace scorvane::system
