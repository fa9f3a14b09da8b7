/*
 * Turns raw address bytes into text and decides which addresses are worth listing. keepOwnAddress
 * tests the bytes for loopback and link-local forms, then uses addressText's result both to spot
 * repeats and as the entry it stores. A size other than 4 or 16 gives an empty text, which is
 * dropped.
 */
#include "NetworkAddresses.h"

#include <algorithm>
#include <cstdio>

namespace scorvane::system {

std::string addressText(const unsigned char* bytes, std::size_t size) {
    if (size == 4) {
        return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
               std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
    }
    if (size != 16) {
        return {};
    }
    unsigned groups[8] = {};
    for (std::size_t i = 0; i < 8; ++i) {
        // Network order puts the high byte first: 0x20, 0x01 gives 0x2001.
        groups[i] = static_cast<unsigned>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    // The longest run of two or more zero groups, the first on a tie, is written "::".
    std::size_t runAt = 8;
    // Starting at 1 keeps a lone zero group written as "0", and the strict comparison below keeps
    // the first of equal runs. A runAt of 8 matches no group, so no "::" is written.
    std::size_t runLength = 1;
    for (std::size_t at = 0; at < 8;) {
        std::size_t end = at;
        while (end < 8 && groups[end] == 0) {
            ++end;
        }
        if (end - at > runLength) {
            runAt = at;
            runLength = end - at;
        }
        at = end == at ? at + 1 : end;
    }
    std::string text;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == runAt) {
            text += "::";
            // The loop's own ++i steps over the run's last group. For 2001:db8:0:0:0:0:0:5, runAt
            // is 2 and runLength 5, so i goes to 6, then 7, and the text is "2001:db8::5".
            i += runLength - 1;
            continue;
        }
        // No colon is added at the start or right after "::", which already ends in one.
        if (!text.empty() && text.back() != ':') {
            text += ':';
        }
        char group[8];
        std::snprintf(group, sizeof group, "%x", groups[i]);
        text += group;
    }
    return text;
}

void keepOwnAddress(std::vector<std::string>& addresses, const unsigned char* bytes,
                    std::size_t size) {
    static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    const bool loopback =
        (size == 4 && bytes[0] == 127) ||
        (size == 16 && std::all_of(bytes, bytes + 15, [](unsigned char b) { return b == 0; }) &&
         bytes[15] == 1) ||
        (size == 16 && std::equal(kMappedPrefix, kMappedPrefix + 12, bytes) && bytes[12] == 127);
    // The top ten bits are compared, which covers fe80 through febf.
    const bool linkLocal = size == 16 && bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80;
    auto text = addressText(bytes, size);
    if (text.empty() || loopback || linkLocal ||
        std::find(addresses.begin(), addresses.end(), text) != addresses.end()) {
        return;
    }
    addresses.push_back(std::move(text));
}

} // namespace scorvane::system
