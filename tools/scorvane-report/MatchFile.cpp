/*
 * Reads one match file held in memory into a match time, a game mode and a line of statistics for
 * each player. libcsv is fed slices of the text and calls back per cell and per row; cells gather
 * in row_ with their ends in fieldEnds_, and each finished row goes to the header check or the
 * player reader. The first fault is kept in error_, ends the reading and becomes the result of
 * parse(). Every call of parse() clears the shared state first, so one parser serves many files in
 * turn.
 */
#include "MatchFile.h"

#include <csv.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <new>

namespace scorvane::report {
namespace {

// Compared cell by cell with the first row, and also used to name a column in a reason. The order
// has to match Column below.
constexpr std::array<std::string_view, 14> kHeader = {
    "Timestamp", "Game mode", "Team",   "Player", "Score",      "Goals", "Assists",
    "Saves",     "Shots",     "Damage", "MVP",    "Team Score", "Win",   "MMR"};

// Positions in a row, which index both fieldEnds_ and kHeader.
enum Column : std::size_t {
    kTimestamp,
    kGameMode,
    kTeam,
    kPlayer,
    kScore,
    kGoals,
    kAssists,
    kSaves,
    kShots,
    kDamage,
    kMvp,
    kTeamScore,
    kWin,
    kMmr,
};

// The first option makes csv_parse stop at misplaced quotes, the second makes csv_fini fail when a
// quoted cell is still open. Without them libcsv would accept both quietly.
constexpr unsigned char kOptions = CSV_STRICT | CSV_STRICT_FINI;

// A file that is not ours is given up on at its first fault, so it is read in slices.
constexpr std::size_t kSlice = 64 * 1024;

// Left alone, libcsv trims spaces and tabs around unquoted cells, and names may hold both.
int noSpace(unsigned char) {
    return 0;
}

// Takes a cell only if the number fills it: "12" gives 12, while "", "12a", " 12" and "+12" give
// nothing. So does "3000000000", which does not fit in 32 bits.
std::optional<std::int32_t> parseInt(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// As parseInt, but from_chars also reads "inf" and "nan" as numbers, hence the test for a finite
// value.
std::optional<double> parseRating(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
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

// Packs the digits into one number that sorts by time: "20240131T235960" becomes 20240131235960.
// Dividing by 1000000 then gives the date 20240131, and the remainder is the clock 235960.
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
        value = value * 10 + static_cast<MatchTime>(text[i] - '0');
    }
    const auto date = value / 1000000;
    // ok() knows the length of each month and leap years, so 30 February is refused here.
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

// Drops a leading apostrophe only where it stands before one of these characters: "'=x" becomes
// "=x", but "'abc" keeps its apostrophe as part of the name. The result points into cell and lives
// no longer than it.
std::string_view unprefixed(std::string_view cell) {
    if (cell.size() >= 2 && cell[0] == '\'' &&
        std::string_view("=+-@\t\r\n").find(cell[1]) != std::string_view::npos) {
        return cell.substr(1);
    }
    return cell;
}

// libcsv takes plain functions and a void pointer, so these turn the pointer back into the parser.
// Being nested, they may touch its private members.
struct MatchFileParser::Callbacks {
    static void field(void* bytes, std::size_t size, void* self) {
        auto& parser = *static_cast<MatchFileParser*>(self);
        // An empty cell adds no text but still records an end, or the columns after it would
        // shift.
        if (size > 0) {
            parser.row_.append(static_cast<const char*>(bytes), size);
        }
        parser.fieldEnds_.push_back(parser.row_.size());
    }
    static void row(int, void* self) { static_cast<MatchFileParser*>(self)->endRow(); }
};

MatchFileParser::MatchFileParser() : csv_(std::make_unique<csv_parser>()) {
    if (csv_init(csv_.get(), kOptions) != 0) {
        throw std::bad_alloc();
    }
    csv_set_space_func(csv_.get(), noSpace);
}

MatchFileParser::~MatchFileParser() {
    csv_free(csv_.get());
}

// Returns nothing on success and otherwise the reason the file was refused. After a refusal the
// members may hold part of the file.
std::optional<std::string> MatchFileParser::parse(std::string_view bytes) {
    row_.clear();
    fieldEnds_.clear();
    rowNumber_ = 0;
    error_.reset();
    time_ = 0;
    timeText_.clear();
    mode_.clear();
    names_.clear();
    players_.clear();

    for (std::size_t at = 0; at < bytes.size() && !error_; at += kSlice) {
        const auto slice = bytes.substr(at, kSlice);
        // csv_parse returns fewer bytes than it was given when it stops. A reason already set by a
        // callback in this slice comes from an earlier row and stands.
        if (csv_parse(csv_.get(), slice.data(), slice.size(), Callbacks::field, Callbacks::row,
                      this) != slice.size() &&
            !error_) {
            // rowNumber_ counts finished rows, so the row being read is one further.
            fail(csv_error(csv_.get()) == CSV_EPARSE
                     ? "broken quoting in row " + std::to_string(rowNumber_ + 1)
                     : std::string(csv_strerror(csv_error(csv_.get()))));
        }
    }
    // Also hands over a last row that has no line break, so the callbacks may still set error_
    // here even when csv_fini itself succeeds.
    if (!error_ && csv_fini(csv_.get(), Callbacks::field, Callbacks::row, this) != 0) {
        fail("broken quoting in row " + std::to_string(rowNumber_ + 1) +
             ": a quoted cell never ends");
    }
    if (error_) {
        // A parser stopped mid-row or mid-cell starts the next file afresh.
        csv_free(csv_.get());
        if (csv_init(csv_.get(), kOptions) != 0) {
            throw std::bad_alloc();
        }
        csv_set_space_func(csv_.get(), noSpace);
        return error_;
    }
    // Blank lines do not count as rows in libcsv, so a file of nothing else ends here too.
    if (rowNumber_ == 0) {
        return "empty file";
    }
    return std::nullopt;
}

void MatchFileParser::fail(std::string reason) {
    if (!error_) {
        error_ = std::move(reason);
    }
}

// The rows left in a slice still arrive after a fault; they are counted and cleared but not read.
void MatchFileParser::endRow() {
    ++rowNumber_;
    if (!error_) {
        if (rowNumber_ == 1) {
            checkHeader();
        } else {
            readPlayer();
        }
    }
    row_.clear();
    fieldEnds_.clear();
}

// fieldEnds_ holds running totals over row_: "Timestamp" ends at 9 and "Game mode" at 18, so the
// second cell is the 9 characters from 9. The loop step takes the end of one cell as the start of
// the next.
void MatchFileParser::checkHeader() {
    bool same = fieldEnds_.size() == kHeader.size();
    for (std::size_t i = 0, start = 0; same && i < kHeader.size(); start = fieldEnds_[i++]) {
        same = std::string_view(row_).substr(start, fieldEnds_[i] - start) == kHeader[i];
    }
    if (!same) {
        fail("not a match file: the first line is not the match file header");
    }
}

void MatchFileParser::readPlayer() {
    const auto where = [this] { return "row " + std::to_string(rowNumber_); };
    // Must come before any use of field(), which indexes fieldEnds_ without a check.
    if (fieldEnds_.size() != kHeader.size()) {
        fail(where() + " has " + std::to_string(fieldEnds_.size()) + " fields, expected " +
             std::to_string(kHeader.size()));
        return;
    }
    const auto field = [this](std::size_t column) {
        const std::size_t start = column == 0 ? 0 : fieldEnds_[column - 1];
        return std::string_view(row_).substr(start, fieldEnds_[column] - start);
    };

    // Every row of one file is one match: one time and one game mode.
    const auto timeText = field(kTimestamp);
    const auto mode = unprefixed(field(kGameMode));
    // Row 1 is the header, so row 2 is the first player and sets the time and mode. Later rows are
    // compared with its text and need no parsing.
    if (rowNumber_ == 2) {
        const auto time = parseMatchTime(timeText);
        if (!time) {
            fail(where() + ": Timestamp " + shown(timeText) + " is not YYYYMMDDThhmmss");
            return;
        }
        time_ = *time;
        timeText_ = timeText;
        mode_ = mode;
    } else if (timeText != timeText_) {
        fail(where() + ": Timestamp " + shown(timeText) + " differs from row 2");
        return;
    } else if (mode != mode_) {
        fail(where() + ": Game mode " + shown(mode) + " differs from row 2");
        return;
    }

    PlayerLine line;
    // Pairs each whole-number column with its member, so one loop reads them all and a reason can
    // name the column.
    const std::pair<Column, std::int32_t PlayerStats::*> counts[] = {
        {kTeam, &PlayerStats::team},           {kScore, &PlayerStats::score},
        {kGoals, &PlayerStats::goals},         {kAssists, &PlayerStats::assists},
        {kSaves, &PlayerStats::saves},         {kShots, &PlayerStats::shots},
        {kDamage, &PlayerStats::damage},       {kMvp, &PlayerStats::mvp},
        {kTeamScore, &PlayerStats::teamScore},
    };
    for (const auto& [column, member] : counts) {
        const auto value = parseInt(field(column));
        if (!value) {
            fail(where() + ": " + std::string(kHeader[column]) + " " + shown(field(column)) +
                 " is not a whole number");
            return;
        }
        line.stats.*member = *value;
    }
    const auto win = field(kWin);
    if (win != "0" && win != "1") {
        fail(where() + ": Win " + shown(win) + " is not 0 or 1");
        return;
    }
    line.stats.win = win == "1";
    const auto rating = parseRating(field(kMmr));
    if (!rating) {
        fail(where() + ": MMR " + shown(field(kMmr)) + " is not a number");
        return;
    }
    line.stats.mmr = *rating;

    const auto name = unprefixed(field(kPlayer));
    // An offset rather than a view, because names_ may move its text as it grows. The line is
    // added only after every cell has passed.
    line.nameOffset = static_cast<std::uint32_t>(names_.size());
    line.nameLength = static_cast<std::uint32_t>(name.size());
    names_ += name;
    players_.push_back(line);
}

} // namespace scorvane::report
