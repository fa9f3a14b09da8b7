#include "ValueAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace scorvane::report {
namespace {

// Between four and six ticks read at a glance without crowding a short chart.
constexpr double kWantedTicks = 5;
// Room above and below the data, as a share of its range.
constexpr double kRoom = 0.08;
// Tick numbers k stay whole and distinct in a double far below 2^53.
constexpr double kLargestCount = 1e12;

} // namespace

ValueAxis valueAxis(double low, double high) {
    ValueAxis axis;
    if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
        return axis;
    }
    const double span = high - low;
    const double room = span > 0 ? span * kRoom : std::max(1.0, std::abs(low) * 0.01);
    axis.bottom = low - room;
    axis.top = high + room;
    if (!std::isfinite(axis.top - axis.bottom)) {
        return axis;
    }

    // The step among 1, 2 and 5 times a power of ten that puts the number of ticks nearest the
    // wanted one; on a tie the larger step. A tick value is k * mantissa * 10^exponent,
    // worked out so that 0.1-style values come out as the nearest double to the decimal.
    const auto tickAt = [](double k, int mantissa, int exponent) {
        return exponent >= 0 ? k * mantissa * std::pow(10.0, exponent)
                             : k * mantissa / std::pow(10.0, -exponent);
    };
    const int around =
        static_cast<int>(std::floor(std::log10((axis.top - axis.bottom) / kWantedTicks)));
    double bestMiss = 0;
    int bestMantissa = 0, bestExponent = 0;
    double first = 0, last = 0;
    for (int exponent = around - 1; exponent <= around + 1; ++exponent) {
        for (const int mantissa : {1, 2, 5}) {
            const double step = tickAt(1, mantissa, exponent);
            const double from = std::ceil(axis.bottom / step);
            const double to = std::floor(axis.top / step);
            if (std::max(std::abs(from), std::abs(to)) > kLargestCount) {
                continue; // a range too narrow for its values' precision
            }
            const double miss = std::abs(to - from + 1 - kWantedTicks);
            if (bestMantissa == 0 || miss <= bestMiss) {
                bestMiss = miss;
                bestMantissa = mantissa;
                bestExponent = exponent;
                first = from;
                last = to;
            }
        }
    }
    if (bestMantissa == 0) {
        return axis;
    }
    axis.step = tickAt(1, bestMantissa, bestExponent);
    axis.decimals = std::max(0, -bestExponent);
    for (double k = first; k <= last; ++k) {
        // Adding 0 turns a -0 into 0.
        axis.ticks.push_back(tickAt(k, bestMantissa, bestExponent) + 0.0);
    }
    return axis;
}

} // namespace scorvane::report
