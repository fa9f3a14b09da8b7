#pragma once

#include <string>

namespace scorvane::test {

// Text-mode output on Windows ends every line with CR LF. Checked (a line ending in LF alone is
// a test failure), then read as LF alone, so expectations hold on every platform. Elsewhere the
// text is returned as it is.
std::string lineEndsChecked(const std::string& text);

} // namespace scorvane::test
