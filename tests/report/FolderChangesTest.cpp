#include "system/SystemFolderChanges.h"

#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Takes what the system tells until every path expected has been told, or a limit far past
// what a loaded machine needs has run out. What was told besides is left in told.
bool toldOf(system::FolderChanges& changes, const std::set<fs::path>& expected,
            std::set<fs::path>& told) {
    const auto limit = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        system::FolderChangeList list;
        changes.take(list);
        EXPECT_FALSE(list.lost);
        told.insert(list.paths.begin(), list.paths.end());
        if (std::includes(told.begin(), told.end(), expected.begin(), expected.end())) {
            return true;
        }
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
}

// The system's own notification (inotify, or ReadDirectoryChangesW under Wine), on a real
// folder: files made, written, renamed and removed, in the folder and one made below it, with
// names outside the ANSI code page.
TEST(FolderChanges, TellsOfFilesAndFoldersAsTheyChange) {
#if !defined(_WIN32) && !defined(__linux__)
    GTEST_SKIP() << "no change notification here: the watch polls";
#endif
    auto changes = system::systemFolderChanges();
    ASSERT_NE(changes, nullptr);
    TempDir folder;
    const auto root = folder.path();
    const auto sub = root / fs::path(u8"Jürgen ✓");
    ASSERT_TRUE(changes->follow(root));
    std::set<fs::path> told;

    fs::create_directory(sub);
    ASSERT_TRUE(toldOf(*changes, {sub}, told));
    ASSERT_TRUE(changes->follow(sub));
    writeFile(root / "a.csv", "first");
    writeFile(sub / fs::path(u8"Übersicht.csv"), "second");
    ASSERT_TRUE(toldOf(*changes, {root / "a.csv", sub / fs::path(u8"Übersicht.csv")}, told));

    told.clear();
    fs::rename(root / "a.csv", sub / "moved.csv");
    fs::remove(sub / fs::path(u8"Übersicht.csv"));
    EXPECT_TRUE(toldOf(
        *changes, {root / "a.csv", sub / "moved.csv", sub / fs::path(u8"Übersicht.csv")}, told));

    told.clear();
    fs::remove_all(sub);
    EXPECT_TRUE(toldOf(*changes, {sub}, told));
}

} // namespace
} // namespace scorvane::test
