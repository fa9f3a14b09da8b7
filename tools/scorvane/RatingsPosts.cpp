/*
 * Takes ratings posted as a form or as JSON and appends them to the ratings file, either as typed
 * or as taken back. Both handlers first go through posted, which turns the body into named texts
 * and checks mode and rating; the handler then fills in the time and calls written. A request that
 * fails a check gets a 400 before the file is touched, and a file that cannot be read or written
 * gives a 500. runToken makes the token that ratingsPosts hands to the server with the routes.
 */
#include "RatingsPosts.h"

#include "matchfile/RatingsFile.h"
#include "scorvane-report/views/SafeText.h"
#include "system/Unicode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <variant>

namespace scorvane::program {
namespace {

using Fields = std::map<std::string, std::string, std::less<>>;

// Gives 0 to 15, or -1 for a character that is no hex digit, which formFields relies on to detect
// a broken escape: 'b' gives 98 - 97 + 10 = 11.
int hexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// name=value pairs joined by '&', '+' for a space and %XX for a byte; a name given twice or a
// broken escape is no form.
std::optional<Fields> formFields(std::string_view body) {
    // "mode=a+b&mmr=1043%2E5" gives mode "a b" and mmr "1043.5", as %2E is 2 * 16 + 14 = 46, the
    // code of the point.
    Fields fields;
    const auto decoded = [](std::string_view text) -> std::optional<std::string> {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') {
                out += ' ';
            } else if (text[i] != '%') {
                out += text[i];
            } else if (i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
                       hexDigit(text[i + 2]) >= 0) {
                // Both digits were checked first, so the sum lies between 0 and 255. For "%4" the
                // test i + 2 < size is 2 < 2, and the text is refused without reading past its
                // end.
                out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
                i += 2;
            } else {
                return std::nullopt;
            }
        }
        return out;
    };
    // at may equal the size: find then gives npos, the pair is empty and the next step ends the
    // loop. An empty body thus gives no fields rather than an error, and posted refuses it for
    // lacking mode and mmr.
    for (std::size_t at = 0; at <= body.size();) {
        const auto end = std::min(body.find('&', at), body.size());
        const auto pair = body.substr(at, end - at);
        at = end + 1;
        if (pair.empty()) {
            continue;
        }
        const auto equals = pair.find('=');
        const auto name = decoded(pair.substr(0, equals));
        // A pair without '=' is a name with an empty value; substr(0, npos) has taken the whole
        // pair as the name.
        const auto value = decoded(equals == std::string_view::npos ? std::string_view{}
                                                                    : pair.substr(equals + 1));
        // Names are compared after decoding, so "mode" and "m%6Fde" count as the same name given
        // twice.
        if (!name || !value || !fields.emplace(*name, *value).second) {
            return std::nullopt;
        }
    }
    return fields;
}

// A JSON object's strings, and its numbers as JSON writes them (1043.5, 1e9 as
// 1000000000.0), so that a number is held to the same rule as typed text.
std::optional<Fields> jsonFields(std::string_view body) {
    // With exceptions turned off, broken JSON comes back as a discarded value instead of being
    // thrown through the handler.
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    Fields fields;
    for (const auto& [name, value] : parsed.items()) {
        if (value.is_string()) {
            fields.emplace(name, value.get<std::string>());
        } else if (value.is_number()) {
            fields.emplace(name, value.dump());
        } else {
            // One true, null, list or nested object refuses the whole body, even under a name that
            // no handler looks at.
            return std::nullopt;
        }
    }
    return fields;
}

std::optional<Fields> fieldsOf(const serving::PostRequest& request) {
    // Cuts off parameters, so "application/json; charset=utf-8" is judged by "application/json". A
    // type without "json" in it, or none at all, is read as a form.
    const auto type = request.contentType.substr(0, request.contentType.find(';'));
    return type.find("json") != std::string_view::npos ? jsonFields(request.body)
                                                       : formFields(request.body);
}

serving::PostAnswer refused(std::string why) {
    return {400, std::move(why) + "; nothing was written"};
}

// What a write names: its fields and the checkpoint in them.
struct Posted {
    Fields fields;
    Checkpoint checkpoint;
};

// The fields of a write and the checkpoint they name, or why they name none.
std::variant<Posted, serving::PostAnswer> posted(const serving::PostRequest& request,
                                                 const std::vector<std::string>& modes) {
    auto fields = fieldsOf(request);
    if (!fields) {
        return refused("not a form or a JSON object of texts and numbers");
    }
    const auto mode = fields->find("mode");
    const auto mmr = fields->find("mmr");
    if (mode == fields->end() || mmr == fields->end()) {
        return refused("needs a game mode (mode) and a rating (mmr)");
    }
    // The name must match one of the season's modes exactly. Before the first match file is summed
    // the list is empty, so each rating is refused.
    if (std::find(modes.begin(), modes.end(), mode->second) == modes.end()) {
        return refused("\"" + report::terminalText(mode->second) +
                       "\" is not a game mode of the season");
    }
    const auto rating = parseTypedRating(mmr->second);
    if (!rating) {
        // Repeats at most the first 32 bytes of what was typed, so a huge value does not come back
        // in the answer.
        return refused("the rating is a number from 0 to 3000 with at most two decimals, not \"" +
                       report::terminalText(mmr->second.substr(0, 32)) + "\"");
    }
    // The time stays 0 until the handler sets it. The mode is copied before fields is moved on the
    // next line, as the iterator points into that map.
    Checkpoint checkpoint{0, mode->second, *rating};
    return Posted{std::move(*fields), std::move(checkpoint)};
}

serving::PostAnswer written(const std::filesystem::path& file, const Checkpoint& checkpoint,
                            CheckpointMark mark) {
    // A failed write answers 500 with the file's name and the error, apart from the 400 of
    // refused, because the request itself was in order.
    if (const auto appended = appendCheckpoint(file, checkpoint, mark); !appended) {
        return {500, "cannot write " + system::utf8Path(file) + ": " + appended.error()};
    }
    return {200, ratingsLine(checkpoint, mark)};
}

} // namespace

serving::PostRoutes ratingsPosts(std::filesystem::path folder, std::string token,
                                 std::function<std::vector<std::string>()> knownModes,
                                 std::function<MatchTime()> now) {
    const auto file = folder / std::string(kRatingsFileName);
    serving::PostRoutes routes;
    routes.token = std::move(token);
    // The captures are copies, as the handler runs long after this function has returned.
    // knownModes is asked on each request, so a mode that came into the season since is accepted.
    routes.handlers["/ratings"] = [file, knownModes, now](const serving::PostRequest& request) {
        auto read = posted(request, knownModes());
        if (const auto* answer = std::get_if<serving::PostAnswer>(&read)) {
            return *answer;
        }
        auto& typed = std::get<Posted>(read).checkpoint;
        // The time is taken from the clock given, and a stamp sent along is ignored here.
        typed.time = now();
        return written(file, typed, CheckpointMark::typed);
    };
    routes.handlers["/ratings/taken-back"] = [file,
                                              knownModes](const serving::PostRequest& request) {
        auto read = posted(request, knownModes());
        if (const auto* answer = std::get_if<serving::PostAnswer>(&read)) {
            return *answer;
        }
        const auto* fields = &std::get<Posted>(read).fields;
        auto& named = std::get<Posted>(read).checkpoint;
        const auto stamp = fields->find("stamp");
        // A missing stamp and one that cannot be parsed both end as no time and get the same
        // refusal.
        const auto time = stamp == fields->end() ? std::nullopt : parseMatchTime(stamp->second);
        if (!time) {
            return refused("needs the checkpoint's time (stamp) as YYYYMMDDThhmmss");
        }
        named.time = *time;
        // Read again on each request, so the check below sees what the file holds now, including
        // ratings typed since the program started.
        const auto ratings = readRatingsFile(file);
        if (!ratings) {
            return serving::PostAnswer{500, "cannot read " + system::utf8Path(file) + ": " +
                                                ratings.error()};
        }
        const auto& standing = ratings->checkpoints;
        // Time, mode and rating must all agree with one checkpoint. The right stamp with another
        // rating is refused, and nothing is appended.
        if (std::none_of(standing.begin(), standing.end(), [&](const Checkpoint& held) {
                return held.time == named.time && held.mode == named.mode && held.mmr == named.mmr;
            })) {
            return refused("no such checkpoint stands");
        }
        return written(file, named, CheckpointMark::takenBack);
    };
    return routes;
}

std::string runToken() {
    std::random_device source;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        // Four words of 32 bits give eight hex digits each, so the token is always 32 characters
        // long. The highest four bits come first and leading zeros are kept: a word of 42 becomes
        // "0000002a".
        const auto word = static_cast<std::uint32_t>(source());
        for (int shift = 28; shift >= 0; shift -= 4) {
            token += "0123456789abcdef"[(word >> shift) & 0xF];
        }
    }
    return token;
}

} // namespace scorvane::program
