/*
 * Checks how report output files are named and written. One test compares report::asWindowsOpens
 * with a table of paths whose last part may end in dots and spaces. The other puts a target path
 * into several states, calls report::writeOutputFile on it, and compares the target and the files
 * linked to it with their earlier bytes. All rounds share one folder and one match file, so each
 * round first clears the target and the temporary name.
 */
#include "scorvane-report/output/OutputFile.h"

#include "Files.h"
#include "MatchFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;

TEST(OutputFile, NamesAsWindowsOpensThem) {
    const fs::path dir = "s";
    struct Case {
        fs::path given;
        fs::path opened;
    };
    const Case cases[] = {
        {dir / "x.csv.", dir / "x.csv"},
        {dir / "x.csv ", dir / "x.csv"},
        {dir / "x.csv . .", dir / "x.csv"},
        {"x.csv. ", "x.csv"},
        {dir / "a .b", dir / "a .b"}, // only the end counts
        {dir / "page.html", dir / "page.html"},
        {dir / "...", dir}, // nothing but dots: the folder it is in
        {"..", ".."},
        {dir / ".", dir / "."},
        {". ", "."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(report::asWindowsOpens(c.given), c.opened) << c.given;
    }
}

// What is at the target beforehand, and what the write must leave of it: the target holds the
// new bytes, and whatever was reached through it before keeps its own.
TEST(OutputFile, ReplacesTheTargetInOneStepAndWritesThroughNoLink) {
    TempDir folder;
    const auto match = writeMatch(folder.path(), duel("20261215T120000", "Duel", true, 900.0f));
    const auto matchBytes = readFile(match);
    const auto other = folder / "other.html";
    const auto target = folder / "page.html";
    const auto temporary = folder / "page.html.new";

    struct Case {
        const char* what;
        void (*make)(const fs::path& target, const fs::path& match, const fs::path& other);
        bool written;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&, const fs::path&, const fs::path&) {}, true},
        {"an older page",
         [](const fs::path& t, const fs::path&, const fs::path&) { writeFile(t, "old page"); },
         true},
        {"a hard link to another file",
         [](const fs::path& t, const fs::path&, const fs::path& o) { fs::create_hard_link(o, t); },
         true},
        {"a hard link to a match file",
         [](const fs::path& t, const fs::path& m, const fs::path&) { fs::create_hard_link(m, t); },
         false},
        {"a match file under the name",
         [](const fs::path& t, const fs::path& m, const fs::path&) { fs::copy_file(m, t); }, false},
#if !defined(_WIN32)
        {"a link to another file",
         [](const fs::path& t, const fs::path&, const fs::path& o) { fs::create_symlink(o, t); },
         true},
        {"a link to a match file",
         [](const fs::path& t, const fs::path& m, const fs::path&) { fs::create_symlink(m, t); },
         false},
        {"a link to a match file at the temporary name",
         [](const fs::path& t, const fs::path& m, const fs::path&) {
             // The temporary name is the whole target name with ".new" added, page.html.new, so +=
             // is needed here: replace_extension would give page.new.
             fs::path link = t;
             link += ".new";
             fs::create_symlink(m, link);
         },
         true},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // fs::remove takes away a link itself and leaves the file it leads to, and it does not
        // fail when nothing is there. Both names go before other is rewritten, so a link left by
        // the round before cannot carry into this one.
        fs::remove(target);
        fs::remove(temporary);
        writeFile(other, "other page");
        c.make(target, match, other);
        // Read through a link if there is one, so for a refused write this is the match file's
        // content. With nothing at the target it stays empty and is not compared, since that case
        // is written.
        const auto before = fs::exists(target) ? readFile(target) : std::string();

        const auto failure = report::writeOutputFile(target, "new page\n", false);

        EXPECT_EQ(failure.has_value(), !c.written) << failure.value_or("");
        EXPECT_EQ(readFile(target), c.written ? "new page\n" : before);
        EXPECT_EQ(readFile(other), "other page");
        EXPECT_EQ(readFile(match), matchBytes);
        // symlink_status looks at the entry itself, so a link left at the temporary name counts as
        // present even if it leads nowhere.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
    }
}

} // namespace
} // namespace scorvane::test
