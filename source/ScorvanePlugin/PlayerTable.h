#pragma once

#include "PlayerRecord.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scorvane {

// The match's players, one row each. A later player with the same unique id replaces the
// earlier one, except for id 0: bots and players without an id are never merged. Rows go by the
// ids' unsigned decimal text, ascending; id 0 ("0") sorts first, its players in the order added.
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
        // Stable: players with the same key stay in the order they were added. A lobby is
        // sorted in place, without the buffer std::stable_sort asks for.
        const auto before = [](const Entry* a, const Entry* b) { return a->text() < b->text(); };
        if (order.size() <= 32) {
            for (std::size_t i = 1; i < order.size(); ++i) {
                for (std::size_t j = i; j > 0 && before(order[j], order[j - 1]); --j) {
                    std::swap(order[j], order[j - 1]);
                }
            }
        } else {
            std::stable_sort(order.begin(), order.end(), before);
        }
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
