/*
 * Runs launchFor over a table of argument lists, with and without a console of its own, using a
 * fake folder check, and compares the resulting arguments and both flags with each row.
 */
#include "scorvane-report/DroppedFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using report::launchFor;

#if defined(_WIN32)
// The expected page path is joined with the platform's own separator, although the folder itself
// is spelled with forward slashes.
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

TEST(DroppedFolder, OnlyALoneFolderInAConsoleOfItsOwnGetsThePageOpened) {
    // UTF-8 bytes and a space must come through unchanged. A hex escape runs on through any
    // following hex digit, so the next character matters when editing this.
    const std::string stats = "C:/Users/J\xc3\xbcrgen/\xe6\x97\xa5\xe6\x9c\xac stats";
    const auto isFolder = [&](const std::string& argument) {
        // A folder name that looks like an option; its row expects it after "--".
        return argument == stats || argument == "-dash";
    };
    struct Case {
        std::vector<std::string> arguments;
        bool ownConsole;
        std::vector<std::string> runs; // empty: the arguments as given
        bool waits;
    };
    const Case cases[] = {
        {{stats},
         true,
         {"--open", "--html", stats + kSeparator + "scorvane-report.html", "--", stats},
         true},
        {{"-dash"},
         true,
         {"--open", "--html", "-dash" + kSeparator + "scorvane-report.html", "--", "-dash"},
         true},
        {{stats}, false, {}, false},      // typed in a terminal
        {{"match.csv"}, true, {}, true},  // a file dropped
        {{stats, stats}, true, {}, true}, // two folders dropped
        {{"--json", stats}, true, {}, true},
        {{}, true, {}, true}, // started with a double click
        {{"--json", stats}, false, {}, false},
    };
    for (const auto& c : cases) {
        std::string shown = c.ownConsole ? "own console:" : "shared console:";
        for (const auto& argument : c.arguments) {
            shown += " " + argument;
        }
        SCOPED_TRACE(shown);
        bool asked = false;
        const auto launch = launchFor(c.arguments, c.ownConsole, [&](const std::string& argument) {
            asked = true;
            return isFolder(argument);
        });
        EXPECT_EQ(launch.arguments, c.runs.empty() ? c.arguments : c.runs);
        EXPECT_EQ(launch.waitAtEnd, c.waits);
        EXPECT_EQ(launch.droppedFolder, !c.runs.empty());
        // The folder check may run only for a lone argument in an own console: match.csv there is
        // asked about, two folders are not.
        EXPECT_EQ(asked, c.ownConsole && c.arguments.size() == 1);
    }
}

} // namespace
} // namespace scorvane::test
