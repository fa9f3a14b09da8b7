#include "Chart.h"

#include "ReportTexts.h"
#include "SafeText.h"
#include "ValueAxis.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

namespace scorvane::report {
namespace {

// A label on the match axis: the match's number, under its date when it is the day's label.
struct MatchLabel {
    std::size_t index;
    bool dated;
};

// The matches that label the match axis: the first match of each day, clear of the label
// before it, and the last match. Each day is dated once, so the last match shows its date only
// when its day has no label yet. A label is gap wide: centred on its match, or ending there
// when centring would run it off the chart's width.
std::vector<MatchLabel> matchLabels(const std::vector<MatchPoint>& points,
                                    const std::function<double(std::size_t)>& x, double gap,
                                    double width) {
    const auto day = [&](std::size_t index) { return points[index].time / 1000000; };
    const auto ends = [&](std::size_t index) { return x(index) + gap / 2 > width; };
    const auto left = [&](std::size_t index) { return x(index) - (ends(index) ? gap : gap / 2); };
    const auto right = [&](std::size_t index) {
        return ends(index) ? x(index) : x(index) + gap / 2;
    };
    std::vector<MatchLabel> labels;
    const auto fits = [&](std::size_t index) {
        return labels.empty() || left(index) >= right(labels.back().index);
    };
    const std::size_t last = points.size() - 1;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if ((i == 0 || day(i) != day(i - 1)) && fits(i)) {
            labels.push_back({i, true});
        }
    }
    if (labels.back().index == last) {
        return labels;
    }
    // The newest match is labelled whatever it costs the labels before it, but the first.
    while (labels.size() > 1 && !fits(last)) {
        labels.pop_back();
    }
    if (fits(last)) {
        labels.push_back({last, day(labels.back().index) != day(last)});
    }
    return labels;
}

// The ratings the player typed in: marks of their own, joined only to each other.
void appendCheckpoints(std::string& out, const ModeSummary& mode,
                       const std::function<double(MatchTime)>& x,
                       const std::function<double(double)>& y) {
    const auto at = [](double value) { return fixedDecimals(value, 1); };
    std::string line;
    for (const auto& checkpoint : mode.checkpoints) {
        fmt::format_to(std::back_inserter(line), "{}{},{}", line.empty() ? "" : " ",
                       at(x(checkpoint.time)), at(y(checkpoint.mmr)));
    }
    if (mode.checkpoints.size() > 1) {
        fmt::format_to(std::back_inserter(out),
                       R"(<polyline class="checkpoint-line" points="{}"/>)"
                       "\n",
                       line);
    }
    for (const auto& checkpoint : mode.checkpoints) {
        const double cx = x(checkpoint.time), cy = y(checkpoint.mmr);
        fmt::format_to(std::back_inserter(out),
                       R"(<polygon class="checkpoint" points="{},{} {},{} {},{} {},{}">)"
                       "<title>Typed in {}: MMR {}</title></polygon>\n",
                       at(cx), at(cy - 6), at(cx + 6), at(cy), at(cx), at(cy + 6), at(cx - 6),
                       at(cy), clockTime(checkpoint.time), formatRating(checkpoint.mmr));
    }
}

} // namespace

void appendChart(std::string& out, const std::string& player, const ModeSummary& mode,
                 const ChartSize& size) {
    const double kWidth = size.width, kHeight = size.height;
    const double kLeft = size.left, kRight = size.right, kTop = size.top, kBottom = size.bottom;
    const double kPlotWidth = kWidth - kLeft - kRight, kPlotHeight = kHeight - kTop - kBottom;
    // Wide enough for a date and its match number.
    constexpr double kLabelGap = 96;
    const auto& points = mode.points;
    double low = 0, high = 0;
    bool anyRating = false;
    const bool typed = mode.ratingSource == RatingSource::checkpoints;
    const auto take = [&](double mmr) {
        if (isRating(mmr)) {
            low = anyRating ? std::min(low, mmr) : mmr;
            high = anyRating ? std::max(high, mmr) : mmr;
            anyRating = true;
        }
    };
    for (const auto& point : points) {
        take(point.mmr);
    }
    if (typed) {
        for (const auto& checkpoint : mode.checkpoints) {
            take(checkpoint.mmr);
        }
    }
    const ValueAxis axis = valueAxis(low, high);
    constexpr double kInset = 12; // keeps the first and last point off the axes
    // A position between two matches is a fraction of the way.
    const auto between = [&](double position) {
        return points.size() == 1 ? kLeft + kPlotWidth / 2
                                  : kLeft + kInset +
                                        (kPlotWidth - 2 * kInset) * position /
                                            static_cast<double>(points.size() - 1);
    };
    const std::function<double(std::size_t)> x = [&](std::size_t index) {
        return between(static_cast<double>(index));
    };
    const auto y = [&](double value) {
        return kTop + (axis.top - value) / (axis.top - axis.bottom) * kPlotHeight;
    };
    const auto at = [](double value) { return fixedDecimals(value, 1); };

    const auto title =
        fmt::format("MMR of {} in {} over {} match{}{}", htmlText(player), htmlText(modeName(mode)),
                    points.size(), points.size() == 1 ? "" : "es", typed ? ", as typed in" : "");
    auto to = std::back_inserter(out);
    fmt::format_to(to,
                   R"(<svg class="mmr-chart {}" role="img" aria-label="{}" viewBox="0 0 {} {}" )"
                   R"(width="{}" height="{}">)"
                   "\n<title>{}</title>\n",
                   size.kind, title, at(kWidth), at(kHeight), at(kWidth), at(kHeight), title);
    fmt::format_to(to,
                   R"(<rect class="plot" x="{}" y="{}" width="{}" height="{}"/>)"
                   "\n",
                   at(kLeft), at(kTop), at(kPlotWidth), at(kPlotHeight));

    const auto left = at(kLeft), right = at(kLeft + kPlotWidth);
    const auto top = at(kTop), bottom = at(kTop + kPlotHeight);
    for (const double tick : axis.ticks) {
        const auto tickY = at(y(tick));
        fmt::format_to(to,
                       R"(<line class="grid" x1="{}" y1="{}" x2="{}" y2="{}"/>)"
                       "\n",
                       left, tickY, right, tickY);
        fmt::format_to(to,
                       R"(<text class="tick rating-tick" x="{}" y="{}" text-anchor="end" )"
                       R"(dominant-baseline="middle">{}</text>)"
                       "\n",
                       at(kLeft - 8), tickY, fixedDecimals(tick, axis.decimals));
    }
    for (const auto [index, dated] : matchLabels(points, x, kLabelGap, kWidth)) {
        const auto tickX = at(x(index));
        // A label centred on the last match would run off the chart's right edge.
        const char* anchor = x(index) + kLabelGap / 2 > kWidth ? "end" : "middle";
        fmt::format_to(to,
                       R"(<line class="axis" x1="{}" y1="{}" x2="{}" y2="{}"/>)"
                       "\n",
                       tickX, bottom, tickX, at(kTop + kPlotHeight + 5));
        fmt::format_to(to,
                       R"(<text class="tick match-tick" x="{}" y="{}" text-anchor="{}">{})"
                       R"(<tspan class="match-number" x="{}" dy="16">#{}</tspan></text>)"
                       "\n",
                       tickX, at(kTop + kPlotHeight + 20), anchor,
                       dated ? formatDate(static_cast<std::uint32_t>(points[index].time / 1000000))
                             : "",
                       tickX, index + 1);
    }
    fmt::format_to(to,
                   R"(<line class="axis" x1="{}" y1="{}" x2="{}" y2="{}"/>)"
                   "\n",
                   left, bottom, right, bottom);
    fmt::format_to(to,
                   R"(<line class="axis" x1="{}" y1="{}" x2="{}" y2="{}"/>)"
                   "\n",
                   left, top, left, bottom);
    fmt::format_to(to,
                   R"(<text class="axis-title" x="{}" y="{}" text-anchor="middle">)"
                   "Match, in time order</text>\n",
                   at(kLeft + kPlotWidth / 2), at(kHeight - 8));
    fmt::format_to(to,
                   R"svg(<text class="axis-title" transform="rotate(-90)" x="{}" y="18" )svg"
                   R"(text-anchor="middle">MMR</text>)"
                   "\n",
                   at(-(kTop + kPlotHeight / 2)));

    // A rating that is not a number has no place on the line; its match keeps its number.
    std::string line;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (isRating(points[i].mmr)) {
            fmt::format_to(std::back_inserter(line), "{}{},{}", line.empty() ? "" : " ", at(x(i)),
                           at(y(points[i].mmr)));
        }
    }
    fmt::format_to(to,
                   R"(<polyline class="line" points="{}"/>)"
                   "\n",
                   line);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& point = points[i];
        if (!isRating(point.mmr)) {
            continue;
        }
        const char* result = point.win ? "win" : point.decided ? "loss" : "none";
        fmt::format_to(to,
                       R"(<circle class="point {}" cx="{}" cy="{}" r="4">)"
                       "<title>Match {}, {}: {}, MMR {}</title></circle>\n",
                       result, at(x(i)), at(y(point.mmr)), i + 1, clockTime(point.time), result,
                       formatRating(point.mmr));
    }
    if (typed) {
        appendCheckpoints(
            out, mode,
            [&](MatchTime time) {
                // Halfway between the matches before and after it: no match is said to have had it.
                const auto before = static_cast<double>(
                    std::count_if(points.begin(), points.end(),
                                  [time](const MatchPoint& p) { return p.time <= time; }));
                return between(
                    std::clamp(before - 0.5, 0.0, static_cast<double>(points.size() - 1)));
            },
            [&](double value) { return y(value); });
    }
    out += "</svg>\n";
}

} // namespace scorvane::report
