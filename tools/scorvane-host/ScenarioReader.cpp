/*
 * Turns the JSON text of a scenario into a Scenario, or throws a ScenarioError that says where the
 * fault is. Text passes through three stages: a scan for nesting depth, a streaming parse in which
 * TreeBuilder fills a Json tree, and a Reader that walks the tree and checks keys, types and
 * ranges. Each stage relies on the one before: the parser never meets text nested past the limit,
 * and Reader can assume that no object holds a key twice. The file-loading functions at the end
 * add the folder, size and read checks, then hand the text to the same path.
 */
#include "ScenarioReader.h"

#include "system/PathText.h"
#include "system/ReadWhole.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace scorvane::tool {
namespace {

// Ordered, so a "set" step keeps the order it was written in.
using Json = nlohmann::ordered_json;

// A JSON path as messages show it: steps[2].match_end.players[1].team; "" is the top level.
std::string member(const std::string& at, const std::string& key) {
    // Only ASCII letters, digits and underscores may follow a dot. An empty key counts as not
    // plain, because all_of is true for an empty range and the path would otherwise end in a bare
    // dot.
    const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
    if (!plain) {
        // dump() adds the quotes and escapes, so the key odd name under steps[0] shows as
        // steps[0]["odd name"].
        return at + "[" + Json(key).dump() + "]";
    }
    // At the top level there is no parent to separate from, so the path starts without a dot.
    return at.empty() ? key : at + "." + key;
}

std::string element(const std::string& at, std::size_t index) {
    return at + "[" + std::to_string(index) + "]";
}

[[noreturn]] void throwAt(const std::string& fileName, const std::string& location,
                          const std::string& fault) {
    throw ScenarioError(fileName + ": " + location + ": " + fault);
}

// An integer literal too large for 64 bits reaches us as a double that has lost digits; the
// tree keeps its text instead, in a binary value, which no JSON text can produce otherwise.
bool isOversizedInteger(const Json& value) {
    return value.is_binary();
}

// Call only when isOversizedInteger() is true: get_binary() throws a type error for other kinds of
// value.
std::string oversizedIntegerText(const Json& value) {
    const auto& bytes = value.get_binary();
    return {bytes.begin(), bytes.end()};
}

// The parser counts bytes read, the offending one included; editors count characters.
std::string lineAndColumn(const std::string& text, std::size_t bytesRead) {
    const std::size_t end = std::min(bytesRead > 0 ? bytesRead - 1 : 0, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte
            // letter moves the column by one.
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the first bracket past the nesting limit is, counting brackets outside strings only.
// Run before parsing, so a deep file costs one pass and no tree at all.
std::optional<std::size_t> tooDeepAt(const std::string& text) {
    // One counter serves both kinds of bracket. A mismatch such as [} goes unnoticed here and is
    // left for the parser to report.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Exactly kMaxScenarioDepth open brackets are allowed; the next one, the 65th with a
            // limit of 64, is the one reported.
            if (++depth > kMaxScenarioDepth) {
                return i;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth > 0 test above keeps a stray closing bracket from wrapping the unsigned
            // counter round to a huge value, which would make the next opening bracket look far
            // too deep.
            --depth;
        }
    }
    return std::nullopt;
}

// Builds the tree as nlohmann's own parser would, but refuses a key written twice in one
// object (the second would silently win) and keeps oversized integers as text. Keys are
// checked and appended in constant time: the ordered object itself searches linearly.
class TreeBuilder {
public:
    // Keeps references only: the file name, the text and the root must outlive the builder. The
    // parser calls the public methods in document order, and each value is written straight into
    // its final place under root.
    TreeBuilder(const std::string& fileName, const std::string& text, Json& root)
        : fileName_(fileName), text_(text), root_(root) {}

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        // The parser falls back to a double for an integer beyond 64 bits, such as
        // 18446744073709551616, but still passes the token's text. With no point or exponent in
        // that text it was written as an integer; 1e30 has an exponent and stays a double.
        if (text.find_first_of(".eE") == std::string::npos) {
            return add(Json::binary(Json::binary_t::container_type(text.begin(), text.end())));
        }
        return add(Json(value));
    }
    bool string(Json::string_t& value) { return add(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(Json::string_t& name) {
        Open& top = open_.back();
        // insert() copies the name, so it can still be quoted in the message and moved into key_
        // afterwards. When this runs, the innermost entry of open_ is the object the key belongs
        // to, which is why location() names that object.
        if (!top.keys.insert(name).second) {
            const std::string at = location();
            throwAt(fileName_, at.empty() ? "top level" : at,
                    "the key " + Json(name).dump() + " is written twice");
        }
        // Kept until the value arrives in slot(). One field is enough for all levels, because
        // slot() copies the key into the parent before a nested object can bring keys of its own.
        key_ = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const Json::exception& error) {
        // A number too large is a whole token read fine: point at its start, not its end.
        if (dynamic_cast<const Json::out_of_range*>(&error) != nullptr &&
            lastToken.size() <= position) {
            // position is the count of bytes read up to the token's end. For a token of 5 bytes
            // ending at byte 15 this gives 15 - 4 = 11, the token's first byte counted from 1, as
            // lineAndColumn() expects.
            position -= lastToken.size() - 1;
        }
        throwAt(fileName_, lineAndColumn(text_, position), withoutPrefix(error.what()));
    }

private:
    // One array or object whose closing bracket has not been reached. value points into the tree,
    // not into open_, so growth of open_ does not disturb it.
    struct Open {
        Json* value;
        std::string step; // how the parent reaches it: ".name", "[\"odd name\"]" or "[3]"
        std::unordered_set<std::string> keys;
    };

    // The path of the innermost open value, built only for a message.
    std::string location() const {
        std::string at;
        for (const Open& open : open_) {
            at += open.step;
        }
        return at;
    }

    // Where the next value goes, and the step from its parent to it.
    std::pair<Json*, std::string> slot(bool withStep) {
        if (open_.empty()) {
            return {&root_, ""};
        }
        Open& top = open_.back();
        if (top.value->is_array()) {
            const std::size_t index = top.value->size();
            top.value->push_back(nullptr);
            return {&top.value->back(), withStep ? element("", index) : ""};
        }
        // ordered_map is built on a vector, and appending through that base skips the search its
        // own insertion makes. This depends on key() having refused duplicates already; otherwise
        // an object could end up with the same key twice.
        auto& entries =
            static_cast<Json::object_t::Container&>(top.value->get_ref<Json::object_t&>());
        entries.emplace_back(key_, nullptr);
        std::string step;
        // Below the top level the step needs its leading dot. member(".", "team") yields ..team,
        // and dropping the first character leaves .team; an odd key yields .["odd name"] and
        // becomes ["odd name"].
        if (withStep) {
            // What member() adds to a parent path: .name, or ["odd name"] quoted.
            step = open_.size() == 1 ? member("", key_) : member(".", key_).substr(1);
        }
        return {&entries.back().second, std::move(step)};
    }

    // Stores a value that has no children. It is never pushed on open_, so no step is built for
    // it.
    bool add(Json value) {
        *slot(false).first = std::move(value);
        return true;
    }

    bool open(Json container) {
        // slot() must run before push_back(), while open_.back() is still the parent. The address
        // stays valid for as long as this container is open, because the parent gets no further
        // element until close().
        auto [place, step] = slot(true);
        *place = std::move(container);
        open_.push_back({place, std::move(step), {}});
        return true;
    }

    // Only the bookkeeping is dropped: the container was filled in place and is already part of
    // the tree.
    bool close() {
        open_.pop_back();
        return true;
    }

    // "[json.exception.parse_error.101] parse error at line 2, column 9: syntax error ..."
    // keeps only "syntax error ...": the position is given once, our way.
    static std::string withoutPrefix(std::string message) {
        // The two prefixes are removed separately because they don't always come together: a
        // number overflow message has the bracketed part but no parse error position.
        if (message.rfind("[json.exception.", 0) == 0) {
            const auto close = message.find("] ");
            if (close != std::string::npos) {
                message.erase(0, close + 2);
            }
        }
        if (message.rfind("parse error", 0) == 0) {
            const auto colon = message.find(": ");
            if (colon != std::string::npos) {
                message.erase(0, colon + 2);
            }
        }
        return message;
    }

    const std::string& fileName_;
    const std::string& text_;
    Json& root_;
    // The chain from the root to the innermost open container. Joining the steps in this order
    // gives the path shown in messages.
    std::vector<Open> open_;
    std::string key_;
};

Json parseJson(const std::string& fileName, const std::string& text) {
    if (const auto at = tooDeepAt(text)) {
        // lineAndColumn() takes a count that includes the offending byte, while tooDeepAt()
        // returns an index from 0, hence the + 1.
        throwAt(fileName, lineAndColumn(text, *at + 1),
                "nested deeper than " + std::to_string(kMaxScenarioDepth) +
                    " levels of arrays and objects");
    }
    Json root;
    TreeBuilder builder(fileName, text, root);
    // The returned flag can be ignored: every builder callback returns true or throws, and
    // parse_error() always throws, so reaching the next line means the tree is complete.
    Json::sax_parse(text, &builder);
    return root;
}

// Words the "found" half of a type error. A binary value is an oversized integer here and is
// described as one. A fractional number is shown with its value, so that 3.0 given for an integer
// explains itself.
std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::binary:
        return "an integer";
    case Json::value_t::number_float:
        return "the number " + value.dump();
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::discarded:
        break;
    }
    return "nothing";
}

// Any JSON integer, whatever its size, as sign and magnitude.
struct WholeNumber {
    // negative selects which of the two value fields counts. When oversized is set neither does,
    // and only text can be used, for messages.
    bool negative = false;
    std::int64_t negativeValue = 0;
    std::uint64_t positiveValue = 0;
    bool oversized = false;
    std::string text;

    // Compares negatives as signed and the rest as unsigned, so no conversion can change a value
    // on the way. Against 0..255, -1 fails on min < 0 and 256 fails on max; an oversized number
    // fits no range.
    bool within(std::int64_t min, std::uint64_t max) const {
        if (oversized) {
            return false;
        }
        if (negative) {
            return min < 0 && negativeValue >= min;
        }
        return positiveValue <= max;
    }
};

class Reader {
public:
    explicit Reader(const std::string& fileName) : fileName_(fileName) {}

    Scenario scenario(const Json& root) {
        const std::string at;
        requireObject(root, at);
        checkKeys(root, at, {"settings", "steps"});
        Scenario result;
        // settings may be left out, which means none; steps is required, though it may be an empty
        // array.
        if (root.contains("settings")) {
            result.settings = settingValues(root["settings"], member(at, "settings"));
        }
        if (!root.contains("steps")) {
            fail(at, "\"steps\" is missing");
        }
        const Json& steps = root["steps"];
        const std::string stepsAt = member(at, "steps");
        requireArray(steps, stepsAt);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            result.steps.push_back(step(steps[i], element(stepsAt, i)));
        }
        return result;
    }

private:
    [[noreturn]] void fail(const std::string& at, const std::string& fault) const {
        throwAt(fileName_, at.empty() ? "top level" : at, fault);
    }

    [[noreturn]] void wrongType(const Json& value, const std::string& at,
                                const std::string& expected) const {
        fail(at, "expected " + expected + ", found " + describe(value));
    }

    void requireObject(const Json& value, const std::string& at) const {
        if (!value.is_object()) {
            wrongType(value, at, "an object");
        }
    }

    void requireArray(const Json& value, const std::string& at) const {
        if (!value.is_array()) {
            wrongType(value, at, "an array");
        }
    }

    void checkKeys(const Json& object, const std::string& at,
                   std::initializer_list<std::string_view> known) const {
        // Refuses a misspelt key instead of ignoring it, which would silently leave a default in
        // force. The known keys are listed in the message in the order the caller gave them.
        for (const auto& entry : object.items()) {
            if (std::find(known.begin(), known.end(), entry.key()) == known.end()) {
                std::string list;
                for (const auto name : known) {
                    list += (list.empty() ? "" : ", ") + std::string(name);
                }
                fail(at, "unknown key " + Json(entry.key()).dump() + " (known: " + list + ")");
            }
        }
    }

    SettingValues settingValues(const Json& object, const std::string& at) const {
        requireObject(object, at);
        SettingValues values;
        for (const auto& entry : object.items()) {
            values.emplace_back(entry.key(), text(entry.value(), member(at, entry.key())));
        }
        return values;
    }

    Step step(const Json& value, const std::string& at) const {
        requireObject(value, at);
        checkKeys(value, at, {"match_end", "set"});
        // checkKeys() has left only the two known names and the builder has refused repeats, so a
        // size other than 1 is either 0 or 2. That is what makes "none" and "both" the only
        // answers.
        if (value.size() != 1) {
            fail(at, std::string("expected exactly one key, \"match_end\" or \"set\", found ") +
                         (value.empty() ? "none" : "both"));
        }
        if (value.contains("set")) {
            return SetStep{settingValues(value["set"], member(at, "set"))};
        }
        // Indexing a const Json by a missing key is undefined. Here the key must exist: there is
        // exactly one, it is known, and it is not "set". Elsewhere contains() is asked first for
        // the same reason.
        const Json& match = value["match_end"];
        if (match.is_null()) {
            return MatchEndStep{std::nullopt};
        }
        // this-> is needed because the local variable match hides the method of that name.
        return MatchEndStep{this->match(match, member(at, "match_end"))};
    }

    sim::Match match(const Json& value, const std::string& at) const {
        if (!value.is_object()) {
            wrongType(value, at, "an object or null");
        }
        checkKeys(value, at,
                  {"playlist", "mmr_playlist", "teams", "winning_team", "local_player", "players"});
        sim::Match result;
        if (value.contains("playlist")) {
            result.playlist = playlist(value["playlist"], member(at, "playlist"));
        }
        if (value.contains("mmr_playlist")) {
            result.mmrPlaylist =
                integer<std::int32_t>(value["mmr_playlist"], member(at, "mmr_playlist"));
        }
        if (value.contains("teams")) {
            const Json& teams = value["teams"];
            const std::string teamsAt = member(at, "teams");
            requireArray(teams, teamsAt);
            // The file's list replaces whatever a default sim::Match holds, so an empty teams
            // array gives a match without scores.
            result.teamScores.clear();
            for (std::size_t i = 0; i < teams.size(); ++i) {
                result.teamScores.push_back(integer<std::int32_t>(teams[i], element(teamsAt, i)));
            }
        }
        // null and a missing key have the same effect: winningTeam keeps its default.
        if (value.contains("winning_team") && !value["winning_team"].is_null()) {
            result.winningTeam = integer<std::uint8_t>(
                value["winning_team"], member(at, "winning_team"), "an integer or null");
        }
        // Players are read before local_player, wherever the file puts them, because the index is
        // checked against their number.
        if (value.contains("players")) {
            const Json& players = value["players"];
            const std::string playersAt = member(at, "players");
            requireArray(players, playersAt);
            for (std::size_t i = 0; i < players.size(); ++i) {
                result.players.push_back(player(players[i], element(playersAt, i)));
            }
        }
        if (value.contains("local_player")) {
            result.localPlayer =
                localPlayer(value["local_player"], member(at, "local_player"), result.players);
        } else if (!result.players.empty()) {
            // With local_player left out, the first player is the local one. Writing null is
            // different: localPlayer() then returns nullopt even if there are players.
            result.localPlayer = 0;
        }
        return result;
    }

    std::optional<sim::Playlist> playlist(const Json& value, const std::string& at) const {
        if (value.is_null()) {
            return std::nullopt;
        }
        if (!value.is_object()) {
            wrongType(value, at, "an object or null");
        }
        checkKeys(value, at, {"title", "ranked"});
        sim::Playlist result;
        if (value.contains("title")) {
            result.title = text(value["title"], member(at, "title"));
        }
        if (value.contains("ranked")) {
            result.ranked = integer<std::uint32_t>(value["ranked"], member(at, "ranked"));
        }
        return result;
    }

    std::optional<std::size_t> localPlayer(const Json& value, const std::string& at,
                                           const std::vector<sim::Player>& players) const {
        if (value.is_null()) {
            return std::nullopt;
        }
        const WholeNumber index = wholeNumber(value, at, "an integer or null");
        // Must come before the range check: with no players, size() - 1 would wrap round to the
        // largest size_t and let every index through.
        if (players.empty()) {
            fail(at, index.text + " is not an index into players: there are no players");
        }
        if (!index.within(0, players.size() - 1)) {
            fail(at, index.text + " is outside 0.." + std::to_string(players.size() - 1) +
                         ", the indexes of players");
        }
        // within() has refused negatives and oversized numbers, so positiveValue holds the index.
        // With three players 0, 1 and 2 get here, while 3 is reported as outside 0..2.
        return static_cast<std::size_t>(index.positiveValue);
    }

    sim::Player player(const Json& value, const std::string& at) const {
        requireObject(value, at);
        checkKeys(value, at,
                  {"id", "name", "team", "score", "goals", "assists", "saves", "shots", "damage",
                   "mvp", "mmr"});
        sim::Player result;
        if (value.contains("id")) {
            result.id = id(value["id"], member(at, "id"));
        }
        if (value.contains("name")) {
            result.name = text(value["name"], member(at, "name"));
        }
        if (value.contains("team")) {
            result.team = integer<std::uint8_t>(value["team"], member(at, "team"));
        }
        // Pairs each key with the member it fills, so these fields share one range check. A stat
        // missing from the file keeps the default of sim::Player.
        const std::pair<const char*, std::int32_t sim::Player::*> stats[] = {
            {"score", &sim::Player::score},     {"goals", &sim::Player::goals},
            {"assists", &sim::Player::assists}, {"saves", &sim::Player::saves},
            {"shots", &sim::Player::shots},     {"damage", &sim::Player::damage},
        };
        for (const auto& [key, field] : stats) {
            if (value.contains(key)) {
                result.*field = integer<std::int32_t>(value[key], member(at, key));
            }
        }
        if (value.contains("mvp")) {
            result.mvp = integer<std::uint32_t>(value["mvp"], member(at, "mvp"));
        }
        if (value.contains("mmr")) {
            result.mmr = singleFloat(value["mmr"], member(at, "mmr"));
        }
        return result;
    }

    std::string text(const Json& value, const std::string& at) const {
        if (!value.is_string()) {
            wrongType(value, at, "a string");
        }
        return value.get<std::string>();
    }

    WholeNumber wholeNumber(const Json& value, const std::string& at,
                            const std::string& expected) const {
        WholeNumber result;
        if (isOversizedInteger(value)) {
            result.oversized = true;
            result.text = oversizedIntegerText(value);
        } else if (value.is_number_unsigned()) {
            // Tested before is_number_integer(), which is true for unsigned values as well;
            // reading one above the signed 64-bit maximum as int64_t would change it.
            result.positiveValue = value.get<std::uint64_t>();
            result.text = std::to_string(result.positiveValue);
        } else if (value.is_number_integer()) {
            const auto number = value.get<std::int64_t>();
            result.negative = number < 0;
            result.negativeValue = number;
            // A signed value need not be negative: -0 arrives here as 0 and must count as a
            // non-negative number.
            result.positiveValue = number < 0 ? 0 : static_cast<std::uint64_t>(number);
            result.text = std::to_string(number);
        } else {
            wrongType(value, at, expected);
        }
        return result;
    }

    template <typename T>
    T integer(const Json& value, const std::string& at,
              const std::string& expected = "an integer") const {
        // The limits of T are widened to the types within() takes, so the check is made before any
        // narrowing. For uint8_t, 256 fails with "256 is outside 0..255" instead of becoming 0.
        constexpr auto min = static_cast<std::int64_t>(std::numeric_limits<T>::min());
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        const WholeNumber number = wholeNumber(value, at, expected);
        if (!number.within(min, max)) {
            fail(at,
                 number.text + " is outside " + std::to_string(min) + ".." + std::to_string(max));
        }
        return number.negative ? static_cast<T>(number.negativeValue)
                               : static_cast<T>(number.positiveValue);
    }

    // Large ids are written as strings: a JSON number loses digits past 2^53 in most tools.
    std::uint64_t id(const Json& value, const std::string& at) const {
        if (!value.is_string()) {
            return integer<std::uint64_t>(value, at, "a decimal string or an integer");
        }
        const auto& digits = value.get_ref<const std::string&>();
        // The empty string is refused explicitly, since all_of would accept it and the id would
        // come out as 0. Signs, spaces and hexadecimal prefixes fail the digit test.
        const bool decimal =
            !digits.empty() &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!decimal) {
            fail(at, value.dump() + " is not a decimal number (digits 0-9 only)");
        }
        constexpr auto max = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t result = 0;
        for (const char c : digits) {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            // Tests for overflow before it happens. With 1844674407370955161 read so far, a final
            // 5 is allowed, as (max - 5) / 10 is the same number; a final 6 lowers the quotient to
            // 1844674407370955160, and the id is refused.
            if (result > (max - digit) / 10) {
                fail(at, value.dump() + " is outside 0.." + std::to_string(max));
            }
            result = result * 10 + digit;
        }
        return result;
    }

    float singleFloat(const Json& value, const std::string& at) const {
        double number = 0.0;
        std::string shown;
        if (isOversizedInteger(value)) {
            shown = oversizedIntegerText(value);
            number = std::strtod(shown.c_str(), nullptr);
        } else if (value.is_number()) {
            number = value.get<double>();
            shown = value.dump();
        } else {
            wrongType(value, at, "a number");
        }
        // Anything that rounds to a finite float is fine; the halfway point to 2^128 is not.
        const double limit = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
        // The limit is 2^128 - 2^103, halfway between FLT_MAX (2^128 - 2^104) and 2^128. Values
        // from there on would round to infinity.
        if (!std::isfinite(number) || std::fabs(number) >= limit) {
            fail(at, shown + " is outside the range of a 32-bit float");
        }
        // A number between FLT_MAX and the limit has passed the check but is still outside float's
        // range, where the cast would be undefined; clamping turns it into FLT_MAX.
        return static_cast<float>(std::clamp(number, -double{FLT_MAX}, double{FLT_MAX}));
    }

    const std::string& fileName_;
};

} // namespace

Scenario readScenario(const std::string& fileName, const std::string& jsonText) {
    const Json root = parseJson(fileName, jsonText);
    return Reader(fileName).scenario(root);
}

Scenario loadScenarioFile(const std::string& path) {
    return loadScenarioFile(path, path);
}

Scenario loadScenarioFile(const std::string& path, const std::string& shownName) {
    std::error_code error;
    // With an error code the test doesn't throw for a missing or unreachable path; it returns
    // false, and the read below reports the reason.
    if (std::filesystem::is_directory(path, error)) {
        throw ScenarioError(shownName + ": is a folder, not a scenario file");
    }
    // The path as fopen() would take it: in the system's code page.
    const auto file = system::pathFromText(path, system::PathText::systemCodePage);
    // A path that cannot be converted becomes a failed read, so the checks below cover both cases.
    auto text = file ? system::readFileBounded(*file, kMaxScenarioBytes)
                     : system::Result<std::string>(file.failure());
    if (text.failedWith(std::errc::file_too_large)) {
        throw ScenarioError(shownName + ": larger than " +
                            std::to_string(kMaxScenarioBytes / (1024 * 1024)) +
                            " MiB, the most a scenario file may be");
    }
    if (!text) {
        throw ScenarioError(shownName + ": cannot be read: " + text.error());
    }
    try {
        // A ScenarioError from the parse passes through unchanged. Only running out of memory is
        // translated, so that callers can handle it as any other bad scenario.
        return readScenario(shownName, *text);
    } catch (const std::bad_alloc&) {
        throw ScenarioError(shownName + ": not enough memory to read it");
    }
}

} // namespace scorvane::tool
