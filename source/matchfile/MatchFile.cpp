/*
 * Turns the bytes of a CSV match file into typed player lines, and builds a byte key that tells
 * matches apart. parse() clears the last result, draws records from csv_, demands the header as
 * the first one that is not blank and hands the later ones to readPlayer(), which reads the cells
 * as kColumns says. The names and ratings of all rows are gathered in names_ and ratings_; a
 * PlayerLine finds its own by offset and length, so it means nothing without those two strings.
 * matchIdentity() walks the same table over the stored lines.
 */
#include "MatchFile.h"

#include "LocalTime.h"
#include "MatchColumns.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <variant>

namespace scorvane {
namespace {

std::optional<std::int32_t> parseInt(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first byte it cannot use: "12x" yields 12 and is refused by stop !=
    // end, while 3000000000 does not fit 32 bits and is refused by the error.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The plug-in writes a rating that is not a number as nan, -nan, inf or -inf: those are kept,
// and the report leaves them out of its rating figures.
std::optional<double> parseRating(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// A figure's cell read into its field of the row: nothing, or why it cannot be.
const char* readFigure(const ColumnField& field, std::string_view cell, PlayerStats& stats) {
    if (const auto* count = std::get_if<std::int32_t PlayerStats::*>(&field)) {
        const auto value = parseInt(cell);
        if (!value) {
            return "is not a whole number";
        }
        stats.*(*count) = *value;
    } else if (const auto* flag = std::get_if<bool PlayerStats::*>(&field)) {
        // The text must match exactly: "01" and "true" are refused.
        if (cell != "0" && cell != "1") {
            return "is not 0 or 1";
        }
        stats.*(*flag) = cell == "1";
    } else if (const auto* rating = std::get_if<double PlayerStats::*>(&field)) {
        const auto value = parseRating(cell);
        if (!value) {
            return "is not a number";
        }
        stats.*(*rating) = *value;
    }
    // A match cell would also end here, unread; readPlayer() passes only figures.
    return nullptr;
}

// A cell shown in a reason, cut short: a stray file may hold anything.
std::string shown(std::string_view cell) {
    constexpr std::size_t kLongest = 40;
    std::string text = "\"";
    text += cell.substr(0, kLongest);
    if (cell.size() > kLongest) {
        text += "...";
    }
    return text + "\"";
}

} // namespace

std::optional<MatchTime> parseMatchTime(std::string_view text) {
    if (text.size() != 15 || text[8] != 'T') {
        return std::nullopt;
    }
    MatchTime value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8) {
            continue;
        }
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        // The digits run on as one decimal number, T left out: 20240131T235960 becomes
        // 20240131235960. Later times are thus larger numbers.
        value = value * 10 + static_cast<MatchTime>(text[i] - '0');
    }
    // For 20240131235960 this is 20240131, which splits into year 2024, month 1 and day 31.
    const auto date = value / 1000000;
    if (date / 10000 < kFirstYear) {
        return std::nullopt;
    }
    // Built without a check; ok() below refuses days the calendar lacks, such as 20230229.
    const std::chrono::year_month_day day{
        std::chrono::year{static_cast<int>(date / 10000)},
        std::chrono::month{static_cast<unsigned>(date / 100 % 100)},
        std::chrono::day{static_cast<unsigned>(date % 100)}};
    const auto clock = value % 1000000;
    // 60 seconds is a leap second, which a local clock may show.
    if (!day.ok() || clock / 10000 > 23 || clock / 100 % 100 > 59 || clock % 100 > 60) {
        return std::nullopt;
    }
    return value;
}

MatchTime localNow() {
    // 0 stands for no usable time, as when the clock shows a year before kFirstYear.
    return parseMatchTime(localStamps(std::time(nullptr)).time).value_or(0);
}

// Meant for after a parse() that returned no reason; after a refused row the parser still holds
// the rows before it.
void matchIdentity(const MatchFileParser& parsed, std::string& identity) {
    matchIdentity(parsed.time_, parsed.mode_, parsed.players_, parsed.names_, parsed.ratings_,
                  identity);
}

void matchIdentity(MatchTime time, std::string_view mode, const std::vector<PlayerLine>& players,
                   std::string_view names, std::string_view ratings, std::string& identity) {
    identity.clear();
    const auto number = [&identity](auto value) {
        // Raw bytes in the machine's own order and the value's own width: a key to compare, which
        // changes when a field's type does.
        identity.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    // Each text with its length first, so that no two different matches run together alike.
    const auto text = [&](std::string_view value) {
        number(static_cast<std::uint32_t>(value.size()));
        identity += value;
    };
    number(time);
    text(mode);
    // Lines go in as stored, so the same players in another order give another key.
    for (const auto& line : players) {
        for (const Column& column : kColumns) {
            if (const auto* cell = std::get_if<MatchCell>(&column.field)) {
                // Time and mode are the same on every row and went in once above.
                if (*cell == MatchCell::name) {
                    text(names.substr(line.nameOffset, line.nameLength));
                }
            } else if (const auto* count =
                           std::get_if<std::int32_t PlayerStats::*>(&column.field)) {
                number(line.stats.*(*count));
            } else if (const auto* flag = std::get_if<bool PlayerStats::*>(&column.field)) {
                number(static_cast<std::uint8_t>(line.stats.*(*flag)));
            } else {
                // The rating as written: "912.4570" and "912.457" are two files.
                text(ratings.substr(line.ratingOffset, line.ratingLength));
            }
        }
    }
}

std::string_view unprefixed(std::string_view cell) {
    // Undoes the quote csvText puts in front: '=x becomes =x, while 'Tom stays whole because T is
    // not in the list. The result is a view into the same cell.
    if (cell.size() >= 2 && cell[0] == '\'' &&
        std::string_view("=+-@\t\r\n").find(cell[1]) != std::string_view::npos) {
        return cell.substr(1);
    }
    return cell;
}

std::optional<std::string> MatchFileParser::parse(std::string_view bytes) {
    time_ = 0;
    timeText_.clear();
    mode_.clear();
    names_.clear();
    ratings_.clear();
    players_.clear();
    firstPlayerRow_ = 0;
    lastLineEnded_ = false;
    foreign_ = false;

    csv_.start(bytes);
    bool header = false;
    while (csv_.next()) {
        // Set before blank lines are skipped, so it ends up telling of the file's very last
        // record.
        lastLineEnded_ = csv_.lineEnded();
        // Blank lines carry nothing; an editor may leave one at the end.
        if (csv_.blank()) {
            continue;
        }
        if (!header) {
            if (!isHeader()) {
                // A first line cut off before its line end may be a header still being written, so
                // it does not count as foreign.
                foreign_ = csv_.lineEnded();
                return "not a match file: the first line is not the match file header";
            }
            header = true;
        } else if (auto reason = readPlayer()) {
            return reason;
        }
    }
    // next() returns false both at the end and at a fault. Asked before the header test, or broken
    // quoting in the first record would be reported as an empty file.
    if (csv_.error()) {
        return csv_.error();
    }
    if (!header) {
        return "empty file";
    }
    return std::nullopt;
}

std::optional<std::string> MatchFileParser::unfinished() const {
    // Asked first: a header without a line end is reported as having no rows.
    if (players_.empty()) {
        return "only the header, no player rows";
    }
    if (!lastLineEnded_) {
        return "the last line has no line end";
    }
    return std::nullopt;
}

// Needs the whole header in `start`, since a header cut short fails the comparison. It restarts
// csv_ but leaves the results of an earlier parse() alone.
bool MatchFileParser::startsAsMatchFile(std::string_view start) {
    csv_.start(start);
    while (csv_.next()) {
        if (!csv_.blank()) {
            return isHeader();
        }
    }
    return false;
}

bool MatchFileParser::isHeader() const {
    // field() does not check its index, so the count must match before any cell is read.
    if (csv_.size() != kColumns.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (csv_.field(i) != kColumns[i].name) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> MatchFileParser::readPlayer() {
    const auto where = [this] { return "row " + std::to_string(csv_.record()); };
    if (csv_.size() != kColumns.size()) {
        return where() + " has " + std::to_string(csv_.size()) + " fields, expected " +
               std::to_string(kColumns.size());
    }

    // Every row of one file is one match: one time and one game mode.
    const bool first = firstPlayerRow_ == 0;
    // Kept local and stored only at the end, so a refused row adds nothing to players_, names_ or
    // ratings_.
    PlayerLine line;
    std::string_view name;
    std::string_view rating;
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const Column& column = kColumns[i];
        const std::string_view field = csv_.field(i);
        const auto refused = [&](std::string_view cell, std::string_view reason) {
            return where() + ": " + std::string(column.name) + " " + shown(cell) + " " +
                   std::string(reason);
        };
        const auto* cell = std::get_if<MatchCell>(&column.field);
        if (!cell) {
            if (const char* reason = readFigure(column.field, field, line.stats)) {
                return refused(field, reason);
            }
            if (std::holds_alternative<double PlayerStats::*>(column.field)) {
                // The text is kept beside the parsed number, because matchIdentity() compares
                // ratings as written.
                rating = field;
            }
            continue;
        }
        const auto differs = [this] {
            return "differs from row " + std::to_string(firstPlayerRow_);
        };
        switch (*cell) {
        case MatchCell::time:
            if (first) {
                const auto time = parseMatchTime(field);
                if (!time) {
                    return refused(field, "is not YYYYMMDDThhmmss of a year from " +
                                              std::to_string(kFirstYear) + " to 9999");
                }
                // Changes in the middle of the row. `first` was fixed before the loop, so this
                // row's game mode, a later column, is still stored and not compared.
                firstPlayerRow_ = csv_.record();
                time_ = *time;
                timeText_ = field;
            } else if (field != timeText_) {
                return refused(field, differs());
            }
            break;
        case MatchCell::mode:
            if (first) {
                // Stored without its prefix, so later rows are compared without theirs too.
                mode_ = unprefixed(field);
            } else if (unprefixed(field) != mode_) {
                return refused(unprefixed(field), differs());
            }
            break;
        case MatchCell::name:
            // A view into the reader's buffers, good until the next record is read; names_ takes
            // the copy below.
            name = unprefixed(field);
            break;
        }
    }

    // The size before the append is where the text will start: with "Ann" stored, "Bob" gets
    // offset 3 and length 3.
    line.ratingOffset = static_cast<std::uint32_t>(ratings_.size());
    line.ratingLength = static_cast<std::uint32_t>(rating.size());
    ratings_ += rating;
    line.nameOffset = static_cast<std::uint32_t>(names_.size());
    line.nameLength = static_cast<std::uint32_t>(name.size());
    names_ += name;
    players_.push_back(line);
    return std::nullopt;
}

} // namespace scorvane
