#include "matchfile/CsvReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Every record of bytes, a blank line shown as {"<blank>"}; the error, if any, last.
Records readAll(CsvReader& reader, std::string_view bytes) {
    Records records;
    reader.start(bytes);
    while (reader.next()) {
        if (reader.blank()) {
            EXPECT_EQ(reader.size(), 1u);
            EXPECT_EQ(reader.field(0), "");
            records.push_back({"<blank>"});
            continue;
        }
        auto& record = records.emplace_back();
        for (std::size_t i = 0; i < reader.size(); ++i) {
            record.emplace_back(reader.field(i));
        }
    }
    if (reader.error()) {
        records.push_back({"error: " + *reader.error()});
    }
    return records;
}

TEST(CsvReader, ReadsRecordsAndRefusesBrokenQuoting) {
    struct Case {
        std::string bytes;
        Records records;
    };
    const Case cases[] = {
        // Line ends, and the last one missing.
        {"", {}},
        {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\rc,d", {{"a", "b"}, {"c", "d"}}},
        {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"\"a\"", {{"a"}}},
        // Empty fields, blank lines and a line of one empty quoted field.
        {",\n", {{"", ""}}},
        {"a,", {{"a", ""}}},
        {",,\r\n\"\"", {{"", "", ""}, {""}}},
        {"\n\r\na\n\n", {{"<blank>"}, {"<blank>"}, {"a"}, {"<blank>"}}},
        {"\r\r\n", {{"<blank>"}, {"<blank>"}}},
        // Quoted fields: separators, line ends and doubled quotes inside.
        {"\"a,b\",\"c\"\"d\"\"\"\n", {{"a,b", "c\"d\""}}},
        {"\"\"\"\",\"\"\"\"\"\"", {{"\"", "\"\""}}},
        {"\"two\r\nlines\",\"cr\rlf\n\"\r\nx", {{"two\r\nlines", "cr\rlf\n"}, {"x"}}},
        {"\"\",x\n", {{"", "x"}}},
        // Nothing trimmed; other bytes are plain bytes.
        {" a , b\t,\t\n", {{" a ", " b\t", "\t"}}},
        {std::string("n\0l,\xff\xfe", 6), {{std::string("n\0l", 3), "\xff\xfe"}}},
        // A byte-order mark only at the very start.
        {"\xEF\xBB\xBF"
         "a,b\n",
         {{"a", "b"}}},
        {"\xEF\xBB\xBF", {}},
        {"a\n\xEF\xBB\xBF"
         "b",
         {{"a"},
          {"\xEF\xBB\xBF"
           "b"}}},
        {"\xEF\xBB"
         "a",
         {{"\xEF\xBB"
           "a"}}},
        // Refusals, numbered by record with blank lines counted.
        {"a,b\nc\"d\n",
         {{"a", "b"}, {"error: broken quoting in row 2: a quote inside an unquoted cell"}}},
        {"a\"", {{"error: broken quoting in row 1: a quote inside an unquoted cell"}}},
        {" \"a\"", {{"error: broken quoting in row 1: a quote inside an unquoted cell"}}},
        {"a\n\n\"x\"y,z",
         {{"a"}, {"<blank>"}, {"error: broken quoting in row 3: text after a closing quote"}}},
        {"\"x\" ,z", {{"error: broken quoting in row 1: text after a closing quote"}}},
        {"\"x\"\"", {{"error: broken quoting in row 1: a quoted cell never ends"}}},
        {"a,\"b\nc,d\n", {{"error: broken quoting in row 1: a quoted cell never ends"}}},
        {"\"", {{"error: broken quoting in row 1: a quoted cell never ends"}}},
    };
    CsvReader reader;
    for (const auto& c : cases) {
        EXPECT_EQ(readAll(reader, c.bytes), c.records) << '"' << c.bytes << '"';
    }
}

TEST(CsvReader, FieldsStayValidUntilTheNextRecord) {
    // Unescaped fields live in the reader's own buffer, which may grow while a record is read.
    std::string bytes;
    Records expected(1);
    for (int i = 0; i < 200; ++i) {
        const std::string text(static_cast<std::size_t>(i), 'x');
        bytes += (i ? "," : "") + ("\"" + text + "\"\"" + text + "\"");
        expected[0].push_back(text + "\"" + text);
    }
    CsvReader reader;
    EXPECT_EQ(readAll(reader, bytes), expected);
    // A reader left at a fault reads the next input afresh.
    EXPECT_EQ(readAll(reader, "\"open"),
              (Records{{"error: broken quoting in row 1: a quoted cell never ends"}}));
    EXPECT_EQ(readAll(reader, "a\n"), (Records{{"a"}}));
}

} // namespace
} // namespace scorvane::test
