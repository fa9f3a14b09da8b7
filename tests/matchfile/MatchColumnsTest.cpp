/*
 * Holds the column table, the row writer and the parser to one another. One test builds each row
 * cell by cell from the table and wants the same bytes from the row writer; the other writes rows,
 * parses them and wants equal records back. Both draw on the same rows of awkward values.
 */
#include "matchfile/MatchColumns.h"
#include "matchfile/CsvFormat.h"
#include "matchfile/MatchFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace scorvane {
namespace {

// Every field its own value, so a column that writes or reads the wrong field shows. The
// ratings are ones six significant digits hold whole.
PlayerRecord distinct(std::string name, double mmr) {
    PlayerRecord record;
    static_cast<PlayerStats&>(record) = {1, 452, 2, 3, 4, 5, 6, 7, 8, true, mmr};
    record.name = std::move(name);
    return record;
}

// Names with quotes, a comma, a line break, a leading sign or nothing at all, next to the smallest
// and largest 32-bit numbers and an infinite rating.
const PlayerRecord kRows[] = {
    distinct("Nova7", 1500.5),
    distinct("=Quill, \"Q\"", 987.25),
    distinct("two\nlines", -0.5),
    {{255, -5, 0, 0, 0, 0, std::numeric_limits<std::int32_t>::min(),
      std::numeric_limits<std::int32_t>::max(), -7, false, 1e+06},
     "-Zen"},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, false, std::numeric_limits<double>::infinity()}, ""},
};

TEST(MatchColumns, TheRowWriterWritesEveryColumnAsTheTableSays) {
    std::vector<PlayerRecord> rows(std::begin(kRows), std::end(kRows));
    // NaN is unequal even to itself, so this row is added here and kept out of kRows, whose
    // records are compared after reading back.
    rows.push_back(distinct("Unrated", std::numeric_limits<double>::quiet_NaN()));
    for (const PlayerRecord& record : rows) {
        std::string cells;
        for (const Column& column : kColumns) {
            // An empty string marks the first cell. That works because the first column, the
            // timestamp, is never empty here.
            if (!cells.empty()) {
                cells += ',';
            }
            appendCell(cells, column, "20261215T203000", "@Mode", record);
        }
        EXPECT_EQ(formatRow("20261215T203000", "@Mode", record), cells + "\n") << record.name;
    }
}

TEST(MatchColumns, ARowWrittenReadsBackAsItWas) {
    // The header constant has no line end of its own.
    std::string bytes(kCsvHeader);
    bytes += '\n';
    for (const PlayerRecord& record : kRows) {
        bytes += formatRow("20261215T203000", "@Mode", record);
    }
    MatchFileParser parser;
    ASSERT_EQ(parser.parse(bytes), std::nullopt);
    EXPECT_EQ(parser.mode(), "@Mode");
    ASSERT_EQ(parser.players().size(), std::size(kRows));
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const PlayerLine& line = parser.players()[i];
        EXPECT_EQ(parser.name(line), kRows[i].name);
        EXPECT_TRUE(line.stats == static_cast<const PlayerStats&>(kRows[i])) << kRows[i].name;
    }
}

} // namespace
} // namespace scorvane
