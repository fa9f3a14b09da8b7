#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace scorvane::test {

// The whole file, byte for byte.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Every file and folder below root, as sorted relative paths with "/" separators; folders end
// in "/".
std::vector<std::string> listTree(const std::filesystem::path& root);

} // namespace scorvane::test
