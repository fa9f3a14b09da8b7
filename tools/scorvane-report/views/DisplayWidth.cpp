#include "DisplayWidth.h"

#include "system/Unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace scorvane::report {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Characters drawn over the one before them. Sorted.
constexpr std::array<Range, 12> kZeroWidth = {{
    {0x0300, 0x036F}, // combining diacritical marks
    {0x0483, 0x0489},
    {0x0591, 0x05BD},
    {0x0610, 0x061A},
    {0x064B, 0x065F},
    {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, // zero-width space and joiners, direction marks
    {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F}, // variation selectors, such as the emoji one
    {0xFE20, 0xFE2F},
    {0xE0100, 0xE01EF},
}};

// Characters a terminal draws two columns wide: East Asian wide and full-width forms, and
// the emoji blocks. Sorted.
constexpr std::array<Range, 24> kDoubleWidth = {{
    {0x1100, 0x115F}, // Hangul leading consonants
    {0x231A, 0x231B}, // watch, hourglass
    {0x23E9, 0x23EC}, {0x23F0, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615}, {0x26A1, 0x26A1},                     // high voltage
    {0x26BD, 0x26BE},                                       // football, baseball
    {0x2705, 0x2705}, {0x270A, 0x270B},   {0x2728, 0x2728}, // sparkles
    {0x274C, 0x274C}, {0x2B50, 0x2B50},                     // star
    {0x2E80, 0x303E},                                       // CJK radicals, symbols and punctuation
    {0x3041, 0x33FF},                                       // kana, CJK compatibility
    {0x3400, 0x4DBF},                                       // CJK extension A
    {0x4E00, 0x9FFF},                                       // CJK unified ideographs
    {0xA000, 0xA4CF},                                       // Yi
    {0xAC00, 0xD7A3},                                       // Hangul syllables
    {0xF900, 0xFAFF},                                       // CJK compatibility ideographs
    {0xFE30, 0xFE4F},                                       // CJK compatibility forms
    {0xFF00, 0xFF60},                                       // full-width forms
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1FAFF}, // pictographs, emoticons, transport, supplemental symbols
}};

// The planes beyond emoji that hold CJK ideographs only.
constexpr Range kIdeographPlanes = {0x20000, 0x3FFFD};

template <std::size_t N> bool within(const std::array<Range, N>& ranges, char32_t c) {
    const auto after =
        std::upper_bound(ranges.begin(), ranges.end(), c,
                         [](char32_t value, const Range& r) { return value < r.first; });
    return after != ranges.begin() && c <= std::prev(after)->last;
}

std::size_t columns(char32_t c) {
    if (within(kZeroWidth, c)) {
        return 0;
    }
    if (within(kDoubleWidth, c) || (c >= kIdeographPlanes.first && c <= kIdeographPlanes.last)) {
        return 2;
    }
    return 1;
}

} // namespace

std::size_t displayWidth(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = system::decodeUtf8(text, at);
        if (decoded.length == 0) {
            ++width;
            ++at;
            continue;
        }
        width += columns(decoded.character);
        at += decoded.length;
    }
    return width;
}

} // namespace scorvane::report
