/*
 * Opens a size-bounded log in a scratch folder, adds lines and compares the bytes on disk, both
 * for the log alone and behind a LinePrinter. When a line would take the file past its bound, the
 * file moves to a second one ending in .1 and a new one starts. The files are read while the log
 * is still open, so a line has to be on disk once add returns.
 */
#include "platform/LogFile.h"
#include "platform/Console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace scorvane::test {
namespace {

// Binary mode keeps the line ends as written. A missing file reads as an empty string, so a test
// that cares about the difference must ask exists() as well.
std::string contentOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class LogFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The test's name in the path keeps tests run in parallel processes apart, and the removal
        // clears what an interrupted run left.
        folder_ = std::filesystem::temp_directory_path() /
                  ("scorvane-log-" +
                   std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

TEST_F(LogFileTest, MakesItsFolderAndAddsToWhatIsThere) {
    const auto path = folder_ / "Scorvane" / "scorvane.log";
    std::string why;
    {
        // The inner scope closes the first log, so the second open meets a finished file, as a
        // program's next start does, and must neither empty it nor fail on the folder being there.
        auto log = platform::LogFile::open(path, why);
        ASSERT_TRUE(log) << why;
        log->add("first start");
    }
    auto log = platform::LogFile::open(path, why);
    ASSERT_TRUE(log) << why;
    log->add("second start");
    EXPECT_EQ(contentOf(path), "first start\nsecond start\n");
}

// A bound of 20 bytes: lines of 9 bytes with their line end, two to a file.
TEST_F(LogFileTest, TheOlderPartMovesToDotOneAndTheTwoStayWithinTwiceTheBound) {
    const auto path = folder_ / "scorvane.log";
    auto older = path;
    older += ".1";
    std::string why;
    auto log = platform::LogFile::open(path, why, 20);
    ASSERT_TRUE(log) << why;
    const struct {
        const char* line;
        const char* file;
        const char* olderFile; // nullptr: none yet
    } steps[] = {
        {"line 001", "line 001\n", nullptr},
        {"line 002", "line 001\nline 002\n", nullptr},
        {"line 003", "line 003\n", "line 001\nline 002\n"},
        {"line 004", "line 003\nline 004\n", "line 001\nline 002\n"},
        {"line 005", "line 005\n", "line 003\nline 004\n"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        log->add(step.line);
        EXPECT_EQ(contentOf(path), step.file);
        EXPECT_EQ(std::filesystem::exists(older), step.olderFile != nullptr);
        if (step.olderFile != nullptr) {
            EXPECT_EQ(contentOf(older), step.olderFile);
        }
    }
}

// A file left from an earlier run counts towards the bound, and a line longer than the bound is
// cut to it instead of growing the file past it.
TEST_F(LogFileTest, AnEarlierFileCountsAndALongLineIsCut) {
    const auto path = folder_ / "scorvane.log";
    std::filesystem::create_directories(folder_);
    // The temporary stream closes at the end of this statement, so its 12 bytes are on disk before
    // the log opens the file.
    std::ofstream(path, std::ios::binary) << "from before\n";
    std::string why;
    auto log = platform::LogFile::open(path, why, 16);
    ASSERT_TRUE(log) << why;
    log->add(std::string(40, 'x'));
    // The bound of 16 includes the line end, which leaves 15 of the 40 characters. The 12 bytes
    // already there leave no room for those 16, so they move to the older file first.
    std::string cut(15, 'x');
    cut += '\n';
    EXPECT_EQ(contentOf(path), cut);
    auto older = path;
    older += ".1";
    EXPECT_EQ(contentOf(older), "from before\n");
}

TEST_F(LogFileTest, AFolderThatCannotBeMadeIsSaid) {
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "taken", std::ios::binary) << "a file where the folder would be\n";
    std::string why;
    EXPECT_FALSE(platform::LogFile::open(folder_ / "taken" / "scorvane.log", why));
    EXPECT_FALSE(why.empty());
}

// The lines a program shows, on either stream, are the lines its log keeps.
TEST_F(LogFileTest, APrintersLinesGoToTheLogAsWellAsToItsStreams) {
    const auto path = folder_ / "scorvane.log";
    std::ostringstream out;
    std::ostringstream err;
    std::string why;
    auto log = platform::LogFile::open(path, why);
    ASSERT_TRUE(log) << why;
    {
        // The printer is declared after the streams it refers to, so it is destroyed before them.
        platform::LinePrinter printer(out, err);
        printer.keepIn(std::move(*log));
        printer.print(platform::Channel::out, "scorvane: recording");
        printer.print(platform::Channel::err, "scorvane: the stream is off");
        // The output is compared only after finish reports that the lines were written within the
        // time given; print alone does not promise that.
        ASSERT_TRUE(printer.finish(std::chrono::seconds(30)));
    }
    EXPECT_EQ(out.str(), "scorvane: recording\n");
    EXPECT_EQ(err.str(), "scorvane: the stream is off\n");
    EXPECT_EQ(contentOf(path), "scorvane: recording\nscorvane: the stream is off\n");
}

} // namespace
} // namespace scorvane::test
