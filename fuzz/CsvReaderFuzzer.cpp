// libFuzzer target: the same bytes go to our CSV reader and to libcsv in strict mode, a reader
// that shares no code with ours. Both must refuse, or both must give the same records with the
// same fields; the records before a refusal must be the same too.
//
// Where libcsv chooses differently, the comparison follows what ours is meant to do:
// - libcsv passes over blank lines (nothing between two line ends) without a record; ours
//   gives them as records marked blank, and those are left out before comparing. A line of ""
//   is a record of one empty field in both.
// - ours passes over a UTF-8 byte-order mark at the very start; libcsv is given the bytes
//   after it.
// - libcsv trims spaces and tabs around unquoted fields unless told otherwise: it is told
//   that no byte is a space, as ours trims nothing.
// - Both end a record at LF, CR LF or a lone CR (libcsv's own choice of line ends).
#include "matchfile/CsvReader.h"

#include <csv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Records = std::vector<std::vector<std::string>>;

struct Reading {
    Records records;
    bool refused = false;
};

int noSpace(unsigned char) {
    return 0;
}

struct LibcsvRows {
    Records records;
    std::vector<std::string> row;

    static void field(void* bytes, std::size_t size, void* self) {
        auto& rows = *static_cast<LibcsvRows*>(self);
        rows.row.emplace_back(size == 0 ? "" : std::string(static_cast<const char*>(bytes), size));
    }
    static void end(int, void* self) {
        auto& rows = *static_cast<LibcsvRows*>(self);
        rows.records.push_back(std::move(rows.row));
        rows.row.clear();
    }
};

Reading readWithLibcsv(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    csv_parser parser{};
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        std::abort();
    }
    csv_set_space_func(&parser, noSpace);
    LibcsvRows rows;
    Reading reading;
    reading.refused = csv_parse(&parser, bytes.data(), bytes.size(), LibcsvRows::field,
                                LibcsvRows::end, &rows) != bytes.size() ||
                      csv_fini(&parser, LibcsvRows::field, LibcsvRows::end, &rows) != 0;
    csv_free(&parser);
    reading.records = std::move(rows.records);
    return reading;
}

Reading readWithOurs(std::string_view bytes) {
    scorvane::CsvReader reader;
    reader.start(bytes);
    Reading reading;
    while (reader.next()) {
        if (reader.blank()) {
            continue;
        }
        auto& record = reading.records.emplace_back();
        for (std::size_t i = 0; i < reader.size(); ++i) {
            record.emplace_back(reader.field(i));
        }
    }
    reading.refused = reader.error().has_value();
    return reading;
}

std::string shown(const Reading& reading) {
    std::string text = reading.refused ? "refused after" : "read";
    for (const auto& record : reading.records) {
        text += "\n  [";
        for (const auto& field : record) {
            text += " <" + field + ">";
        }
        text += " ]";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto ours = readWithOurs(bytes);
    const auto theirs = readWithLibcsv(bytes);
    if (ours.refused != theirs.refused || ours.records != theirs.records) {
        std::fprintf(stderr, "csv reader fuzz: the readers differ\nours: %s\nlibcsv: %s\n",
                     shown(ours).c_str(), shown(theirs).c_str());
        std::abort();
    }
    return 0;
}
