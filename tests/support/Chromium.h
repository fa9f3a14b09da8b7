#pragma once

#include <optional>
#include <string>
#include <vector>

namespace scorvane::test {

// The headless Chromium that page tests open pages in: its path when one is on the PATH, else
// nothing (the test is then skipped). Nothing on Windows, where the tests run under Wine.
std::optional<std::string> findChromium();

// Chromium started headless with a profile folder of its own, without a sandbox, GPU or any
// traffic of its own: what each page test adds comes after these.
std::vector<std::string> headlessChromium(const std::string& chromium, const std::string& profile);

} // namespace scorvane::test
