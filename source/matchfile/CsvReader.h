#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scorvane {

// Reads comma-separated text strictly, one record at a time, straight from a buffer the
// caller keeps alive until the next start().
//
// - Fields are separated by commas and records by LF, CR LF or a lone CR.
// - A field in double quotes may hold commas, CR, LF and doubled quotes ("" for one ").
// - Nothing is trimmed: spaces and tabs belong to the field.
// - The last record may end without a line end.
// - A UTF-8 byte-order mark at the very start is passed over, as spreadsheets write one.
// - A blank line is a record of one empty field, marked blank() so a caller can pass over it.
//
// Refused, with the record's number: a quote inside an unquoted field, anything but a comma
// or a line end after a closing quote, and a quoted field that never ends.
class CsvReader {
public:
    // Starts over on new bytes; the buffers of earlier inputs are kept for reuse.
    void start(std::string_view bytes);

    // Reads the next record. False at the end of the input, or at a fault: error() tells.
    bool next();

    std::size_t size() const { return spans_.size(); }
    std::string_view field(std::size_t index) const {
        const auto& span = spans_[index];
        return {(span.unescaped ? unescaped_.data() : input_.data()) + span.offset, span.length};
    }
    // The record's line held no byte at all (a line of "" is not blank).
    bool blank() const { return blank_; }
    // The record ended in a line end (LF, CR LF or a lone CR), not at the end of the input: a
    // writer that stops there has finished it.
    bool lineEnded() const { return lineEnded_; }
    // The current record's number from 1, blank lines counted.
    std::size_t record() const { return record_; }
    // Why the input was given up on, or nothing.
    const std::optional<std::string>& error() const { return error_; }

private:
    struct Span {
        std::size_t offset;
        std::size_t length;
        bool unescaped; // in unescaped_, else in the input
    };

    bool quotedField();
    void unquotedField();
    bool fail(std::string_view what);

    std::string_view input_;
    std::size_t at_ = 0;
    std::size_t record_ = 0;
    bool blank_ = false;
    bool lineEnded_ = false;
    std::vector<Span> spans_;
    // Quoted fields with doubled quotes, written out without them.
    std::string unescaped_;
    std::optional<std::string> error_;
};

} // namespace scorvane
