#pragma once

#include "MatchAssembly.h"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scorvane::recorder {

// What tells one match written from another: its MatchGuid, and a digest of its rows but for
// the time stamp. A private lobby keeps its MatchGuid for a rematch, whose figures differ.
struct MatchIdentity {
    std::string guid; // as a token of the record: printable, without spaces
    std::string digest;

    bool operator==(const MatchIdentity&) const = default;
};

// Nothing for a match the stream gave no MatchGuid: such a match cannot be told again.
std::optional<MatchIdentity> identityOf(const EndedMatch& match);

// The record of the matches written into a save folder, kept in a file of its own there so
// that no match is written twice, also across runs: the newest kMostKept, oldest first.
class RecordedMatches {
public:
    static constexpr std::size_t kMostKept = 5000;
    // Far above kMostKept lines: a larger file is not this record.
    static constexpr std::size_t kLargestFile = 2 * 1024 * 1024;

    // Reads the record at file; a missing one is an empty record. What was passed over (a line
    // that is not a match's, a file too large to be the record) goes to notes.
    void load(const std::filesystem::path& file, std::vector<std::string>& notes);
    // The record's text read as load() reads a file.
    void read(std::string_view bytes, const std::string& source, std::vector<std::string>& notes);

    bool contains(const MatchIdentity& match) const;
    // Adds the match and writes the file anew in one step. Nothing, else why the file could
    // not be written (the match is kept for this run all the same).
    std::optional<std::string> add(const MatchIdentity& match);

    std::string text() const;

private:
    std::filesystem::path file_;
    std::deque<MatchIdentity> matches_;
};

} // namespace scorvane::recorder
