#pragma once

#include "CsvReader.h"
#include "PlayerRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scorvane {

// One player's row, the name and the rating's text kept as ranges of MatchFileParser's text.
struct PlayerLine {
    std::uint32_t nameOffset = 0;
    std::uint32_t nameLength = 0;
    std::uint32_t ratingOffset = 0;
    std::uint32_t ratingLength = 0;
    PlayerStats stats;

    friend bool operator==(const PlayerLine&, const PlayerLine&) = default;
};

// A match time YYYYMMDDThhmmss as the number YYYYMMDDhhmmss, so times and dates compare as
// numbers; the date is time / 1000000.
using MatchTime = std::uint64_t;

// Match times and dates start at the year the system clocks count from; four digits end them.
inline constexpr unsigned kFirstYear = 1970;

// YYYYMMDDThhmmss with a real calendar date from kFirstYear on and clock time, or nothing.
std::optional<MatchTime> parseMatchTime(std::string_view text);

// The local clock now, as match files stamp their time.
MatchTime localNow();

// A text cell as the player typed it: the plug-in puts a ' before a leading = + - @ tab CR or
// LF so spreadsheets do not run it, and that one ' comes off again here.
std::string_view unprefixed(std::string_view cell);

class MatchFileParser;

// What makes a match the one it is, whatever its file is named or wherever it lies: its time
// stamp and game mode and every row, each cell as read, in a form two files of one match
// share byte for byte (whatever their line ends). Replaces what identity held.
void matchIdentity(const MatchFileParser& parsed, std::string& identity);
// The same of a match kept apart from its parser: each line's name as a range of names, its
// rating as a range of ratings.
void matchIdentity(MatchTime time, std::string_view mode, const std::vector<PlayerLine>& players,
                   std::string_view names, std::string_view ratings, std::string& identity);

// Reads match files as the plug-in writes them. One parser serves any number of files and
// keeps its buffers between them, so a season of small files costs no allocations per row.
class MatchFileParser {
public:
    // Nothing when the bytes are one match file, else why they are not. The results below
    // stay valid until the next call.
    std::optional<std::string> parse(std::string_view bytes);

    // Whether bytes, the start of a file, begin with the match file header as parse() reads
    // it: such a file is taken for a match file, whole or not.
    bool startsAsMatchFile(std::string_view start);

    MatchTime time() const { return time_; }
    std::string_view mode() const { return mode_; }
    // After parse() took the bytes: nothing when they end as a finished match file does, with
    // a player row and a line end after the last line (LF, CR LF or a lone CR, as CsvReader
    // reads them), else what is missing. The report takes such a file as it is; the watch
    // waits for its writer to finish it.
    std::optional<std::string> unfinished() const;
    // After a refusal: the first line is whole and is not the header, which no later write
    // to the file can mend.
    bool foreign() const { return foreign_; }
    const std::vector<PlayerLine>& players() const { return players_; }
    std::string_view name(const PlayerLine& line) const {
        return std::string_view(names_).substr(line.nameOffset, line.nameLength);
    }
    // The MMR cell as written, for views that pass it on unchanged.
    std::string_view ratingText(const PlayerLine& line) const {
        return std::string_view(ratings_).substr(line.ratingOffset, line.ratingLength);
    }

private:
    friend void matchIdentity(const MatchFileParser& parsed, std::string& identity);

    bool isHeader() const;
    std::optional<std::string> readPlayer();

    CsvReader csv_;
    std::size_t firstPlayerRow_ = 0;

    bool lastLineEnded_ = false;
    bool foreign_ = false;
    MatchTime time_ = 0;
    std::string timeText_;
    std::string mode_;
    std::string names_;
    std::string ratings_;
    std::vector<PlayerLine> players_;
};

} // namespace scorvane
