/*
 * Checks the small rules applied to a match's rows: their order, which team a score is measured
 * against, and whether anyone won. The ordering tests give each row a tag and compare the tags as
 * a string, which makes the order of rows with equal keys visible. The winner test puts the same
 * results through both row types.
 */
#include "matchfile/MatchRules.h"
#include "matchfile/MatchFile.h"
#include "matchfile/PlayerRecord.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace scorvane {
namespace {

struct Row {
    std::string key;
    char tag = ' ';
};

// Takes the rows by value, since they are ordered in place and the caller still needs its own in
// the original order.
std::string tagsInOrder(std::vector<Row> rows) {
    orderRows(std::span(rows), [](const Row& row) { return row.key; });
    std::string tags;
    for (const Row& row : rows) {
        tags += row.tag;
    }
    return tags;
}

TEST(OrderRows, GoesByTheKeysAsTextAndKeepsTheOrderOfEqualKeys) {
    // Text goes character by character: "10" comes before "18446744073709551615" as '0' is below
    // '8', then the id starting with 7, then "9", giving "cdba". The key "0" needs no rule of its
    // own to come first.
    const struct {
        const char* why;
        std::vector<Row> rows;
        std::string order;
    } cases[] = {
        {"none", {}, ""},
        {"one", {{"7", 'a'}}, "a"},
        {"as text, not as numbers",
         {{"9", 'a'}, {"76561198000000002", 'b'}, {"10", 'c'}, {"18446744073709551615", 'd'}},
         "cdba"},
        {"no id first, as they came",
         {{"5", 'a'}, {"0", 'b'}, {"1", 'c'}, {"0", 'd'}, {"0", 'e'}},
         "bdeca"},
        {"equal keys as they came", {{"5", 'a'}, {"5", 'b'}, {"3", 'c'}, {"5", 'd'}}, "cabd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tagsInOrder(c.rows), c.order) << c.why;
    }
}

TEST(OrderRows, ALargerMatchIsOrderedAlike) {
    // Past a lobby's size the sort changes; the order may not.
    for (const std::size_t size : {31u, 32u, 33u, 64u}) {
        const char* keys[] = {"2", "10", "0", "1"};
        std::vector<Row> rows;
        for (std::size_t i = 0; i < size; ++i) {
            // The step of 7 deals the keys out as 2, 1, 0, 10 and round again, so equal keys lie
            // four rows apart. The tags run from '!' up and differ for all 64 rows.
            rows.push_back({keys[i * 7 % 4], static_cast<char>('!' + i)});
        }
        // Collected key by key in text order, each time from the first row to the last, so it
        // keeps equal keys as they came without sorting.
        std::string expected;
        for (const char* key : {"0", "1", "10", "2"}) {
            for (const Row& row : rows) {
                if (row.key == key) {
                    expected += row.tag;
                }
            }
        }
        EXPECT_EQ(tagsInOrder(rows), expected) << size << " rows";
    }
}

TEST(OtherTeam, Team0PlaysTeam1AndAnyOtherTeamIsMeasuredAgainstTeam0) {
    const struct {
        std::int32_t own;
        std::int32_t other;
    } cases[] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {255, 0}, {-1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(otherTeam(c.own), c.other) << c.own;
    }
}

// A match where no row says Win 1 had no winner; rows as the reader keeps them or as a
// recorder hands them over.
TEST(MatchWinner, IsKnownByAnyRowThatWon) {
    struct Case {
        const char* what;
        std::vector<bool> wins;
        bool decided;
    };
    const Case cases[] = {
        {"the other team won", {false, true, true}, true},
        {"this row's team won", {true, false}, true},
        {"every row Win 0", {false, false, false, false}, false},
        {"no rows", {}, false},
    };
    for (const auto& c : cases) {
        std::vector<PlayerRecord> records;
        std::vector<PlayerLine> lines;
        // The same result goes into both types: the record holds the win itself, the parsed line
        // within its stats.
        for (const bool win : c.wins) {
            records.emplace_back().win = win;
            lines.emplace_back().stats.win = win;
        }
        EXPECT_EQ(hasWinner(records), c.decided) << c.what;
        EXPECT_EQ(hasWinner(lines), c.decided) << c.what;
    }
}

} // namespace
} // namespace scorvane
