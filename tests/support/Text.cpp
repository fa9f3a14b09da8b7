/*
 * Text helpers that tests use to count, convert and pick out strings, each working only on its
 * arguments.
 */
#include "Text.h"

#include <ctime>

namespace scorvane::test {

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t found = 0;
    // Going on one byte after each find counts overlaps: "aa" is in "aaa" twice.
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

std::string utf16WithMark(std::string_view text) {
    std::string bytes = "\xFF\xFE";
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length: 0xC3 starts two bytes, 0xE8 three.
        const std::size_t length = lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        unsigned unit = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (std::size_t more = 1; more < length && i + more < text.size(); ++more) {
            // Each further byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9,
            // written as E9 00.
            unit = unit << 6 | (static_cast<unsigned char>(text[i + more]) & 0x3F);
        }
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
        i += length;
    }
    return bytes;
}

std::string localStamp(std::time_t when) {
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    char text[32];
    // strftime returns the length without the closing zero, here 15.
    return std::string(text, std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local));
}

std::string utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

std::vector<std::string> textsOf(std::string_view markup, std::string_view marker) {
    std::vector<std::string> texts;
    for (auto at = markup.find(marker); at != std::string_view::npos;
         at = markup.find(marker, at + 1)) {
        // The text runs from the tag's end to the next '<': for <td class="x">7</td> it is 7.
        const auto start = markup.find('>', at) + 1;
        texts.emplace_back(markup.substr(start, markup.find('<', start) - start));
    }
    return texts;
}

} // namespace scorvane::test
