#pragma once

#include "season/Season.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scorvane::report {

inline constexpr std::size_t kMatchesPerPage = 50;
inline constexpr std::size_t kMostMatchesPerPage = 200;

// Which page of the match list to give: the matches older than a cursor, of a game mode, with
// a player whose name holds a text, newest first.
struct MatchListQuery {
    std::optional<MatchTime> beforeTime;
    // Within beforeTime's second, only the files before this one in path order: its path
    // below the save folder, '/' between its folders.
    std::optional<std::string> beforeFile;
    std::optional<std::string> mode; // the game mode's text, whole
    // Part of a player's name, teammate or opponent; ASCII letters match in either case.
    std::optional<std::string> name;
    std::size_t limit = kMatchesPerPage;
};

// The match list's parameters as a query gives them, each nothing when absent: before as next
// gives it (YYYY-MM-DD hh:mm:ss, then '|' and the file when next names one), limit a whole
// number from 1 to kMostMatchesPerPage, mode and name not empty. Nothing, with the reason,
// otherwise.
std::optional<MatchListQuery> readMatchListQuery(std::optional<std::string_view> before,
                                                 std::optional<std::string_view> mode,
                                                 std::optional<std::string_view> name,
                                                 std::optional<std::string_view> limit,
                                                 std::string& error);

// The season's matches as the list reads them, made once per change of the season.
struct MatchIndex {
    // The kept match files newest first, as their numbers in season.files(): by time, and
    // within a second by path, the last first.
    std::vector<std::uint32_t> newestFirst;
    std::vector<std::uint32_t> place; // a file's place in newestFirst, by its number
    // The files each name is in, by the name's number: those of name n are from
    // nameStarts[n] up to nameStarts[n + 1] in nameFiles. A name asked for is then found
    // without reading every row of the career.
    std::vector<std::uint32_t> nameStarts;
    std::vector<std::uint32_t> nameFiles;
};
MatchIndex indexMatches(const Season& season);

// One page of the match list as JSON: {"player", "matches": [...], "next"}, each match with its
// file below folder, time, mode, the player's result and team (null when they are not in it)
// and both teams' rows as the file has them; next is the cursor of the page after, or null
// when no older match is of the same filters. index is indexMatches(season).
std::string renderMatchList(const Season& season, const MatchIndex& index,
                            const std::optional<std::string>& player,
                            const std::filesystem::path& folder, const MatchListQuery& query);

// One match of the season as a page of the list gives it: season.files()[file].
std::string seasonMatchJson(const Season& season, std::uint32_t file,
                            const std::optional<std::string>& player,
                            const std::filesystem::path& folder);

// YYYY-MM-DD hh:mm:ss.
std::string readableTime(MatchTime time);

} // namespace scorvane::report
