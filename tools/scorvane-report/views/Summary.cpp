#include "Summary.h"

#include "DisplayWidth.h"
#include "ReportTexts.h"
#include "SafeText.h"
#include "system/Unicode.h"

#include <algorithm>

namespace scorvane::report {
namespace {

// Words in lines of at most width columns, each line after the first indented; a word wider
// than that has a line of its own.
void appendWrapped(std::string& out, const std::vector<std::string>& words, std::size_t width,
                   std::size_t indent = 2) {
    std::size_t column = 0;
    for (const auto& word : words) {
        const auto wide = displayWidth(word);
        if (column > 0 && column + 1 + wide > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += wide;
    }
    out += "\n";
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> split;
    for (std::size_t at = 0; at <= text.size();) {
        const auto end = std::min(text.find(' ', at), text.size());
        if (end > at) {
            split.emplace_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
    return split;
}

// The text cut to at most width columns, ending in "..." when cut.
std::string shortened(std::string_view text, std::size_t width) {
    if (displayWidth(text) <= width) {
        return std::string(text);
    }
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::max<std::size_t>(system::utf8Length(text, at), 1);
        if (displayWidth(kept) + displayWidth(text.substr(at, length)) + 3 > width) {
            break;
        }
        kept.append(text, at, length);
        at += length;
    }
    return kept + "...";
}

} // namespace

std::string renderSummary(const Report& report, std::size_t width) {
    std::string out;
    auto playerLine = words(terminalText(report.why));
    playerLine.insert(playerLine.begin(),
                      {"Player:", shortened(terminalText(report.player), width / 2)});
    if (playerLine.size() > 2) {
        playerLine[2].insert(0, "(");
        playerLine.back() += ")";
    }
    appendWrapped(out, playerLine, width);
    appendWrapped(out, words(filesLine(report)), width);
    out += "\n";
    if (report.modes.empty()) {
        return out + "No matches of " + terminalText(report.player) + ".\n";
    }
    auto facts = headlineFacts(report.total);
    facts.front().insert(0, "Season: ");
    for (std::size_t i = 0; i + 1 < facts.size(); ++i) {
        facts[i] += ",";
    }
    appendWrapped(out, facts, width);
    if (const auto best = bestLine(report); !best.empty()) {
        appendWrapped(out, words(best), width);
    }
    out += "\n";
    // A season with matches without a winner counts them in a third figure, W-L-N, in place of
    // the matches they sum to: a column of its own would not fit a 60-column console.
    const bool noResult = report.total.noResult > 0;
    const Row header = noResult
                           ? Row{"Game mode", "W-L-N", "Win rate", "MMR now", "Change"}
                           : Row{"Game mode", "Matches", "W-L", "Win rate", "MMR now", "Change"};
    std::vector<Row> rows;
    for (const auto& mode : report.modes) {
        auto record = std::to_string(mode.wins) + "-" + std::to_string(mode.losses);
        Row row = {terminalText(modeName(mode))};
        if (noResult) {
            row.push_back(record + "-" + std::to_string(mode.noResult));
        } else {
            row.push_back(std::to_string(mode.matches));
            row.push_back(std::move(record));
        }
        row.insert(
            row.end(),
            {percent(mode.winRate),
             mode.mmrLast ? ratingFigure(formatRating(*mode.mmrLast), mode.ratingSource) : "-",
             mode.mmrChange ? ratingFigure(signedRating(*mode.mmrChange), mode.ratingSource)
                            : "-"});
        rows.push_back(std::move(row));
    }
    // The figures keep their width; names are cut to the room left.
    std::size_t figures = 0;
    for (std::size_t column = 1; column < header.size(); ++column) {
        std::size_t widest = displayWidth(header[column]);
        for (const auto& row : rows) {
            widest = std::max(widest, displayWidth(row[column]));
        }
        figures += 2 + widest;
    }
    const auto room = std::max<std::size_t>(width > figures ? width - figures : 0, 12);
    for (auto& row : rows) {
        row[0] = shortened(row[0], room);
    }
    appendTable(out, header, rows);
    return out;
}

} // namespace scorvane::report
