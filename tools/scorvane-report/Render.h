#pragma once

#include "Report.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace scorvane::report {

// The report as plain text tables for a terminal.
std::string renderTable(const Report& report);

// The report for a console too narrow for the tables: the player, the season's headline and
// per game mode the matches, wins and losses, win rate, rating now and its change, in lines of
// at most width columns (a name of more is cut short).
std::string renderSummary(const Report& report, std::size_t width);

// The report as one JSON object.
std::string renderJson(const Report& report);

// The report as one self-contained HTML page: the tables and, per game mode, an inline SVG
// chart of the rating with one point per match. It loads nothing from anywhere.
std::string renderHtml(const Report& report);

// Text from a match file made safe inside HTML or SVG text and attribute values: markup
// characters escaped, control bytes and broken UTF-8 shown as U+FFFD.
std::string htmlText(std::string_view text);

// Why a --player gets no report: "no matches of NAME[ from DATE on]; the names in the most
// match files: ...", for the terminal.
std::string noMatchesOf(const std::string& player, const Season& season,
                        const ReportOptions& options);

// Text from a match file made safe for a terminal: control bytes, which could move the cursor
// or recolour the screen, shown as '?'.
std::string terminalText(std::string_view text);

} // namespace scorvane::report
