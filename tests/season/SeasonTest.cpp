#include "season/Season.h"

#include "MatchFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using report::Season;

// Everything a season holds of its files, texts in place of the numbers they are stored by.
std::vector<std::string> contents(const Season& season) {
    std::vector<std::string> out = {"copies " + std::to_string(season.copies())};
    for (const auto& file : season.files()) {
        out.push_back("file " + file.path.generic_string() + " " + std::to_string(file.time) + " " +
                      std::string(season.mode(file.mode)) + " " + std::to_string(file.rowCount) +
                      (file.decided ? " decided" : " open") + " " +
                      std::to_string(season.identity(file).size()));
    }
    for (const auto& row : season.rows()) {
        const auto& stats = row.stats;
        out.push_back("row " + std::to_string(row.file) + " " + std::string(season.name(row.name)) +
                      " " + std::string(season.ratingText(row)) + " " + std::to_string(stats.team) +
                      " " + std::to_string(stats.score) + " " + std::to_string(stats.goals) + " " +
                      std::to_string(stats.mvp) + " " + std::to_string(stats.win) + " " +
                      (std::isnan(stats.mmr) ? std::string("nan") : std::to_string(stats.mmr)));
    }
    for (const auto& skipped : season.skipped()) {
        out.push_back("skipped " + skipped.path.generic_string() + " " + skipped.reason);
    }
    return out;
}

// A program that keeps each file's match and sums the season again from them gets the season a
// reading of the files' bytes gives: copies (whatever their line ends), names a spreadsheet
// would run, ratings that are no number, a match without a winner, files that are no match.
TEST(SeasonFromReadMatches, EqualsTheSeasonOfTheFilesBytes) {
    auto first = duel("20261215T203000", "Ranked Doubles", true, 900.0f);
    first.players.push_back(player("=HYPERLINK(\"x\")", 0, NAN));
    first.players.push_back(player("Zoë, \"the\" wall", 1, 1234.5f));
    auto copy = first;
    copy.crlf = true;
    auto level = duel("20261215T204000", "Private", false, 700.0f);
    level.winningTeam = -1;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.csv", matchFileBytes(first)},
        {"b.csv", "Timestamp,Game mode\n"},
        {"c.csv", matchFileBytes(copy)},
        {"d.csv", matchFileBytes(level)},
        {"e.csv", matchFileBytes(duel("20261214T100000", "Duel", false, 880.0f))},
        {"f.csv", "name,age\nNova7,19\n"},
    };

    Season fromBytes;
    Season fromMatches;
    MatchFileParser parser;
    std::vector<std::optional<std::uint32_t>> holders;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        fromBytes.add(name, bytes);
        if (auto reason = parser.parse(bytes)) {
            fromMatches.skip(name, *reason);
            holders.emplace_back();
        } else {
            holders.push_back(fromMatches.add(name, report::readMatch(parser)));
        }
    }
    const auto expected = contents(fromBytes);
    EXPECT_EQ(contents(fromMatches), expected);
    // The copy is held by the first file of its match.
    EXPECT_EQ(holders[2], holders[0]);

    // Summed again from the season before, as when a file changes: the same season, and with
    // the first file gone its copy holds the match.
    Season again;
    again.reserveLike(fromMatches);
    Season without;
    for (std::size_t at = 0; at < files.size(); ++at) {
        const auto& name = files[at].first;
        for (auto* season : {&again, &without}) {
            if (season == &without && at == 0) {
                continue;
            }
            if (holders[at]) {
                season->add(name, fromMatches, *holders[at]);
            } else {
                season->skip(name, fromMatches.skipped()[at == 1 ? 0 : 1].reason);
            }
        }
    }
    EXPECT_EQ(contents(again), expected);
    Season bytesWithout;
    for (std::size_t at = 1; at < files.size(); ++at) {
        bytesWithout.add(files[at].first, files[at].second);
    }
    EXPECT_EQ(contents(without), contents(bytesWithout));
    EXPECT_EQ(fromBytes.copies(), 1u);
    EXPECT_EQ(fromBytes.skipped().size(), 2u);
    // The parser's buffers are reused for the next file: a kept match owns its texts.
    const auto kept = contents(fromMatches);
    EXPECT_NE(std::find_if(kept.begin(), kept.end(),
                           [](const std::string& line) {
                               return line.starts_with("row 0 =HYPERLINK(\"x\") nan ");
                           }),
              kept.end());
}

} // namespace
} // namespace scorvane::test
