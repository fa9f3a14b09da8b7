#pragma once

#include <string>
#include <vector>

namespace scorvane::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out; // standard output
    std::string err; // standard error
};

// Runs a program with arguments (no shell) in the given working folder, with extra
// environment entries "NAME=VALUE", and waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workingDir = "",
                         const std::vector<std::string>& extraEnvironment = {});

} // namespace scorvane::test
