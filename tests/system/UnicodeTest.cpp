/*
 * Checks decoding of single UTF-8 sequences, then whole-text conversion between UTF-8 and UTF-16.
 * The decoder reports a malformed sequence by length 0, while the converters go on and put U+FFFD
 * in its place. The table runs the decoder over well-formed and malformed bytes; the later tests
 * cover offsets, round trips and broken surrogates.
 */
#include "system/Unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace scorvane::system;

namespace {

struct DecodeCase {
    const char* name;
    std::string_view bytes;
    char32_t character; // when well formed
    std::size_t length; // 0: not well formed
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, ReadsTheFirstSequence) {
    const auto& c = GetParam();
    const Utf8Character decoded = decodeUtf8(c.bytes, 0);
    EXPECT_EQ(decoded.length, c.length);
    // For a malformed sequence only the length is checked, so the 0 in the table's character
    // column claims nothing.
    if (c.length != 0) {
        EXPECT_EQ(decoded.character, c.character);
    }
}

// The malformed cases sit at the edges of the encoding. C0 AF would be 0x2F, which fits one byte;
// ED A0 80 would be the surrogate D800; F4 90 80 80 would be 0x110000, one past the largest
// character. The name field becomes part of the test's name, so it must hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Decode,
    testing::Values(DecodeCase{"ascii", "A", U'A', 1}, DecodeCase{"two_bytes", "\xC3\xA9", U'é', 2},
                    DecodeCase{"three_bytes", "\xE8\x8C\xB6", U'茶', 3},
                    DecodeCase{"four_bytes", "\xF0\x9F\x8F\x86", U'\U0001F3C6', 4},
                    DecodeCase{"largest", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
                    DecodeCase{"lone_continuation", "\x80", 0, 0},
                    DecodeCase{"overlong_two", "\xC0\xAF", 0, 0},
                    DecodeCase{"overlong_c1", "\xC1\xBF", 0, 0},
                    DecodeCase{"overlong_three", "\xE0\x80\xAF", 0, 0},
                    DecodeCase{"overlong_four", "\xF0\x80\x80\xAF", 0, 0},
                    DecodeCase{"surrogate", "\xED\xA0\x80", 0, 0},
                    DecodeCase{"past_10ffff", "\xF4\x90\x80\x80", 0, 0},
                    DecodeCase{"lead_f5", "\xF5\x80\x80\x80", 0, 0},
                    DecodeCase{"cut_off", "\xE8\x8C", 0, 0},
                    DecodeCase{"continuation_missing", "\xE8\x41\xB6", 0, 0},
                    DecodeCase{"byte_ff", "\xFF", 0, 0}),
    [](const testing::TestParamInfo<DecodeCase>& param) { return std::string(param.param.name); });

TEST(Decode, ReadsAtAnOffsetAndNothingPastTheEnd) {
    const std::string_view text = "a\xC3\xA9";
    EXPECT_EQ(decodeUtf8(text, 1).character, U'é');
    // Offset 3 is the end of the three bytes, where nothing is left to decode.
    EXPECT_EQ(decodeUtf8(text, 3).length, 0u);
    EXPECT_EQ(utf8Length(text, 0), 1u);
}

TEST(Utf16, RoundTripsTextNoAnsiCodePageHolds) {
    const std::string text = "Ünïcødé 茶 ф 🏆 Ω";
    const std::u16string wide = utf16FromUtf8(text);
    EXPECT_EQ(wide, u"Ünïcødé 茶 ф 🏆 Ω");
    EXPECT_EQ(utf8FromUtf16(wide), text);
    EXPECT_EQ(narrow(widen(text)), text);
    EXPECT_EQ(utf8Path(pathFromUtf8(text)), text);
}

TEST(Utf16, BadSequencesBecomeTheReplacementCharacter) {
    // The literal is split because \xFF followed by b would be read as one longer escape. The
    // cut-off E8 8C gives two replacement characters, one for each byte.
    EXPECT_EQ(utf16FromUtf8("a\xFF"
                            "b\xE8\x8C"),
              u"a\uFFFDb\uFFFD\uFFFD");
    // D83C and DFC6 together make U+1F3C6; here each half stands alone. The closing 0 ends the
    // text, as the array is not a string literal.
    const char16_t loneHigh[] = {u'a', 0xD83C, u'b', 0};
    const char16_t loneLow[] = {0xDFC6, 0};
    EXPECT_EQ(utf8FromUtf16(loneHigh), "a\xEF\xBF\xBD"
                                       "b");
    EXPECT_EQ(utf8FromUtf16(loneLow), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8FromUtf16(u""), "");
}

} // namespace
