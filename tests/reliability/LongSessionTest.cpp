// A long session in one process: 10,000 match ends may not make the process bigger than the
// first 100 did, beyond the allocator's own noise. Built only without sanitizers, whose
// quarantine keeps freed memory.
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace scorvane::test {
namespace {

// Peak resident memory of this process so far, in KiB.
long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

sim::Match matchOf(std::size_t players) {
    sim::Match match = alphaMatch();
    match.players.clear();
    for (std::size_t i = 0; i < players; ++i) {
        sim::Player player;
        // Every fourth is a bot, so both kinds of row are made.
        player.id = i % 4 == 3 ? 0 : 76561198000000000ULL + i;
        player.name = "Player, \"" + std::to_string(i) + "\" with a name long enough for the heap";
        player.team = static_cast<std::uint8_t>(i % 2);
        player.score = static_cast<std::int32_t>(100 * i);
        player.mmr = 900.0f + static_cast<float>(i);
        match.players.push_back(player);
    }
    return match;
}

// Room for the allocator to take a few more pages than it did by the hundredth match. Memory
// kept by every match end outgrows it many times over: the least the heap hands out is 32
// bytes, and 9,900 of them are 309 KiB.
constexpr long kAllocatorNoiseKiB = 64;

class LongSession : public PluginFixture {};

TEST_F(LongSession, TenThousandMatchEndsUseNoMoreMemoryThanTheFirstHundred) {
    load();
    // Every size in every stretch of a hundred, so the first hundred meet the largest match.
    const std::vector<sim::Match> matches = {matchOf(2), matchOf(6), matchOf(8), matchOf(64)};

    const long handlesBefore = sim::Host::liveHandles();
    long afterFirstHundred = 0;
    for (int i = 1; i <= 10000; ++i) {
        host.setOnlineGame(matches[static_cast<std::size_t>(i) % matches.size()]);
        host.fireEvent(kMatchEnded, kMatchEnded);
        host.setOnlineGame(std::nullopt);
        ASSERT_EQ(host.console().back(), "CSV file successfully written") << "match end " << i;
        host.clearConsole();
        if (i == 100) {
            afterFirstHundred = peakKiB();
        }
    }

    const long afterAll = peakKiB();
    std::printf("peak resident memory: %ld KiB after 100 match ends, %ld KiB after 10,000\n",
                afterFirstHundred, afterAll);
    EXPECT_LE(afterAll, afterFirstHundred + kAllocatorNoiseKiB);
    EXPECT_EQ(sim::Host::liveHandles(), handlesBefore);
}

} // namespace
} // namespace scorvane::test
