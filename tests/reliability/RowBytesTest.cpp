// formatRow writes numbers without a stream, for speed; the bytes must stay those a stream in
// the classic locale writes, for every rating a host can report and every int.
#include "matchfile/CsvFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace scorvane {
namespace {

// The row as a classic-locale stream writes it.
std::string streamRow(const PlayerRecord& r) {
    std::ostringstream row;
    row.imbue(std::locale::classic());
    row << "T," << csvText("M") << ',' << r.team << ',' << csvText(r.name) << ',' << r.score << ','
        << r.goals << ',' << r.assists << ',' << r.saves << ',' << r.shots << ',' << r.damage << ','
        << r.mvp << ',' << r.teamScore << ',' << r.win << ',' << r.mmr << '\n';
    return row.str();
}

TEST(RowBytes, EveryKindOfRatingIsWrittenAsAStreamWritesIt) {
    PlayerRecord record{{1, 452, 2, 1, 3, 5, 1, 1, 3, true, 0.0f}, "Nova7"};
    const float special[] = {0.0f,
                             -0.0f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::signaling_NaN(),
                             std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::lowest(),
                             999999.5f,
                             9999995.0f,
                             0.0001f,
                             0.00009999995f,
                             912.4567f,
                             1e+06f};
    for (const float mmr : special) {
        record.mmr = mmr;
        ASSERT_EQ(formatRow("T", "M", record), streamRow(record)) << mmr;
    }
    // Every float near each power of ten and around usual ratings, both signs: where the
    // digits roll over, the notation changes or a tie must round to even.
    for (const float anchor : {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f, 1000000.0f, 0.1f,
                               912.4567f, 1500.5f}) {
        float up = anchor;
        float down = anchor;
        for (int step = 0; step < 2048; ++step) {
            for (const float mmr : {up, down, -up, -down}) {
                record.mmr = mmr;
                ASSERT_EQ(formatRow("T", "M", record), streamRow(record)) << mmr;
            }
            up = std::nextafter(up, std::numeric_limits<float>::infinity());
            down = std::nextafter(down, 0.0f);
        }
    }
    // Bit patterns spread over every sign, exponent and mantissa.
    record.win = false;
    for (std::uint32_t i = 0; i < (1u << 18); ++i) {
        const float mmr = std::bit_cast<float>(i * 0x9E3779B1u);
        record.mmr = mmr;
        ASSERT_EQ(formatRow("T", "M", record), streamRow(record))
            << std::bit_cast<std::uint32_t>(mmr);
    }
}

TEST(RowBytes, EveryCountIsWrittenAsAStreamWritesIt) {
    const std::int32_t numbers[] = {0,
                                    1,
                                    -1,
                                    9,
                                    10,
                                    -10,
                                    255,
                                    123456789,
                                    std::numeric_limits<std::int32_t>::max(),
                                    std::numeric_limits<std::int32_t>::min()};
    for (const std::int32_t n : numbers) {
        for (const bool win : {false, true}) {
            const PlayerRecord record{{n, n, n, n, n, n, n, n, n, win, 1.5f}, "=x"};
            EXPECT_EQ(formatRow("T", "M", record), streamRow(record)) << n;
        }
    }
}

} // namespace
} // namespace scorvane
