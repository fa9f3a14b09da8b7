/*
 * Splits a buffer into CSV records without copying it: each field is an offset and length into the
 * caller's input, or into unescaped_ when doubled quotes had to be collapsed. start() resets
 * everything, and each next() drops the spans of the record before it. next() picks a field reader
 * by the field's first byte, then judges the byte where that reader stopped: another field, the
 * end of the record or a fault. A fault stays in error_, so next() keeps returning false until
 * start().
 */
#include "CsvReader.h"

#include <array>
#include <cstring>

namespace scorvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Bytes that end an unquoted field, or are a fault in one.
constexpr std::array<bool, 256> kStopsUnquoted = [] {
    std::array<bool, 256> stops{};
    for (const char c : {',', '\n', '\r', '"'}) {
        stops[static_cast<unsigned char>(c)] = true;
    }
    return stops;
}();

} // namespace

void CsvReader::start(std::string_view bytes) {
    input_ = bytes;
    // Only the position moves past the mark; input_ stays whole, since spans count from its first
    // byte.
    at_ = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    record_ = 0;
    blank_ = false;
    lineEnded_ = false;
    spans_.clear();
    unescaped_.clear();
    error_.reset();
}

bool CsvReader::next() {
    spans_.clear();
    unescaped_.clear();
    blank_ = false;
    lineEnded_ = false;
    // Tested after the spans are cleared, so size() is 0 once the input is used up.
    if (error_ || at_ >= input_.size()) {
        return false;
    }
    ++record_;
    const std::size_t recordStart = at_;
    for (;;) {
        if (input_[at_] == '"') {
            if (!quotedField()) {
                return false;
            }
        } else {
            unquotedField();
        }
        if (at_ == input_.size()) {
            return true;
        }
        const char c = input_[at_];
        if (c == ',') {
            ++at_;
            if (at_ == input_.size()) {
                // A comma last in the input still opens one more, empty, field.
                spans_.push_back({at_, 0, false});
                return true;
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            // A line of "" has moved at_ by two and so is not blank.
            blank_ = at_ == recordStart;
            lineEnded_ = true;
            ++at_;
            // CR LF is taken as one line end; a leftover LF would count as a blank record and
            // shift the row numbers.
            if (c == '\r' && at_ < input_.size() && input_[at_] == '\n') {
                ++at_;
            }
            return true;
        }
        // Only a quote can stop an unquoted field here; quotedField() refuses the rest.
        return fail("a quote inside an unquoted cell");
    }
}

void CsvReader::unquotedField() {
    const std::size_t start = at_;
    const auto* bytes = reinterpret_cast<const unsigned char*>(input_.data());
    // Indexed by unsigned byte: as a signed char, a UTF-8 byte above 0x7F would be a negative
    // index.
    while (at_ < input_.size() && !kStopsUnquoted[bytes[at_]]) {
        ++at_;
    }
    spans_.push_back({start, at_ - start, false});
}

bool CsvReader::quotedField() {
    ++at_; // the opening quote
    std::size_t start = at_;
    bool unescaped = false;
    // An offset, not a pointer, because append may move the buffer.
    std::size_t unescapedStart = 0;
    for (;;) {
        const void* found = std::memchr(input_.data() + at_, '"', input_.size() - at_);
        if (found == nullptr) {
            return fail("a quoted cell never ends");
        }
        const auto quote =
            static_cast<std::size_t>(static_cast<const char*>(found) - input_.data());
        if (quote + 1 < input_.size() && input_[quote + 1] == '"') {
            // A doubled quote: the field is copied out from here on, keeping one quote.
            if (!unescaped) {
                unescaped = true;
                unescapedStart = unescaped_.size();
            }
            // The copy takes in the first quote of the pair: "a""b" appends a" and then b.
            unescaped_.append(input_.substr(start, quote + 1 - start));
            at_ = start = quote + 2;
            continue;
        }
        at_ = quote + 1;
        if (unescaped) {
            unescaped_.append(input_.substr(start, quote - start));
            spans_.push_back({unescapedStart, unescaped_.size() - unescapedStart, true});
        } else {
            spans_.push_back({start, quote - start, false});
        }
        break;
    }
    // next() relies on this: after a quoted field it finds a comma, a line end or the end of the
    // input.
    if (at_ < input_.size() && input_[at_] != ',' && input_[at_] != '\r' && input_[at_] != '\n') {
        return fail("text after a closing quote");
    }
    return true;
}

bool CsvReader::fail(std::string_view what) {
    error_ = "broken quoting in row " + std::to_string(record_) + ": " + std::string(what);
    spans_.clear();
    return false;
}

} // namespace scorvane
