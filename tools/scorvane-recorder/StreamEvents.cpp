#include "StreamEvents.h"

#include "MessageSplitter.h"
#include "system/Unicode.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

namespace scorvane::recorder {

namespace {

using ErrorCode = boost::json::error_code;
using TextView = boost::json::string_view;

// Where the reader is in a message: the places whose fields the recorder reads, and everything
// else, passed over.
enum class Place {
    skipped,
    message,    // {"Event": ..., "Data": ...}
    payload,    // Data
    players,    // Data.Players
    player,     // one of Data.Players
    game,       // Data.Game
    teams,      // Data.Game.Teams
    team,       // one of Data.Game.Teams
    target,     // Data.Game.Target
    mainTarget, // Data.MainTarget
};

// The fields of a payload's Game, all sent again with it.
struct GameFields {
    std::vector<TeamEntry> teams;
    std::optional<std::int32_t> playlistId;
    std::optional<PlayerReference> target; // when Target is an object
    std::optional<bool> hasTarget;         // when bHasTarget was there
    bool replay = false;
    bool hasWinner = false;
    std::string winnerName;
    std::vector<std::string> oddFigures; // of the teams and the playlist
};

// Every field of a payload that some event needs; the event's kind picks from them.
struct Payload {
    std::string matchGuid;
    std::vector<PlayerEntry> players;
    std::vector<std::string> oddPlayerFigures;
    GameFields game;
    std::optional<std::int32_t> winnerTeam;
    std::string statName;
    PlayerReference mainTarget;
    std::size_t mainTargetFields = 0; // none: MainTarget missing, empty or not an object
};

enum class DataKind { none, object, text, other };

// Marks the slot of the message's Data.
struct DataSlot {};

// A figure of a match: a whole number from 0 to kLargestFigure, else missing and noted.
struct FigureSlot {
    const char* name;
    std::int32_t* value = nullptr;                   // 0 when missing
    std::optional<std::int32_t>* optional = nullptr; // nothing when missing
    bool* missing = nullptr;                         // set when missing
};

// Where the value after a key goes. The field is reset to its default when its key is read,
// so a value of another type reads as missing, and of a key sent twice the last counts, as
// a parsed object would have it.
using Slot = std::variant<std::monostate, std::string*, std::optional<std::string>*, std::int32_t*,
                          std::optional<std::int32_t>*, bool*, DataSlot, FigureSlot>;

// Stands for a bare NaN or infinity (no JSON) in a message mended to parse: a string whose first
// character is NUL, the token after it.
constexpr char kNonFiniteMark = '\0';

// Text of the stream fit for a one-line note: at most a few dozen bytes, no control characters.
std::string shown(std::string_view text) {
    constexpr std::size_t longest = 40;
    std::string out;
    std::size_t end = text.size();
    if (end > longest) {
        end = longest;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end; // not within a character
        }
    }
    for (std::size_t i = 0; i < end; ++i) {
        out += static_cast<unsigned char>(text[i]) < 0x20 ? '?' : text[i];
    }
    if (end < text.size()) {
        out += "...";
    }
    return out;
}

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// A whole number within int32, else 0, as the stream leaves out figures that are 0.
std::int32_t wholeOrZero(double value) {
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return value == std::floor(value) && value >= lowest && value <= highest
               ? static_cast<std::int32_t>(value)
               : 0;
}

// A number's text in the fewest digits that read back as it.
std::string shortestText(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return {text, end};
}

// Reads the fields the recorder needs straight from the parser's events, without building a
// document: a state arrives 120 times a second and most of its fields are of no use here.
// Nesting deeper than kDeepestNesting stops the parse.
class EventReader {
public:
    // The parser's limits: a message is at most kLargestMessage long in any case.
    static constexpr std::size_t max_object_size = kLargestMessage;
    static constexpr std::size_t max_array_size = kLargestMessage;
    static constexpr std::size_t max_key_size = kLargestMessage;
    static constexpr std::size_t max_string_size = kLargestMessage;

    // mended: bare non-numbers were turned into marked strings.
    EventReader(Place root, bool mended) : root_(root), mended_(mended) {}

    bool rootIsObject = false;
    bool tooDeep = false;

    std::optional<std::string> eventName; // when the message's Event is text
    DataKind dataKind = DataKind::none;
    std::string dataText; // the payload's JSON text, when Data is a string
    Payload payload;

    bool on_document_begin(ErrorCode&) { return true; }
    bool on_document_end(ErrorCode&) { return true; }
    bool on_object_begin(ErrorCode& error) { return open(true, error); }
    bool on_object_end(std::size_t, ErrorCode&) { return close(); }
    bool on_array_begin(ErrorCode& error) { return open(false, error); }
    bool on_array_end(std::size_t, ErrorCode&) { return close(); }
    bool on_number_part(TextView part, ErrorCode&) {
        parts_.append(part.data(), part.size());
        return true;
    }
    bool on_comment_part(TextView, ErrorCode&) { return true; }
    bool on_comment(TextView, ErrorCode&) { return true; }

    // Keys and strings may arrive in parts; the last part comes with the whole.
    bool on_key_part(TextView part, std::size_t, ErrorCode&) {
        parts_.append(part.data(), part.size());
        return true;
    }
    bool on_string_part(TextView part, std::size_t, ErrorCode&) {
        parts_.append(part.data(), part.size());
        return true;
    }

    bool on_key(TextView last, std::size_t, ErrorCode&) {
        key(whole(last));
        parts_.clear();
        return true;
    }

    bool on_string(TextView last, std::size_t, ErrorCode&) {
        const std::string_view value = whole(last);
        if (mended_ && !value.empty() && value.front() == kNonFiniteMark) {
            nonNumber(value.substr(1));
            parts_.clear();
            return true;
        }
        std::visit(Overloaded{[&](std::string* text) { text->assign(value); },
                              [&](std::optional<std::string>* text) { text->emplace(value); },
                              [&](DataSlot) {
                                  dataKind = DataKind::text;
                                  dataText.assign(value);
                              },
                              [&](FigureSlot figure) { odd(figure, '"' + shown(value) + '"'); },
                              [](auto) {}},
                   slot_);
        slot_ = {};
        parts_.clear();
        return true;
    }

    bool on_null(ErrorCode&) {
        if (std::holds_alternative<DataSlot>(slot_)) {
            dataKind = DataKind::none;
        } else if (const auto* figure = std::get_if<FigureSlot>(&slot_)) {
            odd(*figure, "null");
        }
        slot_ = {};
        return true;
    }

    bool on_bool(bool value, ErrorCode&) {
        if (bool* const* flag = std::get_if<bool*>(&slot_)) {
            **flag = value;
        } else if (const auto* figure = std::get_if<FigureSlot>(&slot_)) {
            odd(*figure, value ? "true" : "false");
        }
        slot_ = {};
        return true;
    }

    bool on_int64(std::int64_t value, TextView last, ErrorCode&) {
        constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
        constexpr auto highest = std::numeric_limits<std::int32_t>::max();
        number(value >= lowest && value <= highest ? static_cast<std::int32_t>(value) : 0,
               value >= 0 && value <= kLargestFigure, value != 0, last,
               [&] { return std::to_string(value); });
        return true;
    }

    bool on_uint64(std::uint64_t value, TextView last, ErrorCode&) {
        constexpr auto highest = std::numeric_limits<std::int32_t>::max();
        number(value <= static_cast<std::uint64_t>(highest) ? static_cast<std::int32_t>(value) : 0,
               value <= static_cast<std::uint64_t>(kLargestFigure), value != 0, last,
               [&] { return std::to_string(value); });
        return true;
    }

    bool on_double(double value, TextView last, ErrorCode&) {
        const std::int32_t clamped = wholeOrZero(value);
        const bool figure = clamped == value && clamped >= 0 && clamped <= kLargestFigure;
        number(clamped, figure, value != 0.0, last, [&] { return shortestText(value); });
        return true;
    }

private:
    std::string_view whole(TextView last) {
        if (parts_.empty()) {
            return {last.data(), last.size()};
        }
        parts_.append(last.data(), last.size());
        return parts_;
    }

    // whole: the number within int32, else 0; figure: a whole number from 0 to kLargestFigure.
    template <class TextForm>
    void number(std::int32_t clamped, bool figure, bool nonZero, TextView last,
                const TextForm& textForm) {
        std::visit(Overloaded{[&](std::string* text) { *text = textForm(); },
                              [&](std::int32_t* integer) { *integer = clamped; },
                              [&](std::optional<std::int32_t>* integer) { *integer = clamped; },
                              [&](bool* flag) { *flag = nonZero; },
                              [&](FigureSlot slot) {
                                  if (figure) {
                                      set(slot, clamped);
                                  } else {
                                      odd(slot, shown(whole(last)));
                                  }
                              },
                              [](auto) {}},
                   slot_);
        slot_ = {};
        parts_.clear();
    }

    // A bare NaN or infinity: a figure is noted, any other field reads as missing.
    void nonNumber(std::string_view token) {
        if (const auto* figure = std::get_if<FigureSlot>(&slot_)) {
            odd(*figure, shown(token));
        } else if (std::holds_alternative<DataSlot>(slot_)) {
            dataKind = DataKind::other;
        }
        slot_ = {};
    }

    static void set(const FigureSlot& slot, std::int32_t value) {
        if (slot.value) {
            *slot.value = value;
        } else {
            *slot.optional = value;
        }
        if (slot.missing) {
            *slot.missing = false;
        }
    }

    // The figure reads as missing; what came is said when its owner's name is known.
    void odd(const FigureSlot& slot, std::string what) {
        if (slot.missing) {
            *slot.missing = true;
        }
        // The playlist is the game's own; every other figure is a player's or a team's.
        (slot.optional ? payload.game.oddFigures : oddHere_)
            .push_back(std::string(slot.name) + ' ' + what);
    }

    template <class Field> void expect(Field* field) {
        *field = Field{};
        slot_ = field;
    }

    void expectFigure(const char* name, std::int32_t* value, bool* missing = nullptr) {
        *value = 0;
        if (missing) {
            *missing = false;
        }
        slot_ = FigureSlot{name, value, nullptr, missing};
    }

    void key(std::string_view name) {
        slot_ = {};
        nextObject_ = Place::skipped;
        nextArray_ = Place::skipped;
        switch (places_.back()) {
        case Place::message:
            messageKey(name);
            break;
        case Place::payload:
            payloadKey(name);
            break;
        case Place::player:
            playerKey(name, payload.players.back());
            break;
        case Place::game:
            gameKey(name);
            break;
        case Place::team: {
            TeamEntry& team = payload.game.teams.back();
            if (name == "TeamNum") {
                expect(&team.team);
            } else if (name == "Score") {
                expectFigure("Score", &team.score, &team.scoreMissing);
            } else if (name == "Name") {
                expect(&team.name);
            }
            break;
        }
        case Place::target:
            referenceKey(name, *payload.game.target);
            break;
        case Place::mainTarget:
            ++payload.mainTargetFields;
            referenceKey(name, payload.mainTarget);
            break;
        default:
            break;
        }
    }

    void messageKey(std::string_view name) {
        if (name == "Event") {
            expect(&eventName);
        } else if (name == "Data") {
            payload = Payload{};
            dataText.clear();
            dataKind = DataKind::other; // until its value says otherwise
            slot_ = DataSlot{};
            nextObject_ = Place::payload;
        }
    }

    void payloadKey(std::string_view name) {
        if (name == "MatchGuid") {
            expect(&payload.matchGuid);
        } else if (name == "Players") {
            payload.players.clear();
            payload.oddPlayerFigures.clear();
            nextArray_ = Place::players;
        } else if (name == "Game") {
            payload.game = {};
            nextObject_ = Place::game;
        } else if (name == "WinnerTeamNum") {
            expect(&payload.winnerTeam);
        } else if (name == "EventName") {
            expect(&payload.statName);
        } else if (name == "MainTarget") {
            payload.mainTarget = {};
            payload.mainTargetFields = 0;
            nextObject_ = Place::mainTarget;
        }
    }

    void playerKey(std::string_view name, PlayerEntry& player) {
        if (name == "Name") {
            expect(&player.name);
        } else if (name == "PrimaryId") {
            expect(&player.primaryId);
        } else if (name == "Shortcut") {
            expect(&player.shortcut);
        } else if (name == "TeamNum") {
            expect(&player.team);
        } else if (name == "Score") {
            expectFigure("Score", &player.score);
        } else if (name == "Goals") {
            expectFigure("Goals", &player.goals);
        } else if (name == "Assists") {
            expectFigure("Assists", &player.assists);
        } else if (name == "Saves") {
            expectFigure("Saves", &player.saves);
        } else if (name == "Shots") {
            expectFigure("Shots", &player.shots);
        }
    }

    void gameKey(std::string_view name) {
        if (name == "Teams") {
            payload.game.teams.clear();
            nextArray_ = Place::teams;
        } else if (name == "PlaylistId") {
            payload.game.playlistId.reset();
            slot_ = FigureSlot{"PlaylistId", nullptr, &payload.game.playlistId};
        } else if (name == "Target") {
            payload.game.target.reset();
            nextObject_ = Place::target;
        } else if (name == "bHasTarget") {
            expect(&payload.game.hasTarget.emplace());
        } else if (name == "bReplay") {
            expect(&payload.game.replay);
        } else if (name == "bHasWinner") {
            expect(&payload.game.hasWinner);
        } else if (name == "Winner") {
            expect(&payload.game.winnerName);
        }
    }

    void referenceKey(std::string_view name, PlayerReference& reference) {
        if (name == "Name") {
            expect(&reference.name);
        } else if (name == "Shortcut") {
            expect(&reference.shortcut);
        } else if (name == "TeamNum") {
            expect(&reference.team);
        }
    }

    bool open(bool object, ErrorCode& error) {
        if (const auto* figure = std::get_if<FigureSlot>(&slot_)) {
            odd(*figure, object ? "an object" : "a list");
        }
        Place next = Place::skipped;
        if (places_.empty()) {
            rootIsObject = object;
            next = object ? root_ : Place::skipped;
        } else if (places_.back() == Place::players) {
            if (object) {
                payload.players.emplace_back();
                next = Place::player;
            }
        } else if (places_.back() == Place::teams) {
            if (object) {
                payload.game.teams.emplace_back();
                next = Place::team;
            }
        } else {
            next = object ? nextObject_ : nextArray_;
            if (next == Place::payload) {
                dataKind = DataKind::object;
            } else if (next == Place::target) {
                payload.game.target.emplace();
            }
        }
        slot_ = {};
        nextObject_ = Place::skipped;
        nextArray_ = Place::skipped;
        if (places_.size() >= static_cast<std::size_t>(kDeepestNesting)) {
            tooDeep = true;
            error = boost::json::error::too_deep;
            return false;
        }
        places_.push_back(next);
        return true;
    }

    bool close() {
        const Place closed = places_.back();
        places_.pop_back();
        slot_ = {};
        if (!oddHere_.empty()) {
            noteOddFigures(closed);
        }
        return true;
    }

    // Odd figures are noted with their owner once its object is read: the name may come last.
    void noteOddFigures(Place closed) {
        std::vector<std::string>* notes = nullptr;
        std::string whose;
        if (closed == Place::player) {
            notes = &payload.oddPlayerFigures;
            const std::string& name = payload.players.back().name;
            whose = name.empty() ? " of a player without a name" : " of " + shown(name);
        } else if (closed == Place::team) {
            notes = &payload.game.oddFigures;
            whose = " of team " + std::to_string(payload.game.teams.back().team);
        } else if (closed == Place::skipped || closed == Place::players || closed == Place::teams) {
            return; // the figure's object or list, still within its owner
        } else {
            oddHere_.clear();
            return;
        }
        for (const std::string& what : oddHere_) {
            notes->push_back(what + whose);
        }
        oddHere_.clear();
    }

    Place root_;
    bool mended_;
    std::vector<Place> places_;
    Slot slot_;
    Place nextObject_ = Place::skipped; // where an object after the last key leads
    Place nextArray_ = Place::skipped;  // where an array after the last key leads
    std::string parts_;                 // a key, string or number arriving in parts
    std::vector<std::string> oddHere_;  // odd figures of the object being read, without whose
};

EventKind kindOf(std::string_view name) {
    if (name == "UpdateState") {
        return EventKind::updateState;
    }
    if (name == "MatchCreated" || name == "MatchInitialized") {
        return EventKind::matchBegun;
    }
    if (name == "MatchEnded") {
        return EventKind::matchEnded;
    }
    if (name == "PodiumStart") {
        return EventKind::podiumStart;
    }
    if (name == "MatchDestroyed") {
        return EventKind::matchDestroyed;
    }
    if (name == "ReplayCreated") {
        return EventKind::replayCreated;
    }
    if (name == "StatfeedEvent") {
        return EventKind::statfeed;
    }
    return EventKind::other;
}

// The UTF-16 unit of the four hex digits at text[at], if they are there.
std::optional<unsigned> hexUnit(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    unsigned unit = 0;
    const auto [end, failure] = std::from_chars(text.data() + at, text.data() + at + 4, unit, 16);
    if (failure != std::errc{} || end != text.data() + at + 4) {
        return std::nullopt;
    }
    return unit;
}

bool isSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool isTokenByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// NaN or an infinity, as other writers of JSON spell them, in any case.
bool isNonFinite(std::string_view token) {
    if (!token.empty() && (token.front() == '-' || token.front() == '+')) {
        token.remove_prefix(1);
    }
    const auto is = [&](std::string_view word) {
        return token.size() == word.size() &&
               std::equal(token.begin(), token.end(), word.begin(),
                          [](char a, char b) { return (a | 0x20) == b; });
    };
    return is("nan") || is("inf") || is("infinity");
}

// The text mended into JSON where the game's writer strays from it, leaving all else as it
// is: a UTF-16 surrogate escape without its partner (half an emoji cut from a long name)
// becomes U+FFFD; a bare NaN or infinity becomes a marked string, so that it reads as missing;
// bytes that are not UTF-8 are read as Latin-1 (a name in an 8-bit code page keeps its
// letters).
std::string mended(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool inString = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            inString = !inString;
            out += c;
            ++i;
            continue;
        }
        if (inString && c == '\\') {
            const std::optional<unsigned> unit =
                i + 1 < text.size() && text[i + 1] == 'u' ? hexUnit(text, i + 2) : std::nullopt;
            if (unit && isSurrogate(*unit)) {
                const bool paired = *unit < 0xDC00 && text.substr(i + 6, 2) == "\\u" &&
                                    hexUnit(text, i + 8).value_or(0) >= 0xDC00 &&
                                    hexUnit(text, i + 8).value_or(0) <= 0xDFFF;
                out.append(paired ? text.substr(i, 12) : "\\ufffd");
                i += paired ? 12 : 6;
                continue;
            }
            if (i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0x80) {
                out.append(text.substr(i, 2));
                i += 2;
                continue;
            }
        } else if (!inString && isTokenByte(c)) {
            std::size_t end = i;
            while (end < text.size() && isTokenByte(text[end])) {
                ++end;
            }
            const std::string_view token = text.substr(i, end - i);
            if (isNonFinite(token)) {
                out += "\"\\u0000";
                out.append(token);
                out += '"';
            } else {
                out.append(token);
            }
            i = end;
            continue;
        }
        const std::size_t length = system::utf8Length(text, i);
        if (length > 0) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
        ++i;
    }
    return out;
}

// Reads the JSON text with a reader made for root, or says why not.
bool readOnce(std::string_view text, Place root, bool wasMended, std::optional<EventReader>& reader,
              std::string& error) {
    boost::json::parse_options options;
    options.max_depth = static_cast<std::size_t>(kDeepestNesting) + 1; // the reader stops first
    boost::json::basic_parser<EventReader> parser(options, root, wasMended);
    ErrorCode failure;
    std::size_t used = parser.write_some(false, text.data(), text.size(), failure);
    if (!failure) {
        used = std::min(text.find_first_not_of(" \t\r\n", used), text.size());
        if (used < text.size()) {
            failure = boost::json::error::extra_data;
        }
    }
    if (parser.handler().tooDeep) {
        error = "nested more than " + std::to_string(kDeepestNesting) + " deep";
        return false;
    }
    if (failure) {
        error = failure.message() +
                (used < text.size() ? " at byte " + std::to_string(used + 1) : " at its end");
        return false;
    }
    reader.emplace(std::move(parser.handler()));
    return true;
}

// Reads the JSON text into reader, or says why not. Text that does not parse is read again
// mended; a state arrives 120 times a second, so the mending costs only the messages that
// need it.
bool readBounded(std::string_view text, Place root, std::optional<EventReader>& reader,
                 std::string& error) {
    if (readOnce(text, root, false, reader, error)) {
        return true;
    }
    std::string again;
    if (!readOnce(mended(text), root, true, reader, again)) {
        return false;
    }
    error.clear();
    return true;
}

} // namespace

std::optional<StreamEvent> decodeMessage(std::string_view text, std::string& error,
                                         StreamFault* fault) {
    const auto refuse = [&](StreamFault why) {
        if (fault) {
            *fault = why;
        }
        return std::nullopt;
    };
    std::optional<EventReader> message;
    if (!readBounded(text, Place::message, message, error)) {
        error = "the message does not parse: " + error;
        return refuse(StreamFault::doesNotParse);
    }
    if (!message->rootIsObject || !message->eventName) {
        error = "the message has no Event name";
        return refuse(StreamFault::noEventName);
    }
    StreamEvent event;
    event.name = std::move(*message->eventName);
    event.kind = kindOf(event.name);

    // The payload arrives as the object itself or as a string of its JSON text.
    Payload* payload = &message->payload;
    std::optional<EventReader> inner;
    if (message->dataKind == DataKind::text) {
        const bool parsed = readBounded(message->dataText, Place::payload, inner, error);
        if (!parsed) {
            error = event.name + "'s Data does not parse: " + error;
            return refuse(StreamFault::dataDoesNotParse);
        }
        if (!inner->rootIsObject) {
            error = event.name + "'s Data is not an object";
            return refuse(StreamFault::dataNotObject);
        }
        payload = &inner->payload;
    } else if (message->dataKind == DataKind::other) {
        error = event.name + "'s Data is neither an object nor a string";
        return refuse(StreamFault::dataNeitherObjectNorText);
    }

    event.matchGuid = std::move(payload->matchGuid);
    switch (event.kind) {
    case EventKind::updateState: {
        GameFields& game = payload->game;
        event.players = std::move(payload->players);
        event.teams = std::move(game.teams);
        event.playlistId = game.playlistId;
        // The camera's player: the page says bHasTarget tells; a stream without the flag but
        // with a named Target is taken at its word.
        if (game.target && game.hasTarget.value_or(!game.target->name.empty())) {
            event.target = std::move(game.target);
        }
        event.replay = game.replay;
        event.hasWinner = game.hasWinner;
        event.winnerName = std::move(game.winnerName);
        event.oddFigures = std::move(payload->oddPlayerFigures);
        event.oddFigures.insert(event.oddFigures.end(), game.oddFigures.begin(),
                                game.oddFigures.end());
        break;
    }
    case EventKind::matchEnded:
        event.winnerTeam = payload->winnerTeam;
        break;
    case EventKind::statfeed:
        event.statName = std::move(payload->statName);
        if (payload->mainTargetFields > 0) {
            event.statTarget = std::move(payload->mainTarget);
        }
        break;
    default:
        break;
    }
    return event;
}

} // namespace scorvane::recorder
