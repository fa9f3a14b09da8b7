#pragma once

#include "season/Report.h"

#include <string>

namespace scorvane::report {

// A chart's drawing: one for a window, one for a phone, so that on either its text is drawn
// at about the size it is written in.
struct ChartSize {
    const char* kind;
    double width, height, left, right, top, bottom;
};
inline constexpr ChartSize kWideChart{"wide", 960, 300, 76, 20, 16, 70};
inline constexpr ChartSize kNarrowChart{"narrow", 360, 280, 72, 12, 16, 70};

// The rating over one game mode's matches, as an inline SVG line chart. Its width follows the
// page; the drawing is scaled.
void appendChart(std::string& out, const std::string& player, const ModeSummary& mode,
                 const ChartSize& size);

} // namespace scorvane::report
