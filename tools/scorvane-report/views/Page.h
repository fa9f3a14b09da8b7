#pragma once

#include "season/Report.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace scorvane::report {

// Where the page is read: a file, or served by scorvane, where the parts that grow with the
// career (days, teammates, opponents) show their newest or largest rows first and a button
// loads the next ones from the address seasonRowsJson answers at, /season/PART.json?from=N.
enum class PageUse { file, served };

// The report as one self-contained HTML page: the tables and, per game mode, an inline SVG
// chart of the rating with one point per match. It loads nothing from anywhere; served, its
// only script asks this server for more rows and sets them as text.
std::string renderHtml(const Report& report, PageUse use = PageUse::file);

// The parts of the served page that load more rows when asked.
enum class SeasonPart { days, teammates, opponents };
// How many rows of each part the served page shows at first, and each answer adds.
inline constexpr std::size_t kRowsAtFirst = 30;
inline constexpr std::size_t kRowsPerAnswer = 200;

// Rows of a part as the served page's table has them, from row from on (0 the first shown),
// at most kRowsPerAnswer: {"rows": [[cell, ...], ...], "next": the row after or null}.
std::string seasonRowsJson(const Report& report, SeasonPart part, std::size_t from);
// The from of /season/PART.json?from=N as its query gives it (nothing when absent: 0): a whole
// number without a leading zero. Nothing, with the reason, otherwise.
std::optional<std::size_t> readRowsFrom(std::optional<std::string_view> from, std::string& error);

} // namespace scorvane::report
