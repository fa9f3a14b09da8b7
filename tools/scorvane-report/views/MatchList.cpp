/*
 * Lists the season's matches newest first, a page at a time, as JSON. readMatchListQuery checks
 * the parameters, indexMatches puts the files in order and notes which files each name is in, and
 * renderMatchList walks that order from the cursor, filters, and gives the cursor of the page
 * after. The index holds file and name numbers of the season it was made from, so it must be made
 * before a page is rendered and again when the season changes. The time format and the path below
 * the folder are written and read back here, so both directions have to change together.
 */
#include "MatchList.h"

#include "system/Unicode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <map>
#include <span>

namespace scorvane::report {
namespace {

// Changes only A to Z, whatever the locale. The bytes of a multi-byte UTF-8 character are outside
// that range and stay whole.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Looks for part anywhere in text, so "ann" is found in "JoAnna". An empty part would be found in
// any text that is not empty; readMatchListQuery refuses an empty name before it gets here.
bool holds(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return lowerAscii(a) == lowerAscii(b); }) != text.end();
}

// The file's path below the folder, '/' between its parts whatever the system's separator.
std::string belowFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
    // Works on the text of the paths without touching the disk: /saves/a/b.txt below /saves gives
    // a/b.txt. The result is empty when no relative path can be formed, and the file's whole path
    // is used then.
    auto relative = file.lexically_relative(folder);
    if (relative.empty()) {
        relative = file;
    }
    std::string text;
    for (const auto& part : relative) {
        text += (text.empty() ? "" : "/") + system::utf8Path(part);
    }
    return text;
}

// Undoes readableTime: "2024-05-01 20:15:09" becomes "20240501T201509" for parseMatchTime, which
// has the last word on whether that is a time.
std::optional<MatchTime> readReadableTime(std::string_view text) {
    constexpr std::string_view kShape = "0000-00-00 00:00:00";
    if (text.size() != kShape.size()) {
        return std::nullopt;
    }
    std::string stamp;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool digit = text[at] >= '0' && text[at] <= '9';
        // A '0' in the shape stands for any digit, and every other character must be there
        // exactly. The equal lengths checked above keep the index inside both texts.
        if (kShape[at] == '0' ? !digit : text[at] != kShape[at]) {
            return std::nullopt;
        }
        if (digit) {
            stamp += text[at];
        }
        // Index 9 is the last digit of the day, so the 'T' lands between date and time.
        if (at == 9) {
            stamp += 'T';
        }
    }
    return parseMatchTime(stamp);
}

nlohmann::ordered_json matchJson(const Season& season, const SeasonFile& file,
                                 const std::optional<std::string>& player,
                                 const std::filesystem::path& folder) {
    // A file's rows lie side by side in the season's rows, so a first row and a count are enough
    // to find them, without a copy.
    const auto rows = std::span(season.rows()).subspan(file.firstRow, file.rowCount);
    nlohmann::ordered_json match;
    match["file"] = belowFolder(file.path, folder);
    match["time"] = readableTime(file.time);
    match["mode"] = season.mode(file.mode);
    // Without a player the test fails for every row, which ends in the same nulls as a player who
    // is not in the match.
    const auto own = std::find_if(rows.begin(), rows.end(), [&](const SeasonRow& row) {
        return player && season.name(row.name) == *player;
    });
    if (own == rows.end()) {
        match["result"] = nullptr;
        match["own_team"] = nullptr;
    } else {
        // The win flag is asked first; only a row without it needs file.decided to tell a loss
        // from a match with no result.
        match["result"] = own->stats.win ? "win" : file.decided ? "loss" : "no_result";
        match["own_team"] = own->stats.team;
    }
    // Each team once, in its number's order, with its rows in the file's order.
    std::map<std::int32_t, nlohmann::ordered_json> teams;
    for (const auto& row : rows) {
        auto& team = teams[row.stats.team];
        // A team number seen for the first time gives a null entry in the map. The team's score is
        // then taken from that first row, and later rows only add their players.
        if (team.is_null()) {
            team["team"] = row.stats.team;
            team["score"] = row.stats.teamScore;
            team["players"] = nlohmann::ordered_json::array();
        }
        const auto& stats = row.stats;
        team["players"].push_back({{"name", season.name(row.name)},
                                   {"score", stats.score},
                                   {"goals", stats.goals},
                                   {"assists", stats.assists},
                                   {"saves", stats.saves},
                                   {"shots", stats.shots},
                                   {"damage", stats.damage},
                                   {"mvp", stats.mvp != 0},
                                   {"win", stats.win ? 1 : 0},
                                   {"mmr", season.ratingText(row)}});
    }
    match["teams"] = nlohmann::ordered_json::array();
    // The map walks its keys in rising order, which puts the teams in number order. Moving them
    // out is fine because the map is not read again.
    for (auto& [number, team] : teams) {
        match["teams"].push_back(std::move(team));
    }
    return match;
}

} // namespace

// Throws std::out_of_range for a number that is not one of season.files(). The text is a single
// line, since dump gets no indent and line breaks inside names are escaped.
std::string seasonMatchJson(const Season& season, std::uint32_t file,
                            const std::optional<std::string>& player,
                            const std::filesystem::path& folder) {
    return matchJson(season, season.files().at(file), player, folder)
        .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string readableTime(MatchTime time) {
    const auto digits = std::to_string(time);
    // The cuts below need all fourteen digits of YYYYMMDDhhmmss: 20240501201509 gives "2024-05-01
    // 20:15:09". A number of another length is given back as plain digits.
    if (digits.size() != 14) {
        return digits;
    }
    return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2) + " " +
           digits.substr(8, 2) + ":" + digits.substr(10, 2) + ":" + digits.substr(12, 2);
}

// Stops at the first parameter that does not fit and puts the reason in error; error is left
// untouched on success.
std::optional<MatchListQuery> readMatchListQuery(std::optional<std::string_view> before,
                                                 std::optional<std::string_view> mode,
                                                 std::optional<std::string_view> name,
                                                 std::optional<std::string_view> limit,
                                                 std::string& error) {
    MatchListQuery query;
    if (before) {
        // Splits at the first '|', so a further one stays part of the file's path. Without any,
        // find gives npos and substr takes the whole text as the time.
        const auto bar = before->find('|');
        query.beforeTime = readReadableTime(before->substr(0, bar));
        if (!query.beforeTime) {
            error = "before is a match's time, YYYY-MM-DD hh:mm:ss, as next gives it";
            return std::nullopt;
        }
        if (bar != std::string_view::npos) {
            if (bar + 1 == before->size()) {
                error = "before names no file after its '|'";
                return std::nullopt;
            }
            query.beforeFile = std::string(before->substr(bar + 1));
        }
    }
    if (mode) {
        if (mode->empty()) {
            error = "mode is empty";
            return std::nullopt;
        }
        query.mode = std::string(*mode);
    }
    if (name) {
        if (name->empty()) {
            error = "name is empty";
            return std::nullopt;
        }
        query.name = std::string(*name);
    }
    if (limit) {
        std::size_t count = 0;
        const auto [end, failure] =
            std::from_chars(limit->data(), limit->data() + limit->size(), count);
        // from_chars takes no sign or leading space for an unsigned number, and comparing end
        // refuses leftovers as in "50x". The check for a leading '0' refuses both "0" and "007".
        // The empty test comes before front(), which needs at least one character.
        if (limit->empty() || failure != std::errc() || end != limit->data() + limit->size() ||
            limit->front() == '0' || count > kMostMatchesPerPage) {
            error = "limit is a whole number from 1 to " + std::to_string(kMostMatchesPerPage);
            return std::nullopt;
        }
        query.limit = count;
    }
    return query;
}

// Sorts the file numbers once and groups the files by name with a counting sort, so that a page
// needs neither step again.
MatchIndex indexMatches(const Season& season) {
    const auto& files = season.files();
    MatchIndex index;
    auto& order = index.newestFirst;
    order.resize(files.size());
    for (std::uint32_t id = 0; id < order.size(); ++id) {
        order[id] = id;
    }
    // The files are in path order already: the number settles a second's ties.
    std::sort(order.begin(), order.end(), [&files](std::uint32_t a, std::uint32_t b) {
        return files[a].time != files[b].time ? files[a].time > files[b].time : a > b;
    });
    index.place.resize(files.size());
    // Turns the order round: with newestFirst 2, 0, 1 the places of files 0, 1, 2 are 1, 2, 0.
    for (std::uint32_t at = 0; at < order.size(); ++at) {
        index.place[order[at]] = at;
    }
    // Each name's rows are counted one slot above its number, so that the running sum below leaves
    // starts and not ends. Counts of 2, 0 and 3 become 0, 2, 2, 5: name 1 has an empty range and
    // name 2 has 2 up to 5.
    index.nameStarts.assign(season.nameCount() + 1, 0);
    for (const auto& row : season.rows()) {
        ++index.nameStarts[row.name + 1];
    }
    for (std::size_t name = 1; name < index.nameStarts.size(); ++name) {
        index.nameStarts[name] += index.nameStarts[name - 1];
    }
    index.nameFiles.resize(season.rows().size());
    // The copy moves forward as files are filled in, while nameStarts keeps the beginnings. A name
    // with two rows in one file gets that file twice; renderMatchList drops the repeat.
    auto next = index.nameStarts;
    for (const auto& row : season.rows()) {
        index.nameFiles[next[row.name]++] = row.file;
    }
    return index;
}

// Gathers the places to look at, then walks them until the page is full and one more match has
// turned up, which decides whether there is a next page.
std::string renderMatchList(const Season& season, const MatchIndex& index,
                            const std::optional<std::string>& player,
                            const std::filesystem::path& folder, const MatchListQuery& query) {
    const auto& files = season.files();
    const auto& order = index.newestFirst;
    auto from = order.begin();
    if (query.beforeTime) {
        const auto time = *query.beforeTime;
        const auto cursorFile =
            query.beforeFile ? std::optional(folder / system::pathFromUtf8(*query.beforeFile))
                             : std::nullopt;
        // Finds by halving the first match older than the cursor, which works because the order is
        // by time and then path, both falling. With the files c, b, a in the cursor's second, a
        // cursor naming b starts at a, and one without a file passes over the whole second. The
        // cursor's file need not exist any more, as it is only compared.
        from = std::partition_point(order.begin(), order.end(), [&](std::uint32_t id) {
            const auto& file = files[id];
            return file.time > time ||
                   (file.time == time && (!cursorFile || file.path >= *cursorFile));
        });
    }
    std::optional<std::uint32_t> modeId;
    if (query.mode) {
        for (std::uint32_t id = 0; id < season.modeCount(); ++id) {
            if (season.mode(id) == *query.mode) {
                modeId = id;
            }
        }
        // An unknown mode must give an empty page. Left alone, the empty modeId would read as no
        // mode filter in the walk below and list everything.
        if (!modeId) {
            from = order.end();
        }
    }
    // The places to walk: from the cursor on, or with a name the places of the files of each
    // name that holds it, each name looked at once.
    std::vector<std::uint32_t> places;
    const auto first = static_cast<std::uint32_t>(from - order.begin());
    if (query.name) {
        std::string part = *query.name;
        std::transform(part.begin(), part.end(), part.begin(), lowerAscii);
        // The season may have grown names since the index was made: a new match is listed
        // once the index is made again.
        const auto names = index.nameStarts.empty()
                               ? std::size_t{0}
                               : std::min(season.nameCount(), index.nameStarts.size() - 1);
        for (std::uint32_t id = 0; id < names && from != order.end(); ++id) {
            if (!holds(season.name(id), part)) {
                continue;
            }
            for (auto at = index.nameStarts[id]; at < index.nameStarts[id + 1]; ++at) {
                // A smaller place is newer, so places before first belong to the pages already
                // given.
                if (const auto place = index.place[index.nameFiles[at]]; place >= first) {
                    places.push_back(place);
                }
            }
        }
        // The files come grouped by name, so sorting brings them back to newest first. It also
        // puts equal places side by side for unique, as when two players of one match both hold
        // the text.
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
    } else {
        places.resize(order.size() - first);
        for (std::uint32_t at = 0; at < places.size(); ++at) {
            places[at] = first + at;
        }
    }

    nlohmann::ordered_json out;
    out["player"] = player ? nlohmann::ordered_json(*player) : nlohmann::ordered_json(nullptr);
    out["matches"] = nlohmann::ordered_json::array();
    std::optional<std::uint32_t> last;
    std::optional<std::uint32_t> older;
    for (const auto place : places) {
        const auto id = order[place];
        if (modeId && files[id].mode != *modeId) {
            continue;
        }
        // The page is full and this match also passes the filters, so there is a further page.
        // Testing before adding means that a list of exactly limit matches ends with a null next.
        if (out["matches"].size() == query.limit) {
            older = id;
            break;
        }
        out["matches"].push_back(matchJson(season, files[id], player, folder));
        last = id;
    }
    if (older && last) {
        auto next = readableTime(files[*last].time);
        // When the page ends inside a second, the time alone would make the next page skip the
        // rest of that second, so the last file given is named too.
        if (files[*older].time == files[*last].time) {
            next += "|" + belowFolder(files[*last].path, folder);
        }
        out["next"] = next;
    } else {
        out["next"] = nullptr;
    }
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace scorvane::report
