#pragma once

#include "matchfile/MatchRules.h"
#include "matchfile/PlayerRecord.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scorvane {

// The match's players, one row each. A later player with the same unique id replaces the
// earlier one, except for id 0: bots and players without an id are never merged. Rows go in the
// match file's order (orderRows), keyed by the id's unsigned decimal text.
//
// Kept as a plain list sorted once at the end rather than as a map of text keys: the table is
// filled on the game's thread as a match ends, and a map costs an allocation or three a player.
class PlayerTable {
public:
    PlayerTable() { entries_.reserve(8); } // a full lobby without growing

    std::size_t size() const { return entries_.size(); }

    void add(std::uint64_t id, PlayerRecord record) {
        Entry& entry = entries_.emplace_back();
        entry.keyLength = static_cast<std::uint8_t>(
            std::to_chars(entry.key.data(), entry.key.data() + entry.key.size(), id).ptr -
            entry.key.data());
        entry.record = std::move(record);
    }

    // Calls row(record) for every row, in file order.
    template <class Row> void forEachRow(Row&& row) const {
        std::vector<const Entry*> order;
        order.reserve(entries_.size());
        for (const Entry& entry : entries_) {
            order.push_back(&entry);
        }
        orderRows(std::span(order), [](const Entry* entry) { return entry->text(); });
        // Of the players with one id, the one added last stands last: it alone keeps its row.
        for (std::size_t i = 0; i < order.size(); ++i) {
            const bool replaced = order[i]->text() != "0" && i + 1 < order.size() &&
                                  order[i + 1]->text() == order[i]->text();
            if (!replaced) {
                row(order[i]->record);
            }
        }
    }

private:
    struct Entry {
        std::array<char, 20> key{}; // the id's decimal digits
        std::uint8_t keyLength = 0;
        PlayerRecord record;

        std::string_view text() const { return {key.data(), keyLength}; }
    };

    std::vector<Entry> entries_;
};

} // namespace scorvane
