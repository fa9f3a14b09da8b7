#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

// The programs' command lines, alike in every program: --help and --version answered on
// standard output, each usage error one line naming the program followed by the help, and
// one exit status for bad usage.
namespace scorvane::platform {

inline constexpr int kBadUsage = 2;

class CommandLine {
public:
    // synopsis: the usage lines that head the help, "usage: NAME ..."; by default one made from
    // the options. description and footer go before and after the list of options.
    CommandLine(const std::string& program, const std::string& description,
                const std::string& synopsis = "", const std::string& footer = "");

    // Where the program declares its options and positionals.
    CLI::App& app() { return app_; }

    // Reads the arguments after the program's name. True when the program is to go on; else
    // status is its exit status, the help, the version or the usage error printed.
    bool parse(std::vector<std::string> arguments, int& status);

    // A refusal the program finds itself after parse(), told as parse() tells its own.
    int usageError(const std::string& message) const;

private:
    std::string program_;
    CLI::App app_;
};

} // namespace scorvane::platform
