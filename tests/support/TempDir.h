#pragma once

#include <filesystem>

namespace scorvane::test {

// A fresh empty folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // path() / relative, as a narrow string
    std::string operator/(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

} // namespace scorvane::test
