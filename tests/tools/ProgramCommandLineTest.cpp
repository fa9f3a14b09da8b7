#include "BuiltFiles.h"
#include "LineEnds.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using scorvane::test::lineEndsChecked;
using scorvane::test::ProcessResult;
using scorvane::test::runProcess;

namespace {

struct Program {
    std::string name;
    std::string file;
    std::string valueOption; // an option that takes a value
    // Arguments that name a folder from the root, "/no-such-folder", which is not there.
    std::vector<std::string> rootedFolder;
};

const std::vector<Program> programs = {
    {"scorvane-host",
     scorvane::test::hostProgram(),
     "--plugin",
     {"-C", "/no-such-folder", "s.json"}},
    {"scorvane-report", scorvane::test::reportProgram(), "--player", {"/no-such-folder"}},
    {"scorvane-recorder",
     scorvane::test::recorderProgram(),
     "--connect",
     {"--enable-stats-api", "--game-folder", "/no-such-folder"}},
};

ProcessResult run(const Program& program, std::vector<std::string> args) {
    args.insert(args.begin(), program.file);
    auto result = runProcess(args);
    result.out = lineEndsChecked(result.out);
    result.err = lineEndsChecked(result.err);
    return result;
}

// Packaging reads the first line of --version: the program's name and the project's version.
TEST(ProgramCommandLine, VersionIsTheNameAndTheProjectVersion) {
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        const auto result = run(program, {"--version"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, program.name + " " + SCORVANE_VERSION + "\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST(ProgramCommandLine, HelpStartsWithTheUsageAndListsTheOptions) {
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        const auto result = run(program, {"--help"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.out.starts_with("usage: " + program.name + " ")) << result.out;
        EXPECT_NE(result.out.find("\n  --version "), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("\n  " + program.valueOption + " "), std::string::npos);
        EXPECT_EQ(result.out.find("\n\n\n"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

// Every program words a usage error alike: one line naming the program, then its help.
TEST(ProgramCommandLine, UsageErrorsAreOneLineThenTheHelp) {
    struct Case {
        std::vector<std::string> args; // VALUE stands for the program's option with a value
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-q", "--bogus"}, "unknown option -q"},
        {{"VALUE"}, "VALUE needs a value"},
        {{"VALUE", "a", "VALUE"}, "VALUE needs a value"},
    };
    for (const auto& program : programs) {
        const auto help = run(program, {"--help"}).out;
        for (const auto& c : cases) {
            auto args = c.args;
            for (auto& arg : args) {
                arg = arg == "VALUE" ? program.valueOption : arg;
            }
            auto line = c.line;
            if (line.starts_with("VALUE")) {
                line.replace(0, 5, program.valueOption);
            }
            SCOPED_TRACE(program.name + " " + testing::PrintToString(args));
            const auto result = run(program, args);
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_TRUE(result.err.starts_with(program.name + ": " + line)) << result.err;
            const auto lineEnd = result.err.find('\n');
            ASSERT_NE(lineEnd, std::string::npos);
            EXPECT_EQ(result.err.substr(lineEnd + 1), help);
        }
    }
}

// On Windows "/games/rl" is a path from the drive's root, which CLI11 would read as an option
// there: every program takes it as the path it is.
TEST(ProgramCommandLine, APathFromTheRootIsAPathOnEverySystem) {
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        const auto result = run(program, program.rootedFolder);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.err.find("no-such-folder"), std::string::npos) << result.err;
        for (const char* refusal : {"unexpected argument", "unknown option", "needs a value"}) {
            EXPECT_EQ(result.err.find(refusal), std::string::npos) << result.err;
        }
    }
}

} // namespace
