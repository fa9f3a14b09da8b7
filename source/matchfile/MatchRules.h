#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

namespace scorvane {

// The rows' order in a match file: by each player's key, ascending as text ("10" before "9"),
// rows with the same key in the order they came. A key is the unsigned decimal text of the
// player's unique id, and "0" for a player without one, so those come first. key(row) gives a
// row's key, as anything a string_view can be made of.
//
// A lobby is sorted in place, without the buffer std::stable_sort asks for: the module orders
// its rows on the game's thread as a match ends.
template <class Row, class Key> void orderRows(std::span<Row> rows, Key&& key) {
    const auto before = [&key](const Row& a, const Row& b) {
        return std::string_view(key(a)) < std::string_view(key(b));
    };
    constexpr std::size_t kLobby = 32;
    if (rows.size() > kLobby) {
        std::stable_sort(rows.begin(), rows.end(), before);
        return;
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        for (std::size_t j = i; j > 0 && before(rows[j], rows[j - 1]); --j) {
            std::swap(rows[j], rows[j - 1]);
        }
    }
}

// The team whose score a match file's name sets against the recording player's: team 0 plays
// team 1, and any other team is measured against team 0.
constexpr std::int32_t otherTeam(std::int32_t ownTeam) {
    return ownTeam != 0 ? 0 : 1;
}

// Whether a match had a winner. Both recorders write Win 0 in every row of a match the game
// ended without one (a no-contest, a private match left level), so a file where no row says
// Win 1 was neither won nor lost by anyone in it. rows holds anything with a stats.win or win.
template <class Rows> bool hasWinner(const Rows& rows) {
    return std::any_of(std::begin(rows), std::end(rows), [](const auto& row) {
        if constexpr (requires { row.stats.win; }) {
            return row.stats.win;
        } else {
            return row.win;
        }
    });
}

} // namespace scorvane
