/*
 * Turns a stream file into the list of messages to send, refusing the whole file at its first
 * fault. loadStreamFile reads the file and passes its text to readStream, which skips white space,
 * has objectEnd find where each object stops, and only then parses that stretch as JSON. A message
 * keeps its original bytes; the parse serves to check it and to find its event name.
 */
#include "StreamFile.h"

#include "platform/Utf8.h"
#include "system/ReadWhole.h"
#include "system/Unicode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace scorvane::game {

namespace {

// Line and column (from 1, in bytes) of an offset, for refusals.
std::string placeOf(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The offset just past the object that starts at start, or npos when the text ends first.
std::size_t objectEnd(std::string_view text, std::size_t start, const std::string& shownName) {
    // Counts both kinds of bracket together without pairing them, so {] counts as ended too and is
    // left for the JSON parser to refuse. start must be at an opening bracket.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        // Brackets inside a string do not count: in {"a":"}"} the brace at 6 is skipped and the
        // result is 9.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // Checked before the message is parsed; the 65th open level is refused.
            if (++depth > kMaxNesting) {
                throw StreamFileError(shownName + ": " + placeOf(text, i) +
                                      ": nested deeper than " + std::to_string(kMaxNesting) +
                                      " levels of arrays and objects");
            }
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

} // namespace

std::vector<StreamMessage> readStream(std::string_view text, const std::string& shownName) {
    std::vector<StreamMessage> messages;
    std::size_t at = 0;
    while (at < text.size()) {
        if (isSpace(text[at])) {
            ++at;
            continue;
        }
        if (text[at] != '{') {
            throw StreamFileError(shownName + ": " + placeOf(text, at) +
                                  ": a message starts with '{', not '" + std::string(1, text[at]) +
                                  "'");
        }
        const std::size_t end = objectEnd(text, at, shownName);
        if (end == std::string_view::npos) {
            throw StreamFileError(shownName + ": " + placeOf(text, at) +
                                  ": the file ends inside the message that starts here");
        }
        StreamMessage message{std::string(text.substr(at, end - at)), {}};
        // The false makes a bad parse return a discarded value instead of throwing nlohmann's own
        // exception, so the refusal can name the place.
        const auto parsed = nlohmann::json::parse(message.bytes, nullptr, false);
        if (parsed.is_discarded()) {
            throw StreamFileError(shownName + ": " + placeOf(text, at) +
                                  ": the message that starts here is not JSON");
        }
        // parsed is an object here, as its text starts with '{'. A missing or non-string Event
        // leaves event empty, and the message is kept.
        if (const auto event = parsed.find("Event"); event != parsed.end() && event->is_string()) {
            message.event = event->get<std::string>();
        }
        messages.push_back(std::move(message));
        at = end;
    }
    if (messages.empty()) {
        throw StreamFileError(shownName + ": holds no message");
    }
    return messages;
}

std::vector<StreamMessage> loadStreamFile(const std::string& path) {
    std::error_code error;
    // With an error code a missing path is simply not a folder, and the read below reports it.
    if (std::filesystem::is_directory(system::pathFromUtf8(path), error)) {
        throw StreamFileError(path + ": is a folder, not a stream file");
    }
    const auto text = system::readFileBounded(system::pathFromUtf8(path), kMaxStreamBytes);
    // Tested first, as the general refusal below would catch it without naming the limit.
    if (text.failedWith(std::errc::file_too_large)) {
        throw StreamFileError(path + ": larger than " +
                              std::to_string(kMaxStreamBytes / (1024 * 1024)) +
                              " MiB, the most a stream file may be");
    }
    if (!text) {
        throw StreamFileError(path + ": cannot be read: " + text.error());
    }
    return readStream(*text, path);
}

} // namespace scorvane::game
