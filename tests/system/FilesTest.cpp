/*
 * Checks the file helpers against real files, each test in a temporary folder of its own that goes
 * when the test ends. Bounded reading, creating, replacing, stamping and locking are each tried on
 * the plain case and on ones they must refuse. Where callers have to tell failures apart, the
 * tests compare the error condition through failedWith; elsewhere they ask only that it failed or
 * left some text. Files are set up with the test helper writeFile, so reading and stamping are
 * tested without the writers under test.
 */
#include "system/FileLock.h"
#include "system/FileStamp.h"
#include "system/FileWriting.h"
#include "system/ReadWhole.h"
#include "system/Unicode.h"

#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace scorvane::system;
using scorvane::test::readFile;
using scorvane::test::TempDir;
using scorvane::test::writeFile;

namespace {

// The limit is the largest size still accepted: ten bytes pass with 10 and fail with 9 as too
// large, with no shortened text handed back. An empty file is a success even with a limit of 0.
TEST(ReadWhole, ReadsUpToTheLimitAndRefusesPastIt) {
    const TempDir dir;
    writeFile(dir.path() / "ten", "0123456789");
    writeFile(dir.path() / "empty", "");

    const auto whole = readFileBounded(dir.path() / "ten", 10);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(*whole, "0123456789");
    EXPECT_TRUE(readFileBounded(dir.path() / "ten", 9).failedWith(std::errc::file_too_large));

    const auto empty = readFileBounded(dir.path() / "empty", 0);
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(*empty, "");
}

TEST(ReadWhole, TellsAMissingFileAndAFolderApart) {
    const TempDir dir;
    const auto missing = readFileBounded(dir.path() / "none", 100);
    EXPECT_TRUE(missing.failedWith(std::errc::no_such_file_or_directory));
    EXPECT_FALSE(missing.error().empty());
    // A folder has an error of its own, not the one for a missing file.
    EXPECT_TRUE(readFileBounded(dir.path(), 100).failedWith(std::errc::is_a_directory));
}

TEST(ReadWhole, OpensAPathOutsideTheAnsiCodePage) {
    const TempDir dir;
    // The name mixes Latin, Chinese and Cyrillic letters, so a path narrowed to a single ANSI code
    // page on the way would lose some of them.
    const fs::path file = dir.path() / pathFromUtf8("Ünïcødé-茶-ф.csv");
    writeFile(file, "bytes");
    const auto read = readFileBounded(file, 100);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, "bytes");
}

TEST(FileWriting, CreateFileNeverOverwritesWhatIsThere) {
    const TempDir dir;
    const fs::path file = dir.path() / "match.csv";
    ASSERT_TRUE(createFile(file, "first"));
    EXPECT_TRUE(createFile(file, "second").failedWith(std::errc::file_exists));
    // A folder at the path counts as something already there, just as a file does.
    EXPECT_TRUE(createFile(dir.path(), "into a folder").failedWith(std::errc::file_exists));
    EXPECT_EQ(readFile(file), "first");

    // Overwriting is a separate call, so replacing a file's content has to be asked for by name.
    ASSERT_TRUE(overwriteFile(file, "third"));
    EXPECT_EQ(readFile(file), "third");
}

TEST(FileWriting, WriteNewFileReplacesWhatWasThereAndReplaceFileSwapsInOneStep) {
    const TempDir dir;
    const fs::path page = dir.path() / "page.html";
    const fs::path fresh = dir.path() / "page.html.new";
    writeFile(page, "old page");
    ASSERT_TRUE(writeNewFile(fresh, "new page"));
    ASSERT_TRUE(replaceFile(fresh, page));
    EXPECT_EQ(readFile(page), "new page");
    EXPECT_FALSE(fs::exists(fresh));

    // The first replacement moved the new page away, so a second one has no source. It must fail
    // and leave the page in place as it was.
    const auto gone = replaceFile(fresh, page);
    EXPECT_FALSE(gone);
    EXPECT_FALSE(gone.error().empty());
    EXPECT_EQ(readFile(page), "new page");
}

TEST(FileWriting, LookAtTellsWhatIsAtAPath) {
    const TempDir dir;
    writeFile(dir.path() / "file", "0123456789");
    // Only the first four of the ten bytes are asked for, so start holds "0123".
    const FileAtPath file = lookAt(dir.path() / "file", 4);
    EXPECT_EQ(file.kind, FileAtPath::Kind::regularFile);
    EXPECT_EQ(file.start, "0123");
    EXPECT_EQ(lookAt(dir.path(), 4).kind, FileAtPath::Kind::folder);
    EXPECT_EQ(lookAt(dir.path() / "none", 4).kind, FileAtPath::Kind::nothing);
}

TEST(FileStamp, MovesWithTheFileAndTellsWhatIsMissing) {
    const TempDir dir;
    const fs::path file = dir.path() / "match.csv";
    writeFile(file, "one");
    const auto before = stampOf(file, false);
    ASSERT_TRUE(before) << before.error();
    EXPECT_EQ(before->size, 3u);
    // The new text has another length, 8 bytes against 3, so the test need not wait for the file
    // clock to move between the writes.
    writeFile(file, "one, two");
    const auto after = stampOf(file, false);
    ASSERT_TRUE(after) << after.error();
    EXPECT_EQ(after->size, 8u);
    EXPECT_FALSE(*after == *before);

    // The flag decides whether a folder may be stamped: the same path succeeds with true and fails
    // with false.
    EXPECT_TRUE(stampOf(dir.path(), true));
    EXPECT_FALSE(stampOf(dir.path(), false));
    EXPECT_FALSE(stampOf(dir.path() / "none", false));
}

TEST(FileLock, OneHolderAtATimeAndFreeAgainWhenItGoes) {
    const TempDir dir;
    const fs::path file = dir.path() / "lock";
    auto first = FileLock::take(file);
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(first->held());
    // The second attempt comes from the same process while first still holds the lock, and must
    // fail at once, not wait.
    EXPECT_TRUE(FileLock::take(file).failedWith(std::errc::resource_unavailable_try_again));

    // Assigning an empty lock lets go of the one held, so the file can be taken again.
    first = FileLock();
    auto again = FileLock::take(file);
    EXPECT_TRUE(again) << again.error();
}

TEST(FileLock, TellsWhyAFileCannotBeLocked) {
    const TempDir dir;
    const auto failed = FileLock::take(dir.path() / "no such folder" / "lock");
    ASSERT_FALSE(failed);
    // A missing parent folder must not look like a lock held elsewhere, since that error invites
    // another try.
    EXPECT_FALSE(failed.failedWith(std::errc::resource_unavailable_try_again));
    EXPECT_FALSE(failed.error().empty());
}

} // namespace
