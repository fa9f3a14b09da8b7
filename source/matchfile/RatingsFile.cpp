/*
 * Reads the log of typed ratings and adds lines to it. Reading cuts the text into lines, checks
 * each one cell by cell, and lets a "taken back" line cancel a typed one above it; what still
 * stands is sorted by time. Adding goes the other way: the checkpoint is held against the reader's
 * own checks, the file is opened and its start looked at, and one line is written at its end. Both
 * ways share the header, the source words and the checks for mode, rating and time, so a change to
 * one of these changes what reads back from files already written.
 */
#include "RatingsFile.h"

#include "CsvFormat.h"
#include "CsvReader.h"
#include "MatchFileWriter.h"
#include "system/File.h"
#include "system/FileWriting.h"
#include "system/ReadWhole.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <tuple>
#include <variant>

namespace scorvane {
namespace {

// ratingsLine writes these two words and readLine compares them byte for byte, so with another
// spelling the lines already in players' files would be refused.
constexpr std::string_view kTyped = "typed";
constexpr std::string_view kTakenBack = "taken back";
// The UTF-8 mark some editors put at the start when they save; it is dropped before the header is
// compared.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The longest mode, every byte quoted twice, with the other cells: anything longer is not a
// line this file's writer made.
constexpr std::size_t kLongestLine = 256;

// 20261218210512 becomes 20261218T210512. A number that has not 14 digits gets no T, which lets
// appendCheckpoint find it out by reading the text back.
std::string stampText(MatchTime time) {
    std::string text = std::to_string(time);
    if (text.size() == 14) {
        text.insert(8, 1, 'T');
    }
    return text;
}

std::string_view withoutByteOrderMark(std::string_view bytes) {
    return bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes;
}

// The next line of bytes from at, without its end (LF, CR LF or a lone CR).
std::string_view nextLine(std::string_view bytes, std::size_t& at) {
    // With no line end left the search gives npos, which min turns into the size: the last line
    // comes back whole even when it was cut off.
    const auto end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
    const auto line = bytes.substr(at, end - at);
    at = end;
    if (at < bytes.size()) {
        // At the last byte compare() sees only that one byte, so a lone CR there steps over 1 and
        // nothing is read past the end.
        at += bytes.compare(at, 2, "\r\n") == 0 ? 2u : 1u;
    }
    return line;
}

// The mark decides in parseRatings whether the checkpoint is added or looked up among those before
// it.
struct ReadLine {
    Checkpoint checkpoint;
    CheckpointMark mark = CheckpointMark::typed;
};

// One line of the file, or why it is not a checkpoint's.
std::variant<ReadLine, std::string> readLine(CsvReader& csv, std::string_view line) {
    if (line.size() > kLongestLine) {
        return std::string("longer than any line of the ratings file");
    }
    // Each line is parsed by itself, so a quote left open spoils its own line and does not swallow
    // the ones after it.
    csv.start(line);
    if (!csv.next()) {
        return "not comma-separated text: " + csv.error().value_or("no record");
    }
    if (csv.size() != 4) {
        return "has " + std::to_string(csv.size()) + " cells, not 4";
    }
    ReadLine read;
    const auto time = parseMatchTime(csv.field(0));
    if (!time) {
        return std::string("Timestamp is not a time YYYYMMDDThhmmss");
    }
    read.checkpoint.time = *time;
    // The mode is held without its spreadsheet guard, as it was typed, so it compares equal to a
    // mode from elsewhere. The string is the checkpoint's own and outlives the reader's next line.
    read.checkpoint.mode = unprefixed(csv.field(1));
    if (!isCheckpointMode(read.checkpoint.mode)) {
        return "Game mode is empty, longer than " + std::to_string(kLongestModeName) +
               " bytes or holds a control character";
    }
    const auto mmr = parseTypedRating(csv.field(2));
    if (!mmr) {
        // The 3000 in these words is kHighestTypedRating written out: the two change together.
        return "MMR is not a rating from 0 to 3000 with at most two decimals";
    }
    read.checkpoint.mmr = *mmr;
    if (csv.field(3) == kTyped) {
        read.mark = CheckpointMark::typed;
    } else if (csv.field(3) == kTakenBack) {
        read.mark = CheckpointMark::takenBack;
    } else {
        return std::string("Source is neither \"typed\" nor \"taken back\"");
    }
    return read;
}

// The ratings file's words for what the system said about opening it.
system::Failure openFailure(const system::Failure& failure) {
    const auto code = failure.code;
    // An exact match of value and category. Other codes fall through to the last return, which
    // passes on the system's words; the code is kept in each case, so callers can still tell
    // failures apart by it.
    const auto is = [&code](std::errc kind) { return code == std::make_error_code(kind); };
    if (is(std::errc::too_many_symbolic_link_levels)) {
        return {code, "is a link: only a file of its own is added to"};
    }
    if (is(std::errc::too_many_links)) {
        return {code, "has another name too (a hard link): only a file of its own is added to"};
    }
    if (is(std::errc::is_a_directory)) {
        return {code, "is a folder"};
    }
    if (is(std::errc::invalid_argument)) {
        return {code, "is not a regular file"};
    }
    return {code, "cannot be written: " + failure.text};
}

} // namespace

// Only the last part of the path counts, and its letter case does: stats/ratings.csv matches,
// Ratings.csv does not.
bool isRatingsFileName(const std::filesystem::path& path) {
    return path.filename() == kRatingsFileName;
}

bool startsAsRatingsFile(std::string_view start) {
    const auto text = withoutByteOrderMark(start);
    // The header has to be the whole first line, so one that goes on after "Source" does not
    // match. The size is compared first, so that the byte after the header is read only when there
    // is one.
    return text.starts_with(kRatingsHeader) &&
           (text.size() == kRatingsHeader.size() || text[kRatingsHeader.size()] == '\r' ||
            text[kRatingsHeader.size()] == '\n');
}

std::optional<double> parseTypedRating(std::string_view text) {
    // Without a point this is npos and the whole text is the part before it. With two points, as
    // in "1.2.3", the second lands in the decimals and fails the digit check.
    const auto point = text.find('.');
    const auto whole = text.substr(0, point);
    const auto decimals =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Shape first: "1043.5" passes, while "1050.", ".5", "+5" and "10500" do not. Four digits
    // still allow 9999, so the limit is checked below on the value.
    if (whole.empty() || whole.size() > 4 || !digits(whole) || !digits(decimals) ||
        decimals.size() > 2 || (point != std::string_view::npos && decimals.empty())) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc{} || end != text.data() + text.size() || value > kHighestTypedRating) {
        return std::nullopt;
    }
    return value;
}

// Written with two decimals, then shortened: 1043.5 goes from "1043.50" to "1043.5", and 1050 from
// "1050.00" over "1050." to "1050". Further decimals are rounded, 1043.257 to "1043.26". A number
// too long for the buffer gives an empty text, which parseTypedRating refuses.
std::string typedRatingText(double mmr) {
    std::array<char, 32> text{};
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), mmr, std::chars_format::fixed, 2);
    std::string_view written(
        text.data(), error == std::errc{} ? static_cast<std::size_t>(end - text.data()) : 0);
    // Trailing zeros of the decimals go, then a point left alone.
    while (written.ends_with('0') && written.find('.') != std::string_view::npos) {
        written.remove_suffix(1);
    }
    if (written.ends_with('.')) {
        written.remove_suffix(1);
    }
    return std::string(written);
}

bool isCheckpointMode(std::string_view mode) {
    return !mode.empty() && mode.size() <= kLongestModeName &&
           std::none_of(mode.begin(), mode.end(), [](char c) {
               // Where char is signed, the bytes of a UTF-8 letter are negative and would count as
               // control characters without this cast.
               const auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7F;
           });
}

// Only the mode goes through csvText: the time, the rating and the source words hold no comma or
// quote.
std::string ratingsLine(const Checkpoint& checkpoint, CheckpointMark mark) {
    return stampText(checkpoint.time) + ',' + csvText(checkpoint.mode) + ',' +
           typedRatingText(checkpoint.mmr) + ',' +
           std::string(mark == CheckpointMark::typed ? kTyped : kTakenBack);
}

Ratings parseRatings(std::string_view bytes) {
    Ratings ratings;
    // An empty file has no checkpoints and no refused line either; appendCheckpoint gives such a
    // file its header.
    if (bytes.empty()) {
        return ratings;
    }
    if (!startsAsRatingsFile(bytes)) {
        ratings.refused.push_back(
            {1, "not a ratings file: the first line is not " + std::string(kRatingsHeader)});
        return ratings;
    }
    const auto text = withoutByteOrderMark(bytes);
    std::size_t at = 0;
    nextLine(text, at);
    CsvReader csv;
    // The checkpoints with their line numbers, taken back ones marked, in line order.
    std::vector<std::pair<ReadLine, bool>> read;
    // Empty lines are passed over but still counted, so the number given with a refusal is the
    // line an editor shows.
    for (std::size_t number = 2; at < text.size(); ++number) {
        const auto line = nextLine(text, at);
        if (line.empty()) {
            continue;
        }
        auto result = readLine(csv, line);
        if (auto* reason = std::get_if<std::string>(&result)) {
            ratings.refused.push_back({number, std::move(*reason)});
            continue;
        }
        auto& readOne = std::get<ReadLine>(result);
        if (readOne.mark == CheckpointMark::typed) {
            read.emplace_back(std::move(readOne), false);
            continue;
        }
        // The latest standing checkpoint it names is taken back.
        const auto& wanted = readOne.checkpoint;
        // Searched from the end and among standing ones only: a checkpoint typed twice and taken
        // back once still stands once, and a second "taken back" line finds the other. Comparing
        // the ratings with == works because both were read from decimal text by the same function.
        const auto taken = std::find_if(read.rbegin(), read.rend(), [&wanted](const auto& one) {
            const auto& held = one.first.checkpoint;
            return !one.second && held.time == wanted.time && held.mode == wanted.mode &&
                   held.mmr == wanted.mmr;
        });
        if (taken == read.rend()) {
            ratings.refused.push_back({number, "takes back no checkpoint on a line before it"});
            continue;
        }
        taken->second = true;
        ++ratings.takenBack;
    }
    for (auto& [line, takenBack] : read) {
        if (!takenBack) {
            ratings.checkpoints.push_back(std::move(line.checkpoint));
        }
    }
    // Lines may stand in any order of time. The stable sort leaves those of the same second in
    // line order.
    std::stable_sort(ratings.checkpoints.begin(), ratings.checkpoints.end(),
                     [](const Checkpoint& a, const Checkpoint& b) { return a.time < b.time; });
    return ratings;
}

// Success says only that the bytes were read: a file with another header comes back as Ratings
// with one refused line.
system::Result<Ratings> readRatingsFile(const std::filesystem::path& path) {
    auto read = system::readFileBounded(path, kLargestRatingsFile);
    if (read.failedWith(std::errc::no_such_file_or_directory)) {
        return Ratings{};
    }
    if (read.failedWith(std::errc::file_too_large)) {
        return system::Failure{read.failure().code, "too large for a ratings file"};
    }
    if (!read) {
        return system::Failure{read.failure().code, "cannot read: " + read.error()};
    }
    return parseRatings(*read);
}

system::Result<void> appendCheckpoint(const std::filesystem::path& path,
                                      const Checkpoint& checkpoint, CheckpointMark mark) {
    const auto invalid = std::make_error_code(std::errc::invalid_argument);
    if (!isCheckpointMode(checkpoint.mode)) {
        return system::Failure{invalid, "not a game mode a ratings line can hold"};
    }
    // The texts about to be written are read back by the reader's own rules: -1 fails on its sign,
    // and 3000.004 passes because it is written as 3000.
    if (!parseTypedRating(typedRatingText(checkpoint.mmr)) ||
        !parseMatchTime(stampText(checkpoint.time))) {
        return system::Failure{invalid, "not a rating and time a ratings line can hold"};
    }
    auto file = system::openForAppending(path);
    if (!file) {
        return openFailure(file.failure());
    }
    // One byte more than allowed, so that a file over the limit can be told from one exactly at
    // it.
    auto held = file->readUpTo(kLargestRatingsFile + 1);
    if (!held) {
        return system::Failure{held.failure().code, "cannot be read: " + held.error()};
    }
    if (held->size() > kLargestRatingsFile) {
        return system::Failure{std::make_error_code(std::errc::file_too_large),
                               "too large for a ratings file"};
    }
    std::string bytes;
    if (held->empty()) {
        bytes = std::string(kRatingsHeader) + '\n';
    } else if (!startsAsRatingsFile(*held)) {
        return system::Failure{invalid, "not a ratings file: it starts with another line than " +
                                            std::string(kRatingsHeader)};
    } else if (!held->ends_with('\n') && !held->ends_with('\r')) {
        bytes = "\n"; // a line cut off stays a line of its own, refused when read
    }
    bytes += ratingsLine(checkpoint, mark) + '\n';
    // One write, so that the line is in the file whole or not at all.
    auto written = file->writeAll(withSystemLineEnds(std::move(bytes)));
    // Closed before either result is looked at, since a system may report a failed write only on
    // closing. When both fail, the write's reason is the one given.
    auto closed = file->close();
    if (!written) {
        return system::Failure{written.failure().code, "cannot be written: " + written.error()};
    }
    if (!closed) {
        return system::Failure{closed.failure().code, "cannot be written: " + closed.error()};
    }
    return {};
}

} // namespace scorvane
