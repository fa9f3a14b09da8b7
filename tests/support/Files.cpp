/*
 * Reads, writes and lists files for the tests, throwing instead of returning an error. Both
 * streams are binary, so line ends pass through unchanged on Windows.
 */
#include "Files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace scorvane::test {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // A failed open leaves the stream in a failed state too, so this one check covers opening and
    // writing.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<std::string> listTree(const std::filesystem::path& root) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        auto relative = entry.path().lexically_relative(root).generic_string();
        if (entry.is_directory()) {
            relative += "/";
        }
        entries.push_back(relative);
    }
    // Directory iteration has no set order; sorting makes lists comparable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace scorvane::test
