#pragma once

#include "Result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Every text is UTF-8 here; Windows keeps paths in UTF-16, and only these functions convert.
namespace scorvane::system {

// The character at text[at] and the length of its UTF-8 sequence; length 0 when no well-formed
// sequence starts there (a stray or missing continuation byte, an overlong form, a surrogate,
// past U+10FFFF, cut off by the end).
struct Utf8Character {
    char32_t character = 0;
    std::size_t length = 0;
};
Utf8Character decodeUtf8(std::string_view text, std::size_t at);

// The length of the well-formed UTF-8 sequence at text[at], or 0 when there is none.
inline std::size_t utf8Length(std::string_view text, std::size_t at) {
    return decodeUtf8(text, at).length;
}

// UTF-8 as UTF-16 and back; what is not well formed (a bad byte, a lone surrogate) becomes
// U+FFFD, as the system's own conversions do.
std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view text);

// UTF-8 text as the wide text the system's wide functions take (UTF-16 on Windows), and back.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view wide);

// A path from UTF-8 text, and its UTF-8 text: on Windows path::string() gives the ANSI code
// page, which cannot name every folder.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Path(const std::filesystem::path& path);

} // namespace scorvane::system
