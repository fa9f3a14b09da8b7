/*
 * Copies text one UTF-8 character at a time into a new string and swaps whatever its destination
 * would act on. Both functions walk alike: utf8Length gives the size of the character, 0 counts as
 * a broken byte, and isControl picks out control characters. HTML keeps tabs and newlines and has
 * its markup escaped; a terminal gets neither tab nor newline.
 */
#include "SafeText.h"

#include "system/Unicode.h"

namespace scorvane::report {
namespace {

using system::utf8Length;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// C0 and C1 controls and DEL; a terminal acts on each of them.
bool isControl(std::string_view text, std::size_t at, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length == 1) {
        return lead < 0x20 || lead == 0x7F;
    }
    // In UTF-8 the C1 controls are C2 80 to C2 9F: C2 9B counts as one, C2 A0, the no-break space,
    // does not.
    return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

} // namespace

std::string htmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(text, at);
        if (length == 0 || (isControl(text, at, length) && text[at] != '\t' && text[at] != '\n')) {
            out += kReplacement;
            // A broken byte is stepped over singly, so that the loop moves on and a sound
            // character after it is kept.
            at += length == 0 ? 1 : length;
            continue;
        }
        switch (text[at]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

std::string terminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(text, at);
        if (length == 0 || isControl(text, at, length)) {
            out += '?';
            at += length == 0 ? 1 : length;
            continue;
        }
        out.append(text, at, length);
        at += length;
    }
    return out;
}

} // namespace scorvane::report
