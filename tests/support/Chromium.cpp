/*
 * Searches the PATH folders for a Chromium executable and builds the first part of a headless
 * command line.
 */
#include "Chromium.h"

#include <cstdlib>
#include <string_view>

#if !defined(_WIN32)
# include <unistd.h>
#endif

namespace scorvane::test {

std::optional<std::string> findChromium() {
#if defined(_WIN32)
    return std::nullopt;
#else
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const auto end = folders.find(':');
        const std::string folder(folders.substr(0, end));
        // Both names are tried in one folder before the next, so an earlier folder wins whatever
        // the name.
        for (const char* name : {"chromium", "chromium-browser"}) {
            // An empty PATH entry stands for the current folder: "/usr/bin::/bin" tries
            // "./chromium" between the other two.
            const auto candidate = (folder.empty() ? "." : folder) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        folders = end == std::string_view::npos ? "" : folders.substr(end + 1);
    }
    return std::nullopt;
#endif
}

std::vector<std::string> headlessChromium(const std::string& chromium, const std::string& profile) {
    // The program comes first because the start functions run element 0.
    return {chromium,
            "--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--user-data-dir=" + profile};
}

} // namespace scorvane::test
