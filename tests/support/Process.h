#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace scorvane::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out; // standard output
    std::string err; // standard error
};

// Time a child run by runProcess is given by default: far beyond any run of a working program,
// even under a sanitizer or Wine on a busy machine, yet short of the test's own timeout.
inline constexpr std::chrono::seconds kProcessLimit{90};

// Runs a program with arguments (no shell) in the given working folder, with extra
// environment entries "NAME=VALUE", and waits for it. A child still running when the limit
// is up is killed and fails the test; its exit code is then -1.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workingDir = "",
                         const std::vector<std::string>& extraEnvironment = {},
                         std::chrono::milliseconds limit = kProcessLimit);

// Starts a program as runProcess does, its standard output and error going to the files given,
// and returns at once: its process id, or on Windows its process handle for the caller to
// close. On Windows 0, with failure set, when it cannot start; elsewhere such a child exits 127.
std::intptr_t startProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& outPath,
                           const std::filesystem::path& errPath, std::string& failure,
                           const std::string& workingDir = "",
                           const std::vector<std::string>& extraEnvironment = {});

// Starts a program as startProcess does, its standard output and error the writing ends of
// pipes this process never reads: when full, already filled, so that every write to them
// waits; else with their reading ends closed, so that every write fails. readEnds gets the
// reading ends of full pipes (descriptors, or on Windows handles) for closePipes.
std::intptr_t startProcessWithPipes(const std::vector<std::string>& argv, bool full,
                                    std::vector<std::intptr_t>& readEnds, std::string& failure);
void closePipes(std::vector<std::intptr_t>& readEnds);

} // namespace scorvane::test
