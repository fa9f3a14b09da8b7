#include "StreamReader.h"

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
};

// Every field of a payload that some event needs; the event's kind picks from them.
struct Payload {
    std::string matchGuid;
    std::vector<PlayerEntry> players;
    GameFields game;
    std::optional<std::int32_t> winnerTeam;
    std::string statName;
    PlayerReference mainTarget;
    std::size_t mainTargetFields = 0; // none: MainTarget missing, empty or not an object
};

enum class DataKind { none, object, text, other };

// Marks the slot of the message's Data.
struct DataSlot {};

// Where the value after a key goes. The field is reset to its default when its key is read,
// so a value of another type reads as missing, and of a key sent twice the last counts, as
// a parsed object would have it.
using Slot = std::variant<std::monostate, std::string*, std::optional<std::string>*, std::int32_t*,
                          std::optional<std::int32_t>*, bool*, DataSlot>;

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

    explicit EventReader(Place root) : root_(root) {}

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
    bool on_number_part(TextView, ErrorCode&) { return true; }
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
        std::visit(Overloaded{[&](std::string* text) { text->assign(value); },
                              [&](std::optional<std::string>* text) { text->emplace(value); },
                              [&](DataSlot) {
                                  dataKind = DataKind::text;
                                  dataText.assign(value);
                              },
                              [](auto) {}},
                   slot_);
        slot_ = {};
        parts_.clear();
        return true;
    }

    bool on_null(ErrorCode&) {
        if (std::holds_alternative<DataSlot>(slot_)) {
            dataKind = DataKind::none;
        }
        slot_ = {};
        return true;
    }

    bool on_bool(bool value, ErrorCode&) {
        if (bool* const* flag = std::get_if<bool*>(&slot_)) {
            **flag = value;
        }
        slot_ = {};
        return true;
    }

    bool on_int64(std::int64_t value, TextView, ErrorCode&) {
        constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
        constexpr auto highest = std::numeric_limits<std::int32_t>::max();
        number(value >= lowest && value <= highest ? static_cast<std::int32_t>(value) : 0,
               value != 0, [&] { return std::to_string(value); });
        return true;
    }

    bool on_uint64(std::uint64_t value, TextView, ErrorCode&) {
        constexpr auto highest = std::numeric_limits<std::int32_t>::max();
        number(value <= static_cast<std::uint64_t>(highest) ? static_cast<std::int32_t>(value) : 0,
               value != 0, [&] { return std::to_string(value); });
        return true;
    }

    bool on_double(double value, TextView, ErrorCode&) {
        number(wholeOrZero(value), value != 0.0, [&] { return shortestText(value); });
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

    template <class TextForm>
    void number(std::int32_t whole, bool nonZero, const TextForm& textForm) {
        std::visit(Overloaded{[&](std::string* text) { *text = textForm(); },
                              [&](std::int32_t* integer) { *integer = whole; },
                              [&](std::optional<std::int32_t>* integer) { *integer = whole; },
                              [&](bool* flag) { *flag = nonZero; }, [](auto) {}},
                   slot_);
        slot_ = {};
    }

    template <class Field> void expect(Field* field) {
        *field = Field{};
        slot_ = field;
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
        case Place::team:
            if (name == "TeamNum") {
                expect(&payload.game.teams.back().team);
            } else if (name == "Score") {
                expect(&payload.game.teams.back().score);
            }
            break;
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
            expect(&player.score);
        } else if (name == "Goals") {
            expect(&player.goals);
        } else if (name == "Assists") {
            expect(&player.assists);
        } else if (name == "Saves") {
            expect(&player.saves);
        } else if (name == "Shots") {
            expect(&player.shots);
        }
    }

    void gameKey(std::string_view name) {
        if (name == "Teams") {
            payload.game.teams.clear();
            nextArray_ = Place::teams;
        } else if (name == "PlaylistId") {
            expect(&payload.game.playlistId);
        } else if (name == "Target") {
            payload.game.target.reset();
            nextObject_ = Place::target;
        } else if (name == "bHasTarget") {
            expect(&payload.game.hasTarget.emplace());
        } else if (name == "bReplay") {
            expect(&payload.game.replay);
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
        places_.pop_back();
        slot_ = {};
        return true;
    }

    Place root_;
    std::vector<Place> places_;
    Slot slot_;
    Place nextObject_ = Place::skipped; // where an object after the last key leads
    Place nextArray_ = Place::skipped;  // where an array after the last key leads
    std::string parts_;                 // a key or string arriving in parts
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

// The length of the UTF-8 sequence at the start of text, or 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned lowest = 0;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    unsigned code = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code >= lowest && code <= 0x10FFFF && !surrogate ? length : 0;
}

// The text with every byte that is not part of UTF-8 read as Latin-1: a name the game sent in
// an 8-bit code page still reads as its letters rather than losing the whole message.
std::string latin1Repaired(std::string_view text) {
    std::string repaired;
    repaired.reserve(text.size() + text.size() / 8);
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        if (length > 0) {
            repaired.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        const auto byte = static_cast<unsigned char>(text.front());
        repaired += static_cast<char>(0xC0 | (byte >> 6));
        repaired += static_cast<char>(0x80 | (byte & 0x3F));
        text.remove_prefix(1);
    }
    return repaired;
}

// Reads the JSON text with a reader made for root, or says why not.
bool readOnce(std::string_view text, Place root, std::optional<EventReader>& reader,
              std::string& error) {
    boost::json::parse_options options;
    options.max_depth = static_cast<std::size_t>(kDeepestNesting) + 1; // the reader stops first
    boost::json::basic_parser<EventReader> parser(options, root);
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

// Reads the JSON text into reader, or says why not. Text that is not UTF-8 is read again
// with its stray bytes as Latin-1.
bool readBounded(std::string_view text, Place root, std::optional<EventReader>& reader,
                 std::string& error) {
    if (readOnce(text, root, reader, error)) {
        return true;
    }
    std::string again;
    if (!readOnce(latin1Repaired(text), root, reader, again)) {
        return false;
    }
    error.clear();
    return true;
}

} // namespace

void MessageSplitter::reset() {
    unfinished_.clear();
    unfinished_.shrink_to_fit();
    depth_ = 0;
    inString_ = false;
    escaped_ = false;
}

std::optional<StreamEvent> decodeMessage(std::string_view text, std::string& error) {
    std::optional<EventReader> message;
    if (!readBounded(text, Place::message, message, error)) {
        error = "the message does not parse: " + error;
        return std::nullopt;
    }
    if (!message->rootIsObject || !message->eventName) {
        error = "the message has no Event name";
        return std::nullopt;
    }
    StreamEvent event;
    event.name = std::move(*message->eventName);
    event.kind = kindOf(event.name);

    // The payload arrives as the object itself or as a string of its JSON text.
    Payload* payload = &message->payload;
    std::optional<EventReader> inner;
    if (message->dataKind == DataKind::text) {
        const bool parsed = readBounded(message->dataText, Place::payload, inner, error);
        if (!parsed || !inner->rootIsObject) {
            error = event.name + "'s Data " +
                    (parsed ? std::string("is not an object") : "does not parse: " + error);
            return std::nullopt;
        }
        payload = &inner->payload;
    } else if (message->dataKind == DataKind::other) {
        error = event.name + "'s Data is neither an object nor a string";
        return std::nullopt;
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
