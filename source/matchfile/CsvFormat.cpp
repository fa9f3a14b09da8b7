#include "CsvFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <string_view>
#include <variant>

// A row is written on the game's thread as a match ends, so it is built without streams: the
// bytes are those a stream in the classic locale writes, at a fraction of the cost.

namespace scorvane {

namespace {

// Room for any rating as %g writes it ("-1.17549e-38").
constexpr std::size_t kRatingRoom = 16;

// A rating of 0 or of 1 to 999999 as %g writes it, worked out in integers. Exact, since a
// float times 10^k (k <= 5) needs at most 36 bits and so fits a double whole. nullptr, having
// written nothing, for any other value.
char* writeUsualRating(char* at, float rating) {
    const double value = std::fabs(static_cast<double>(rating));
    if (value != 0.0 && !(value >= 1.0 && value < 1000000.0)) {
        return nullptr;
    }
    std::uint32_t significand = 0; // six digits, or 0
    int whole = 1;                 // digits before the point
    if (value != 0.0) {
        double scale = 100000.0;
        for (double limit = 10.0; value >= limit; limit *= 10.0) {
            ++whole;
            scale /= 10.0;
        }
        const double scaled = value * scale;
        const double below = std::floor(scaled);
        const double rest = scaled - below;
        significand = static_cast<std::uint32_t>(below);
        // Round half to even, as printf does.
        if (rest > 0.5 || (rest == 0.5 && significand % 2 == 1)) {
            ++significand;
        }
        if (significand >= 1000000) {
            return nullptr; // rounds up to a power of ten, which may change the notation
        }
    }
    if (std::signbit(rating)) {
        *at++ = '-';
    }
    if (significand == 0) {
        *at++ = '0';
        return at;
    }
    char digits[8];
    std::to_chars(digits, digits + sizeof digits, significand);
    int last = 5; // the last digit worth writing
    while (last >= whole && digits[last] == '0') {
        --last;
    }
    for (int i = 0; i <= last; ++i) {
        if (i == whole) {
            *at++ = '.';
        }
        *at++ = digits[i];
    }
    return at;
}

// As a stream in the classic locale writes a float: promoted to double, printf's %g with six
// significant digits ("912.457", "1e+06", "-inf"), whatever the C locale is. Needs
// kRatingRoom bytes.
char* writeRating(char* at, float rating) {
    if (char* end = writeUsualRating(at, rating)) {
        return end;
    }
    if (std::isnan(rating)) {
        // Runtimes' streams differ on a NaN's sign (MinGW drops it): keep the stream's text.
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << rating;
        const std::string nan = text.str();
        return std::copy_n(nan.data(), std::min(nan.size(), kRatingRoom), at);
    }
    return std::to_chars(at, at + kRatingRoom, static_cast<double>(rating),
                         std::chars_format::general, 6)
        .ptr;
}

bool startsFormula(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r' || c == '\n';
}

bool breaksRow(char c) {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
}

void appendCsvText(std::string& out, std::string_view text) {
    const bool formula = !text.empty() && startsFormula(text.front());
    // The ' put in front breaks nothing, so the text alone decides the quoting.
    if (std::none_of(text.begin(), text.end(), [](char c) { return breaksRow(c); })) {
        if (formula) {
            out += '\'';
        }
        out += text;
        return;
    }
    out += '"';
    if (formula) {
        out += '\'';
    }
    for (const char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

} // namespace

std::string csvText(std::string_view text) {
    std::string cell;
    appendCsvText(cell, text);
    return cell;
}

std::string fileNameSafe(std::string_view name) {
    std::string safe(name);
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return safe;
}

void appendRow(std::string& out, std::string_view timestamp, std::string_view gameMode,
               const PlayerRecord& record) {
    // Ten ints of at most 11 characters each, their commas, the rating and the line end.
    char tail[10 * 12 + kRatingRoom + 2];
    char* const tailEnd = tail + sizeof tail;

    out += timestamp;
    out += ',';
    appendCsvText(out, gameMode);
    char* at = tail;
    *at++ = ',';
    at = std::to_chars(at, tailEnd, record.team).ptr;
    *at++ = ',';
    out.append(tail, static_cast<std::size_t>(at - tail));
    appendCsvText(out, record.name);

    at = tail;
    for (const std::int32_t number :
         {record.score, record.goals, record.assists, record.saves, record.shots, record.damage,
          record.mvp, record.teamScore, std::int32_t{record.win}}) {
        *at++ = ',';
        at = std::to_chars(at, tailEnd, number).ptr;
    }
    *at++ = ',';
    at = writeRating(at, static_cast<float>(record.mmr));
    *at++ = '\n';
    out.append(tail, static_cast<std::size_t>(at - tail));
}

std::string formatRow(std::string_view timestamp, std::string_view gameMode,
                      const PlayerRecord& record) {
    std::string row;
    appendRow(row, timestamp, gameMode, record);
    return row;
}

void appendCell(std::string& out, const Column& column, std::string_view timestamp,
                std::string_view gameMode, const PlayerRecord& record) {
    char number[kRatingRoom];
    const char* end = number;
    if (const auto* cell = std::get_if<MatchCell>(&column.field)) {
        switch (*cell) {
        case MatchCell::time:
            out += timestamp;
            break;
        case MatchCell::mode:
            appendCsvText(out, gameMode);
            break;
        case MatchCell::name:
            appendCsvText(out, record.name);
            break;
        }
    } else if (const auto* count = std::get_if<std::int32_t PlayerStats::*>(&column.field)) {
        end = std::to_chars(number, number + sizeof number, record.*(*count)).ptr;
    } else if (const auto* flag = std::get_if<bool PlayerStats::*>(&column.field)) {
        out += record.*(*flag) ? '1' : '0';
    } else if (const auto* rating = std::get_if<double PlayerStats::*>(&column.field)) {
        end = writeRating(number, static_cast<float>(record.*(*rating)));
    }
    out.append(number, static_cast<std::size_t>(end - number));
}

} // namespace scorvane
