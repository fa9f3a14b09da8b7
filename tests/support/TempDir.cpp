/*
 * Makes a folder of its own under the system's temporary one and removes it with the object.
 */
#include "TempDir.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>

namespace scorvane::test {

TempDir::TempDir() {
    // Shared by all objects of the process, so two made on the same clock tick still get different
    // names.
    static std::atomic<unsigned> counter{0};
    const auto base = std::filesystem::temp_directory_path();
    const auto seed = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate =
            base / ("scorvane-test-" + std::to_string(seed) + "-" + std::to_string(counter++));
        // False means the name is already taken, so the next number is tried.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(const std::string& relative) const {
    return (path_ / relative).string();
}

} // namespace scorvane::test
