/*
 * Checks the listing of one folder against the walk of the whole tree below it, and how a walk
 * reports a folder it cannot open. The tests build real files in a temporary folder, and the tree
 * test takes the one-folder listing as the base of what the walk must find. Both results are
 * compared as ordered lists, so the order of the paths is part of what is checked.
 */
#include "matchfile/FolderWalk.h"

#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
# include <sys/resource.h>
# include <unistd.h>
#endif

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

TEST(FolderWalk, OneFolderOrTheWholeTree) {
    TempDir root;
    writeFile(root / "b.CSV", "");
    writeFile(root / "a.csv", "");
    writeFile(root / "notes.txt", "");
    writeFile(root / "ratings.csv", "Timestamp,Game mode,MMR,Source\n"); // the typed ratings
    fs::create_directories(root / "2026-12-15/Alpha");
    writeFile(root / "2026-12-15/Alpha/x.csv", "");
    fs::create_directory(root / "old.csv"); // a folder is not a file, whatever its name
#if !defined(_WIN32)
    // Points back at the root, so a walk that followed it would go round in circles.
    fs::create_directory_symlink(root.path(), root / "loop");
    fs::create_symlink(root / "a.csv", root / "link.csv");
#endif

    std::error_code error;
    const auto listing = listFolder(root.path(), error);
    EXPECT_FALSE(error) << error.message();
#if defined(_WIN32)
    EXPECT_EQ(listing.matchFiles, (Paths{root / "a.csv", root / "b.CSV"}));
#else
    EXPECT_EQ(listing.matchFiles, (Paths{root / "a.csv", root / "b.CSV", root / "link.csv"}));
#endif
    EXPECT_EQ(listing.folders, (Paths{root / "2026-12-15", root / "old.csv"}))
        << "a link to a folder is not followed";

    const auto search = findMatchFiles(root.path());
    EXPECT_TRUE(search.unreadFolders.empty());
    auto expected = listing.matchFiles;
    // The dated folder sorts before the files of the root, as '2' comes before 'a', so its file
    // leads the list.
    expected.insert(expected.begin(), root / "2026-12-15/Alpha/x.csv");
    EXPECT_EQ(search.matchFiles, expected);
}

TEST(FolderWalk, AFolderThatCannotBeListedIsNotedWithTheReason) {
    TempDir root;
    const auto missing = findMatchFiles(root / "gone");
    ASSERT_EQ(missing.unreadFolders.size(), 1u);
    EXPECT_EQ(missing.unreadFolders[0].path, root / "gone");
    // Outside the platform guards, so Windows must give this wording too.
    EXPECT_EQ(missing.unreadFolders[0].reason, "No such file or directory");
#if defined(_WIN32)
    GTEST_SKIP() << "the descriptor limit is a POSIX resource limit";
#else
    // No descriptor left: the lowest free one is the limit.
    writeFile(root / "a.csv", "");
    // dup hands out the lowest free number. With 0 to 2 in use it gives 3, and a limit of 3 allows
    // only 0 to 2, so the next open fails.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // Only the walk runs under the lowered limit. It is lifted before the checks, since an ASSERT
    // that fails leaves the test at once.
    const auto full = findMatchFiles(root.path());
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(full.matchFiles.empty());
    ASSERT_EQ(full.unreadFolders.size(), 1u);
    EXPECT_EQ(full.unreadFolders[0].path, root.path());
    EXPECT_EQ(full.unreadFolders[0].reason, "Too many open files");
#endif
}

} // namespace
} // namespace scorvane::test
