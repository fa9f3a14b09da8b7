/*
 * Turns CR LF into LF on Windows and reports any bare LF to GoogleTest without stopping the test.
 */
#include "LineEnds.h"

#include <gtest/gtest.h>

namespace scorvane::test {

std::string lineEndsChecked(const std::string& text) {
#if defined(_WIN32)
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            ADD_FAILURE() << "a line ends in LF alone: " << testing::PrintToString(text);
        }
        // Only a CR directly before LF is dropped: "a\r\r\n" becomes "a\r\n".
        if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') {
            lines += text[i];
        }
    }
    return lines;
#else
    return text;
#endif
}

} // namespace scorvane::test
