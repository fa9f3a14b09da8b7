/*
 * Converts between UTF-8 and UTF-16 or wchar_t text. Two templates do the work for both unit
 * types, and the public functions only choose the type. Toward UTF-8, surrogate pairs are joined
 * and appendUtf8 writes the bytes; the other way, decodeUtf8 checks and reads one sequence at a
 * time. Malformed input does not stop a conversion: it is replaced and the loop goes on.
 */
#include "Unicode.h"

namespace scorvane::system {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point up to U+10FFFF that is no surrogate; utf8FromUnits replaces others first.
// The lead byte carries the top bits and each later byte six more: U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Code points from UTF-16 units (or, where wchar_t is wider, from code points as they are).
template <class Unit> std::string utf8FromUnits(std::basic_string_view<Unit> text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (isHighSurrogate(c) && i + 1 < text.size() &&
            isLowSurrogate(static_cast<char32_t>(text[i + 1]))) {
            // Each surrogate carries ten bits of what lies above 0x10000: D83D DE00 gives 0x10000
            // + 0xF400 + 0x200 = U+1F600. The extra ++i then passes the low unit, which would
            // otherwise be taken for a lone one.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c) || c > 0x10FFFF) {
            // A value past U+10FFFF can come only from units wider than 16 bits.
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

template <class Unit> std::basic_string<Unit> unitsFromUtf8(std::string_view text) {
    std::basic_string<Unit> out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character decoded = decodeUtf8(text, at);
        const char32_t c = decoded.length == 0 ? kReplacement : decoded.character;
        // A refused sequence costs one byte, so decoding resumes at the very next one and no good
        // character is swallowed: E2 82 41 gives U+FFFD twice, then "A".
        at += decoded.length == 0 ? 1 : decoded.length;
        // Only two-byte units need a surrogate pair; a wider wchar_t holds the code point whole.
        if (c >= 0x10000 && sizeof(Unit) == 2) {
            out += static_cast<Unit>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<Unit>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<Unit>(c);
        }
    }
    return out;
}

} // namespace

Utf8Character decodeUtf8(std::string_view text, std::size_t at) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and the range
    // tests would fail.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (at >= text.size()) {
        return {};
    }
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t c = 0;
    // The second byte's range rules out overlong forms, surrogates and what lies past
    // U+10FFFF, so a sequence is refused at its first wrong byte.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        // After E0, a second byte below A0 would encode less than U+0800; after ED, one above 9F
        // would give a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        // After F0, a second byte below 90 would encode less than U+10000; after F4, one above 8F
        // would pass U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    // The length test must come first, since it keeps byte() within the text here and in the loop
    // below.
    if (at + length > text.size() || byte(1) < low || byte(1) > high) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return {};
        }
        // For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (byte(i) & 0x3F);
    }
    return {c, length};
}

std::u16string utf16FromUtf8(std::string_view text) {
    return unitsFromUtf8<char16_t>(text);
}

std::string utf8FromUtf16(std::u16string_view text) {
    return utf8FromUnits(text);
}

std::wstring widen(std::string_view text) {
    return unitsFromUtf8<wchar_t>(text);
}

std::string narrow(std::wstring_view wide) {
    return utf8FromUnits(wide);
}

} // namespace scorvane::system
