#pragma once

#include <vector>

namespace scorvane::report {

// A chart's value axis: the data's range with a little room on both sides, and ticks at round
// values in it (steps of 1, 2 or 5 times a power of ten).
struct ValueAxis {
    double bottom = 0.0;
    double top = 0.0;
    double step = 0.0;
    std::vector<double> ticks; // rising, all within bottom..top
    int decimals = 0;          // as many as the step needs, for the tick labels
};

// For data from low to high (finite, low <= high). One value gets a range around it.
ValueAxis valueAxis(double low, double high);

} // namespace scorvane::report
