#pragma once

#include "matchfile/FileReading.h"
#include "matchfile/MatchFile.h"
#include "matchfile/RatingsFile.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scorvane::report {

struct SkippedFile {
    std::filesystem::path path;
    std::string reason;
};

struct SeasonFile {
    std::filesystem::path path;
    MatchTime time = 0;
    std::uint32_t mode = 0;
    std::uint32_t firstRow = 0;
    std::uint32_t rowCount = 0;
    std::uint32_t identityOffset = 0;
    std::uint32_t identityLength = 0;
    // False for a match without a winner: no row says Win 1 (see hasWinner).
    bool decided = true;
};

struct SeasonRow {
    std::uint32_t file = 0;
    std::uint32_t name = 0;
    std::uint32_t ratingOffset = 0;
    std::uint32_t ratingLength = 0;
    PlayerStats stats;
};

// A match file as the season takes it, read once and kept: a program whose season follows a
// folder sums it again from these as files change, without reading or parsing them again.
struct ReadMatch {
    MatchTime time = 0;
    std::string text; // the game mode, then the rows' names and ratings, which they point into
    std::uint32_t modeLength = 0;
    std::vector<PlayerLine> players;

    std::string_view mode() const { return std::string_view(text).substr(0, modeLength); }
    friend bool operator==(const ReadMatch&, const ReadMatch&) = default;
};

// The match the parser took last, to keep.
ReadMatch readMatch(const MatchFileParser& parsed);

// Every match read so far, every row of every player in them, and the files that were not
// match files. A match is kept once, from the first file that holds it: a file with the same
// match as an earlier one (see matchIdentity) counts as a copy. Names and game modes are
// stored once each and rows refer to them by number.
class Season {
public:
    static constexpr std::size_t kLargestFile = kLargestMatchFile;

    // False, with the file kept among the skipped ones, when it is not a match file.
    bool add(const std::filesystem::path& path, std::string_view bytes);
    // A match file read before, in the same order as bytes would be: the season is the same.
    // Gives the number in files() of the file that holds the match, an earlier one for a copy.
    std::uint32_t add(const std::filesystem::path& path, const ReadMatch& match);
    // The match another season holds in its file number `file`, as the file at path: a season
    // summed again from the one before it, without the files' bytes. Gives what add gives.
    std::uint32_t add(const std::filesystem::path& path, const Season& from, std::uint32_t file);
    // Room for a season as large as another, so summing it again moves nothing.
    void reserveLike(const Season& other);
    bool read(const std::filesystem::path& path);
    // Keeps a file that could not be read among the skipped ones, with the reason.
    void skip(const std::filesystem::path& path, std::string reason);
    // The ratings the player typed in (ratings.csv), in place of those held before.
    void setCheckpoints(std::vector<Checkpoint> checkpoints) {
        checkpoints_ = std::move(checkpoints);
    }

    const std::vector<SeasonFile>& files() const { return files_; }
    const std::vector<SeasonRow>& rows() const { return rows_; }
    const std::vector<SkippedFile>& skipped() const { return skipped_; }
    const std::vector<Checkpoint>& checkpoints() const { return checkpoints_; } // by time
    // Match files passed over because an earlier file holds the same match.
    std::size_t copies() const { return copies_; }
    std::string_view identity(const SeasonFile& file) const {
        return std::string_view(identities_).substr(file.identityOffset, file.identityLength);
    }
    std::size_t nameCount() const { return names_.texts.size(); }
    std::size_t modeCount() const { return modes_.texts.size(); }
    std::string_view name(std::uint32_t id) const { return names_.texts[id]; }
    std::string_view mode(std::uint32_t id) const { return modes_.texts[id]; }
    // The row's MMR cell as the file wrote it.
    std::string_view ratingText(const SeasonRow& row) const {
        return std::string_view(ratingTexts_).substr(row.ratingOffset, row.ratingLength);
    }

private:
    // Keeps the match whose identity is in identity_, unless a file kept before holds it;
    // gives the number of the file that holds it.
    template <class Rows, class Name, class Rating>
    std::uint32_t keep(const std::filesystem::path& path, MatchTime time, std::string_view mode,
                       const Rows& rows, Name name, Rating rating);

    struct Table {
        std::deque<std::string> texts; // a deque: views into it stay valid as it grows
        std::unordered_map<std::string_view, std::uint32_t> ids;
        std::uint32_t id(std::string_view text);
    };

    MatchFileParser parser_;
    std::string buffer_;
    Table names_;
    Table modes_;
    std::string ratingTexts_;
    std::string identity_;
    std::string identities_;
    std::unordered_multimap<std::size_t, std::uint32_t> byIdentity_; // its hash to the file
    std::size_t copies_ = 0;
    std::vector<SeasonFile> files_;
    std::vector<SeasonRow> rows_;
    std::vector<SkippedFile> skipped_;
    std::vector<Checkpoint> checkpoints_;
};

} // namespace scorvane::report
