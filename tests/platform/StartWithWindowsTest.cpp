/*
 * Registers the running program to start at logon and checks the command line that is stored. On
 * Windows it goes through the real setting: write the arguments, read the command back, split it
 * with the system's own parser and compare, then remove it. Elsewhere the call must fail as not
 * supported and no command may be found.
 */
#include "platform/StartWithWindows.h"

#include "system/Unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
# include <windows.h>

# include <shellapi.h>
#endif

namespace scorvane::test {
namespace {

#if defined(_WIN32)

// The command line split as Windows splits it when it starts the program at logon.
std::vector<std::string> splitAsWindowsDoes(const std::string& command) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(system::widen(command).c_str(), &count);
    std::vector<std::string> split;
    for (int i = 0; i < count; ++i) {
        split.push_back(system::narrow(words[i]));
    }
    // The array and its strings are one block that the caller must free with LocalFree, after the
    // words have been copied out.
    LocalFree(words);
    return split;
}

std::string ownPath() {
    // 32768 characters is about the longest path Windows allows. The call returns the length
    // without the ending null, and the resize cuts the buffer to it.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return system::narrow(path);
}

// Written, read back as Windows will split it (spaces, quotes and a folder's last backslash),
// then removed; removing it again is no failure.
TEST(StartWithWindows, WritesTheProgramAndItsArgumentsToTheRunKeyAndRemovesThem) {
    // Each case breaks simple quoting: a last backslash before the closing quote would escape it,
    // a quote inside a name would end the argument early, and an empty argument vanishes unless it
    // is written as a pair of quotes.
    const std::vector<std::vector<std::string>> cases = {
        {"--autostart"},
        {"--autostart", "--save-path", "C:\\Users\\Me\\My Scorvane\\"},
        {"--autostart", "--player", "Nova \"7\"", "--save-path", "D:\\J\u00fcrgen \u65e5\u672c"},
        {"--autostart", "--player", ""},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const auto written = platform::startWithWindows(true, arguments);
        ASSERT_TRUE(written) << written.error();
        const auto command = platform::startWithWindowsCommand();
        ASSERT_TRUE(command);
        // The first word must be this program's full path, since the stored command names the
        // program to start.
        std::vector<std::string> expected = {ownPath()};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(splitAsWindowsDoes(*command), expected) << *command;
    }
    for (int time = 0; time < 2; ++time) {
        const auto removed = platform::startWithWindows(false);
        EXPECT_TRUE(removed) << removed.error();
        EXPECT_FALSE(platform::startWithWindowsCommand());
    }
}

#else

TEST(StartWithWindows, IsNotThereElsewhere) {
    EXPECT_TRUE(
        platform::startWithWindows(true, {"--autostart"}).failedWith(std::errc::not_supported));
    EXPECT_FALSE(platform::startWithWindowsCommand());
}

#endif

} // namespace
} // namespace scorvane::test
