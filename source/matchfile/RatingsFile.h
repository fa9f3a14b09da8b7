#pragma once

#include "MatchFile.h"
#include "system/Result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ratings.csv in the save folder: the ratings the player saw in the game and typed in, since
// the game's stream carries none. It only ever grows: a checkpoint taken back stays, and a later
// line with the same time, mode and rating, marked "taken back", takes it back.
//
//   Timestamp,Game mode,MMR,Source
//   20261218T210512,Ranked Doubles 2v2,1043.5,typed
//   20261218T211900,Ranked Doubles 2v2,1050,typed
//   20261218T211900,Ranked Doubles 2v2,1050,taken back
namespace scorvane {

inline constexpr std::string_view kRatingsFileName = "ratings.csv";
inline constexpr std::string_view kRatingsHeader = "Timestamp,Game mode,MMR,Source";
// A line is about 50 bytes: room for twenty thousand checkpoints.
inline constexpr std::size_t kLargestRatingsFile = 1024 * 1024;
// The game's ratings stay well below it; a larger number is a typing slip.
inline constexpr double kHighestTypedRating = 3000.0;
inline constexpr std::size_t kLongestModeName = 64;

// A rating the player saw for a game mode at a time.
struct Checkpoint {
    MatchTime time = 0;
    std::string mode;
    double mmr = 0.0;
};

// What a line does with its checkpoint: puts it in, or takes an earlier one back.
enum class CheckpointMark { typed, takenBack };

struct RefusedLine {
    std::size_t line = 0; // from 1, the header being line 1
    std::string reason;
};

struct Ratings {
    std::vector<Checkpoint> checkpoints; // those not taken back, by time then line
    std::size_t takenBack = 0;
    std::vector<RefusedLine> refused; // in line order
};

// The ratings file's name, which no match file has: walks and watches pass it over.
bool isRatingsFileName(const std::filesystem::path& path);
// Whether bytes, the start of a file, begin with the ratings file's header.
bool startsAsRatingsFile(std::string_view start);

// A rating as the player may type it: digits, at most two decimals after a point, 0 to
// kHighestTypedRating; no sign, exponent, space or other spelling.
std::optional<double> parseTypedRating(std::string_view text);
// The rating with the decimals it needs, at most two: 1043.5, 1050.
std::string typedRatingText(double mmr);
// A game mode a line can hold: 1 to kLongestModeName bytes, no control character.
bool isCheckpointMode(std::string_view mode);

// The line of ratings.csv for a checkpoint, without its line end.
std::string ratingsLine(const Checkpoint& checkpoint, CheckpointMark mark);

// Reads the bytes of a ratings file: a line that is not a checkpoint is refused with its
// number and why, and the others are read. A file that does not start with the header is
// refused whole at line 1.
Ratings parseRatings(std::string_view bytes);

// The ratings file at path; nothing there reads as no checkpoint. Fails, in the ratings
// file's words, when it is too large or cannot be read.
system::Result<Ratings> readRatingsFile(const std::filesystem::path& path);

// Adds the checkpoint's line to the ratings file at path, made with its header when missing,
// in one write, so a crash leaves whole lines only; a line left without its end by a crash
// before is ended first. Only a file of its own that starts with the ratings header is added
// to: a link, a file with another name, a folder, or any other file (a match file among them)
// fails it and is not written. A mode or rating a line cannot hold fails with
// std::errc::invalid_argument.
system::Result<void> appendCheckpoint(const std::filesystem::path& path,
                                      const Checkpoint& checkpoint, CheckpointMark mark);

} // namespace scorvane
