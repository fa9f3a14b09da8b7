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

// What tells one match written from another: its MatchGuid, and a digest of its mode and rows
// but for the time stamp. A private lobby keeps its MatchGuid for a rematch, whose figures
// differ. The rows are the same whichever side the recorder took as its own, so the same match
// recorded from the other side is the same match.
struct MatchIdentity {
    std::string guid; // as a token of the record: printable, without spaces
    std::string digest;
    // The digests a record written before the digest left out the side's score holds for this
    // match: one for each side taken as its own.
    std::vector<std::string> earlierDigests;

    bool operator==(const MatchIdentity& other) const {
        return guid == other.guid && digest == other.digest;
    }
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

    // The match is in the record, under its digest or one of its earlier digests.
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
