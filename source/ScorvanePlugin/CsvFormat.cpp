/*
 * Builds one CSV line from a player's match data and makes names usable in file names. formatRow
 * sends the game mode and player name through csvText, while the timestamp goes in unescaped, so
 * it must hold no comma, quote or line break.
 */
#include "CsvFormat.h"

#include <locale>
#include <sstream>

namespace scorvane {

std::string csvText(std::string_view text) {
    std::string cell;
    // An apostrophe in front makes a spreadsheet show the cell as text, not run it as a formula:
    // =A1 becomes '=A1.
    if (!text.empty() &&
        std::string_view("=+-@\t\r\n").find(text.front()) != std::string_view::npos) {
        cell += '\'';
    }
    cell += text;
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        return cell;
    }
    // Inner quotes are doubled, so a"b becomes "a""b".
    std::string quoted = "\"";
    for (const char c : cell) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

std::string fileNameSafe(std::string_view name) {
    std::string safe(name);
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative
        // and be replaced too.
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return safe;
}

std::string playerKey(std::uint64_t id) {
    return std::to_string(id);
}

std::string formatRow(std::string_view timestamp, std::string_view gameMode,
                      const PlayerRecord& record, bool win) {
    std::ostringstream row;
    // Other locales may group digits with commas, which would split a number into two cells.
    row.imbue(std::locale::classic());
    row << timestamp << ',' << csvText(gameMode) << ',' << record.team << ','
        << csvText(record.name) << ',' << record.score << ',' << record.goals << ','
        << record.assists << ',' << record.saves << ',' << record.shots << ',' << record.damage
        << ',' << record.mvp << ',' << record.teamScore << ',' << win << ',' << record.mmr << '\n';
    return row.str();
}

} // namespace scorvane
