#include "StreamReader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace scorvane::recorder {

namespace {

using nlohmann::json;

// A whole number within int32; anything else (missing, text, fractions, out of range) is 0,
// as the stream leaves out figures that are 0.
std::int32_t integerOf(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return 0;
    }
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    if (found->is_number_integer()) {
        if (found->is_number_unsigned()) {
            const auto value = found->get<std::uint64_t>();
            return value <= static_cast<std::uint64_t>(highest) ? static_cast<std::int32_t>(value)
                                                                : 0;
        }
        const auto value = found->get<std::int64_t>();
        return value >= lowest && value <= highest ? static_cast<std::int32_t>(value) : 0;
    }
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (value == std::floor(value) && value >= lowest && value <= highest) {
            return static_cast<std::int32_t>(value);
        }
    }
    return 0;
}

std::optional<std::int32_t> optionalIntegerOf(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    return integerOf(object, key);
}

// Text as sent; a number as its JSON text, so a shortcut compares the same either way.
std::string textOf(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return {};
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    if (found->is_number()) {
        return found->dump();
    }
    return {};
}

bool flagOf(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return false;
    }
    if (found->is_boolean()) {
        return found->get<bool>();
    }
    return found->is_number() && found->get<double>() != 0.0;
}

const json& memberObject(const json& object, const char* key) {
    static const json empty = json::object();
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? *found : empty;
}

const json& memberArray(const json& object, const char* key) {
    static const json empty = json::array();
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : empty;
}

PlayerReference referenceOf(const json& object) {
    return {textOf(object, "Name"), textOf(object, "Shortcut"), integerOf(object, "TeamNum")};
}

// The camera's player: the page says bHasTarget tells; a stream without the flag but with a
// named Target is taken at its word.
std::optional<PlayerReference> targetOf(const json& game) {
    const auto found = game.find("Target");
    if (found == game.end() || !found->is_object()) {
        return std::nullopt;
    }
    const bool flagged =
        game.contains("bHasTarget") ? flagOf(game, "bHasTarget") : !textOf(*found, "Name").empty();
    if (!flagged) {
        return std::nullopt;
    }
    return referenceOf(*found);
}

void readState(const json& data, StreamEvent& event) {
    for (const json& entry : memberArray(data, "Players")) {
        if (!entry.is_object()) {
            continue;
        }
        PlayerEntry& player = event.players.emplace_back();
        player.name = textOf(entry, "Name");
        player.primaryId = textOf(entry, "PrimaryId");
        player.shortcut = textOf(entry, "Shortcut");
        player.team = integerOf(entry, "TeamNum");
        player.score = integerOf(entry, "Score");
        player.goals = integerOf(entry, "Goals");
        player.assists = integerOf(entry, "Assists");
        player.saves = integerOf(entry, "Saves");
        player.shots = integerOf(entry, "Shots");
    }
    const json& game = memberObject(data, "Game");
    for (const json& entry : memberArray(game, "Teams")) {
        if (entry.is_object()) {
            event.teams.push_back({integerOf(entry, "TeamNum"), integerOf(entry, "Score")});
        }
    }
    event.playlistId = optionalIntegerOf(game, "PlaylistId");
    event.target = targetOf(game);
    event.replay = flagOf(game, "bReplay");
}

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

// The JSON text parsed, or nothing with the parser's reason. Nesting is bounded first.
std::optional<json> parseBounded(std::string_view text, std::string& error) {
    if (!nestsWithin(text, kDeepestNesting)) {
        error = "nested more than " + std::to_string(kDeepestNesting) + " deep";
        return std::nullopt;
    }
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        parsed = json::parse(latin1Repaired(text), nullptr, false);
    }
    if (!parsed.is_discarded()) {
        return parsed;
    }
    try {
        [[maybe_unused]] const json again = json::parse(text); // for the parser's reason
    } catch (const json::exception& failure) {
        error = failure.what();
    }
    return std::nullopt;
}

} // namespace

bool nestsWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) {
                return false;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

void MessageSplitter::reset() {
    unfinished_.clear();
    unfinished_.shrink_to_fit();
    depth_ = 0;
    inString_ = false;
    escaped_ = false;
}

std::optional<StreamEvent> decodeMessage(std::string_view text, std::string& error) {
    const std::optional<json> message = parseBounded(text, error);
    if (!message) {
        error = "the message does not parse: " + error;
        return std::nullopt;
    }
    if (!message->is_object() || !message->contains("Event") || !(*message)["Event"].is_string()) {
        error = "the message has no Event name";
        return std::nullopt;
    }
    StreamEvent event;
    event.name = (*message)["Event"].get<std::string>();
    event.kind = kindOf(event.name);

    // The payload arrives as the object itself or as a string of its JSON text.
    std::optional<json> inner;
    const json* data = &memberObject(*message, "Data");
    const auto found = message->find("Data");
    if (found != message->end() && found->is_string()) {
        inner = parseBounded(found->get_ref<const std::string&>(), error);
        if (!inner || !inner->is_object()) {
            error = event.name + "'s Data " +
                    (inner ? std::string("is not an object") : "does not parse: " + error);
            return std::nullopt;
        }
        data = &*inner;
    } else if (found != message->end() && !found->is_object() && !found->is_null()) {
        error = event.name + "'s Data is neither an object nor a string";
        return std::nullopt;
    }

    event.matchGuid = textOf(*data, "MatchGuid");
    switch (event.kind) {
    case EventKind::updateState:
        readState(*data, event);
        break;
    case EventKind::matchEnded:
        event.winnerTeam = optionalIntegerOf(*data, "WinnerTeamNum");
        break;
    case EventKind::statfeed:
        event.statName = textOf(*data, "EventName");
        if (const json& target = memberObject(*data, "MainTarget"); !target.empty()) {
            event.statTarget = referenceOf(target);
        }
        break;
    default:
        break;
    }
    return event;
}

} // namespace scorvane::recorder
