/*
 * Checks how raw address bytes become text, which addresses are kept as the machine's own, and
 * that the system's list can be read. The first two tests use fixed bytes and give the same result
 * on every machine. The last one depends on the machine, so it checks only what must not appear in
 * the list.
 */
#include "system/Network.h"
#include "system/NetworkAddresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using namespace system;

TEST(AddressText, WritesEachFamilyInItsShortForm) {
    struct Case {
        std::vector<unsigned char> bytes;
        const char* text;
    };
    // The number of bytes picks the family: 4 for IPv4, 16 for IPv6, while 3 gives an empty text.
    // In 2001:0:0:1::1 the run of three zero groups is shortened and the run of two is written
    // out.
    const Case cases[] = {
        {{192, 168, 1, 20}, "192.168.1.20"},
        {{0, 0, 0, 0}, "0.0.0.0"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, "2001:db8::5"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        {std::vector<unsigned char>(16, 0), "::"},
        // One zero group is written, not left out; of two runs the longer goes, the first on a
        // tie.
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, "2001:db8:0:1:1:1:1:1"},
        {{0x20, 0x01, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:0:0:1::1"},
        {{0x20, 0x01, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1}, "2001::1:0:0:1:1"},
        {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x1a, 0x2b, 0xff, 0xfe, 0x3c, 0x4d, 0x5e},
         "fe80::21a:2bff:fe3c:4d5e"},
        {{1, 2, 3}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addressText(c.bytes.data(), c.bytes.size()), c.text) << c.text;
    }
}

TEST(OwnAddresses, LeaveOutLoopbackLinkLocalAndRepeats) {
    const std::vector<std::vector<unsigned char>> read = {
        {127, 0, 0, 1},
        {192, 168, 1, 20},
        {127, 0, 0, 2},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1},
        {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5},
        {192, 168, 1, 20},
    };
    std::vector<std::string> kept;
    for (const auto& bytes : read) {
        keepOwnAddress(kept, bytes.data(), bytes.size());
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"192.168.1.20", "2001:db8::5"}));
}

TEST(OwnAddresses, AreReadFromTheSystem) {
    const auto addresses = ownAddresses();
    ASSERT_TRUE(addresses) << addresses.error();
    for (const auto& address : *addresses) {
        // rfind from position 0 can match only at the start, so this is a prefix test. An empty
        // list passes as well.
        EXPECT_NE(address.rfind("127.", 0), 0u) << address;
        EXPECT_NE(address, "::1");
    }
}

} // namespace
} // namespace scorvane::test
