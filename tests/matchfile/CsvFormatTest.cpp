/*
 * Checks how match data is written as CSV: the escaping of text cells, the cleaning of file names,
 * and whole rows built from a PlayerRecord. The cases are tables of inputs and exact expected
 * outputs, so a change in a single byte fails a test. The row tests also cover how escaping and
 * number formatting meet in one line.
 */
#include "matchfile/CsvFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using scorvane::PlayerRecord;

struct TextCase {
    std::string in;
    std::string out;
};

// Disarming puts an apostrophe before a leading =, +, -, @, tab, CR or LF. Quoting comes second so
// that the apostrophe lands inside the quotes: =1,2 becomes "'=1,2".
TEST(CsvText, QuotesWhatWouldBreakTheRowAndDisarmsFormulasFirst) {
    const struct {
        const char* why;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "Nova7", "Nova7"},
        {"plain", "", ""},
        {"plain", "Zen Master", "Zen Master"},
        {"any bytes, no re-encoding", "caf\xc3\xa9 \xff\xfe", "caf\xc3\xa9 \xff\xfe"},
        {"plain", "a'b;c", "a'b;c"},
        {"only a leading sign counts", "1v1=fun", "1v1=fun"},
        {"quoted", "Smith, J", "\"Smith, J\""},
        {"quoted", "The \"Wall\"", "\"The \"\"Wall\"\"\""},
        {"quoted", "two\nlines", "\"two\nlines\""},
        {"quoted", "cr\rhere", "\"cr\rhere\""},
        {"quoted", "\"", "\"\"\"\""},
        {"disarmed, then quoted", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"disarmed", "-Zen", "'-Zen"},
        {"disarmed", "+1", "'+1"},
        {"disarmed", "@SUM(A1)", "'@SUM(A1)"},
        {"disarmed", "\tTab", "'\tTab"},
        {"disarmed, then quoted", "\rCR", "\"'\rCR\""},
        {"disarmed, then quoted", "\nLF", "\"'\nLF\""},
        {"disarmed, then quoted", "=1,2", "\"'=1,2\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scorvane::csvText(c.in), c.out) << c.why << ": " << c.in;
    }
}

TEST(FileNameSafe, ReplacesEveryByteWindowsRefusesInAName) {
    // Each refused byte becomes one underscore, so the length stays the same. The explicit length
    // of 5 keeps the NUL inside the string, which would otherwise end at "nul". Space, 0x7f and
    // non-ASCII bytes pass through.
    const TextCase cases[] = {
        {"Alpha_Ranked", "Alpha_Ranked"},
        {"Rumble (Beta) #1", "Rumble (Beta) #1"},
        {"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
        {std::string("nul\0x", 5), "nul_x"},
        {"\x01\x1f\x20\x7f", "__\x20\x7f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"..", ".."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scorvane::fileNameSafe(c.in), c.out) << c.in;
    }
}

TEST(FormatRow, WritesTheFourteenColumns) {
    // The name comes last in the record but fourth in the row, after the first number; true is
    // written as 1.
    PlayerRecord nova{{0, 452, 2, 1, 3, 5, 1, 1, 3, true, 912.4567f}, "Nova7"};
    EXPECT_EQ(scorvane::formatRow("20261215T203000", "Alpha_Ranked", nova),
              "20261215T203000,Alpha_Ranked,0,Nova7,452,2,1,3,5,1,1,3,1,912.457\n");

    // The lowest int is spelled as a difference because the literal 2147483648 does not fit an
    // int.
    PlayerRecord odd{{255, -5, 0, 0, 0, 0, -2147483647 - 1, -1, -7, false, -0.5f},
                     "-Zen, \"the\" one"};
    // Text cells are disarmed, the mode included, but negative numbers keep their bare minus sign.
    EXPECT_EQ(scorvane::formatRow("20261215T203000", "=Mode", odd),
              "20261215T203000,'=Mode,255,\"'-Zen, \"\"the\"\" one\",-5,0,0,0,0,-2147483648,-1,"
              "-7,0,-0.5\n");
}

TEST(FormatRow, WritesTheRatingWithSixSignificantDigits) {
    // The expected texts follow printf's %g: the exponent form starts at 1e+06 and below 0.0001,
    // and trailing zeros go, so 900.0 is "900".
    const struct {
        float mmr;
        const char* text;
    } cases[] = {
        {912.4567f, "912.457"}, {900.0f, "900"},       {0.0f, "0"},
        {0.0001f, "0.0001"},    {1000000.0f, "1e+06"}, {-912.4567f, "-912.457"},
        {-1.0f, "-1"},          {123456.7f, "123457"}, {1234567.0f, "1.23457e+06"},
        {0.00001f, "1e-05"},    {987.25f, "987.25"},   {1500.5f, "1500.5"},
    };
    for (const auto& c : cases) {
        PlayerRecord record;
        record.mmr = c.mmr;
        const auto row = scorvane::formatRow("T", "M", record);
        // The rating is the last column, so what follows the last comma is its text and the line
        // end.
        EXPECT_EQ(row.substr(row.rfind(',') + 1), std::string(c.text) + "\n") << c.text;
    }
}

} // namespace
