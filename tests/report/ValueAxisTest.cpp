/*
 * Pins down the axis that valueAxis lays around a low and a high value: exact ticks and decimals,
 * limits strictly outside the data, and a step of 1, 2 or 5 times a power of ten. Pairs that
 * cannot be divided must give an empty tick list.
 */
#include "scorvane-report/views/ValueAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace scorvane::test {
namespace {

TEST(ValueAxis, RoundTicksWithRoomAroundTheData) {
    struct Case {
        const char* what;
        double low, high;
        std::vector<double> ticks;
        int decimals;
    };
    const Case cases[] = {
        {"a season's ratings", 887.2, 930.8, {890, 900, 910, 920, 930}, 0},
        {"one value", 900, 900, {895, 900, 905}, 0},
        {"zero alone", 0, 0, {-1, -0.5, 0, 0.5, 1}, 1},
        {"tiny", 900.001, 900.003, {900.001, 900.0015, 900.002, 900.0025, 900.003}, 4},
        {"tenths", 0.1, 0.3, {0.1, 0.15, 0.2, 0.25, 0.3}, 2},
        {"large", 0, 1e6, {0, 200000, 400000, 600000, 800000, 1e6}, 0},
        {"below zero", -12.5, 3, {-10, -5, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto axis = report::valueAxis(c.low, c.high);
        EXPECT_EQ(axis.ticks, c.ticks);
        EXPECT_EQ(axis.decimals, c.decimals);
        EXPECT_LT(axis.bottom, c.low);
        EXPECT_GT(axis.top, c.high);
        ASSERT_FALSE(axis.ticks.empty());
        EXPECT_GE(axis.ticks.front(), axis.bottom);
        EXPECT_LE(axis.ticks.back(), axis.top);
        // The data fills most of the axis: the room is a margin, not a second chart.
        if (c.high > c.low) {
            EXPECT_GT((c.high - c.low) / (axis.top - axis.bottom), 0.8);
        }
        // Divides out the power of ten: a step of 0.0005 has a log10 of about -3.3, floored to -4,
        // so 0.0005 / 0.0001 leaves 5, to within rounding.
        const double mantissa = axis.step / std::pow(10.0, std::floor(std::log10(axis.step)));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 ||
                    std::abs(mantissa - 5) < 1e-9)
            << axis.step;
    }
}

TEST(ValueAxis, NoTicksRatherThanAHangForValuesItCannotSplit) {
    // In turn: not a number, low above high, a difference that overflows to infinity, and a span
    // of 64 where neighbouring doubles lie 16 apart.
    for (const auto& [low, high] : {std::pair{std::nan(""), 1.0}, std::pair{2.0, 1.0},
                                    std::pair{-1e308, 1e308}, std::pair{1e17, 1e17 + 64}}) {
        EXPECT_TRUE(report::valueAxis(low, high).ticks.empty()) << low << " " << high;
    }
}

} // namespace
} // namespace scorvane::test
