/*
 * Reads and appends a CSV of rating checkpoints, from the text of a single rating up to a file
 * whose writer is killed. parseRatings turns bytes into checkpoints in time order plus the refused
 * lines with their numbers and reasons; appendCheckpoint goes the other way, and readRatingsFile
 * reads back from disk what it wrote. Nothing is edited in place: a checkpoint is undone by a
 * later line marked as taken back. The tests that touch the disk work in a TempDir of their own,
 * so they share no state.
 */
#include "matchfile/RatingsFile.h"
#include "system/FileWriting.h"

#include "Files.h"
#include "LineEnds.h"
#include "MatchFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
# include <csignal>
# include <sys/wait.h>
# include <unistd.h>
#endif

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "Timestamp,Game mode,MMR,Source\n";

// Built by appending: GCC 12 warns falsely of operator+ chains on literals.
std::string withHeader(std::string_view lines) {
    std::string text = kHeader;
    text += lines;
    return text;
}

// A refused text gives an empty optional, never a clamped or rounded value: 3000.00 is taken,
// 3000.01 is not, and 1043.125 is not cut to 1043.12. A point needs digits on both sides, and
// spaces, signs and exponents are refused rather than skipped.
TEST(TypedRating, TakesDigitsWithAtMostTwoDecimalsFromZeroTo3000) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0", 0.0},           {"1043", 1043.0}, {"1043.5", 1043.5},
        {"1043.25", 1043.25}, {"3000", 3000.0}, {"3000.00", 3000.0},
        {"0007", 7.0},        {"3000.01", {}},  {"1e9", {}},
        {"1000000000", {}},   {"nan", {}},      {"inf", {}},
        {"-1", {}},           {"+5", {}},       {"1043.125", {}},
        {"1043.", {}},        {".5", {}},       {"", {}},
        {" 1043", {}},        {"1043 ", {}},    {"10,5", {}},
        {"0x10", {}},         {"1.2.3", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseTypedRating(c.text), c.value);
    }
}

TEST(RatingsLine, WritesTheStampTheSafeModeAndTheShortestRating) {
    EXPECT_EQ(ratingsLine({20261218210512, "Ranked Doubles 2v2", 1043.5}, CheckpointMark::typed),
              "20261218T210512,Ranked Doubles 2v2,1043.5,typed");
    // A mode starting with = gets an apostrophe in front, so that a spreadsheet shows it as text
    // and does not run it as a formula. The comma then puts the whole cell in quotes, with the
    // apostrophe inside them.
    EXPECT_EQ(ratingsLine({20261218210512, "=Duel, 1v1", 1050.0}, CheckpointMark::takenBack),
              "20261218T210512,\"'=Duel, 1v1\",1050,taken back");
    EXPECT_EQ(typedRatingText(999.99), "999.99");
    EXPECT_EQ(typedRatingText(0.0), "0");
}

TEST(RatingsFile, ReadsEveryGoodLineAndNamesEachRefusedOneWithItsReason) {
    // A UTF-8 byte order mark, as spreadsheet programs may write, must not hide the header behind
    // it.
    std::string bytes = "\xEF\xBB\xBF";
    bytes += withHeader("20261218T210512,Doubles,1043.5,typed\r\n"    // 2
                        "20261218T2105,Doubles,1043.5,typed\n"        // 3
                        "20261218T210600,,1043.5,typed\n"             // 4
                        "20261218T210600,Doubles,1e9,typed\n"         // 5
                        "20261218T210600,Doubles,nan,typed\n"         // 6
                        "20261218T210600,Doubles,-5,typed\n"          // 7
                        "20261218T210600,Doubles,1043.5,guessed\n"    // 8
                        "20261218T210600,Doubles,1043.5\n"            // 9
                        "20261218T210600,\"Doubles,1043.5,typed\n"    // 10
                        "\n"                                          // 11
                        "20261218T200000,\"'=Duel, 1v1\",900,typed\n" // 12
                        "20261218T220000,Doubles,1060,taken back\n"   // 13
    );
    // 300 bytes with no comma could also be refused for their cell count; the reason expected
    // below shows that the length is what counts.
    bytes += std::string(300, 'x');                  // 14
    bytes += "\n20261218T230000,Doubles,1070,typed"; // 15
    const auto ratings = parseRatings(bytes);

    ASSERT_EQ(ratings.checkpoints.size(), 3u);
    EXPECT_EQ(ratings.checkpoints[0].time, 20261218200000u) << "in time order, not line order";
    EXPECT_EQ(ratings.checkpoints[0].mode, "=Duel, 1v1");
    EXPECT_EQ(ratings.checkpoints[1].mmr, 1043.5);
    EXPECT_EQ(ratings.checkpoints[2].mmr, 1070.0) << "a last line without its end is whole";

    const std::vector<std::pair<std::size_t, std::string>> refused = {
        {3, "Timestamp"}, {4, "Game mode"}, {5, "MMR"},
        {6, "MMR"},       {7, "MMR"},       {8, "Source"},
        {9, "3 cells"},   {10, "quote"},    {13, "takes back no checkpoint"},
        {14, "longer"}};
    ASSERT_EQ(ratings.refused.size(), refused.size());
    for (std::size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(ratings.refused[i].line, refused[i].first);
        EXPECT_NE(ratings.refused[i].reason.find(refused[i].second), std::string::npos)
            << ratings.refused[i].reason;
    }
}

TEST(RatingsFile, ALaterLineTakesBackTheLatestSameCheckpointAndNothingIsLost) {
    const auto ratings = parseRatings(withHeader("20261218T210000,Doubles,1040,typed\n"
                                                 "20261218T210000,Doubles,1040,typed\n"
                                                 "20261218T211000,Doubles,1050,typed\n"
                                                 "20261218T210000,Doubles,1040,taken back\n"
                                                 "20261218T211000,Duel,1050,taken back\n"));
    ASSERT_EQ(ratings.checkpoints.size(), 2u) << "one of the two same checkpoints stands";
    EXPECT_EQ(ratings.checkpoints[0].mmr, 1040.0);
    EXPECT_EQ(ratings.checkpoints[1].mmr, 1050.0);
    EXPECT_EQ(ratings.takenBack, 1u);
    ASSERT_EQ(ratings.refused.size(), 1u) << "another mode's checkpoint is not taken back";
    EXPECT_EQ(ratings.refused[0].line, 6u);
}

TEST(RatingsFile, AFileWithoutTheHeaderIsRefusedWhole) {
    TempDir folder;
    const auto match = writeMatch(folder.path(), duel("20261215T203000", "Doubles", true, 900.0f));
    const auto ratings = parseRatings(readFile(match));
    EXPECT_TRUE(ratings.checkpoints.empty());
    ASSERT_EQ(ratings.refused.size(), 1u);
    EXPECT_EQ(ratings.refused[0].line, 1u);
    EXPECT_NE(ratings.refused[0].reason.find("not a ratings file"), std::string::npos);
}

TEST(RatingsFile, NoFileReadsAsNoCheckpointAndAHugeOneIsRefused) {
    TempDir folder;
    // A missing file is the normal state before the first checkpoint, so it reads as a success
    // with nothing in it.
    const auto none = readRatingsFile(folder.path() / "ratings.csv");
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->checkpoints.empty());

    // The line ends alone fill the limit and the header takes the file over it. Blank lines are
    // not refused, so the size is the only thing here that can fail.
    writeFile(folder.path() / "ratings.csv", withHeader(std::string(kLargestRatingsFile, '\n')));
    const auto huge = readRatingsFile(folder.path() / "ratings.csv");
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error(), "too large for a ratings file");
}

TEST(RatingsFile, AppendingMakesTheFileWithItsHeaderThenAddsWholeLines) {
    TempDir folder;
    const auto path = folder.path() / "ratings.csv";
    const Checkpoint first{20261218210512, "Doubles", 1043.5};
    ASSERT_TRUE(appendCheckpoint(path, first, CheckpointMark::typed));
    ASSERT_TRUE(appendCheckpoint(path, {20261218211000, "Doubles", 1050}, CheckpointMark::typed));
    // Taking back needs the same time, mode and rating as the line it cancels, so the same object
    // is passed again.
    ASSERT_TRUE(appendCheckpoint(path, first, CheckpointMark::takenBack));
    // The header appears once although three calls were made, and the cancelled line is still
    // there: taking back adds a third line and leaves the first as it was.
    EXPECT_EQ(lineEndsChecked(readFile(path)),
              withHeader("20261218T210512,Doubles,1043.5,typed\n"
                         "20261218T211000,Doubles,1050,typed\n"
                         "20261218T210512,Doubles,1043.5,taken back\n"));
    const auto read = readRatingsFile(path);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->checkpoints.size(), 1u);
    EXPECT_EQ(read->checkpoints[0].mmr, 1050.0);
    EXPECT_TRUE(read->refused.empty());
}

TEST(RatingsFile, ALineCutOffBeforeStaysALineOfItsOwn) {
    TempDir folder;
    const auto path = folder.path() / "ratings.csv";
    // The text has no line end, as after a write that stopped halfway. Appending straight after it
    // would give "typ20261218T211000,..." and lose the new checkpoint along with the old one, so
    // the cut line has to be ended first.
    writeFile(path, withHeader("20261218T210512,Doubles,1043.5,typ"));
    ASSERT_TRUE(appendCheckpoint(path, {20261218211000, "Doubles", 1050}, CheckpointMark::typed));
    const auto read = readRatingsFile(path);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->checkpoints.size(), 1u);
    EXPECT_EQ(read->checkpoints[0].mmr, 1050.0);
    ASSERT_EQ(read->refused.size(), 1u);
    EXPECT_EQ(read->refused[0].line, 2u);
}

// Each case puts something else where ratings.csv belongs, and the append must fail with the
// matching reason. The links and the hard link lead to a match file that would also fail the
// header check, so their reasons show that the kind of file is judged before its content.
TEST(RatingsFile, AppendingNeverTouchesAnythingButARatingsFileOfItsOwn) {
    const Checkpoint checkpoint{20261218210512, "Doubles", 1043.5};
    const struct {
        const char* what;
        void (*place)(const fs::path& folder, const fs::path& match);
        const char* reason;
    } cases[] = {
        {"a match file by that name",
         [](const fs::path& folder, const fs::path& match) {
             fs::copy_file(match, folder / "ratings.csv");
         },
         "not a ratings file"},
        {"a folder by that name",
         [](const fs::path& folder, const fs::path&) {
             fs::create_directory(folder / "ratings.csv");
         },
         "folder"},
#if !defined(_WIN32)
        {"a link to a match file",
         [](const fs::path& folder, const fs::path& match) {
             fs::create_symlink(match, folder / "ratings.csv");
         },
         "link"},
        {"a link to nothing yet",
         [](const fs::path& folder, const fs::path&) {
             // Opening a dangling link for writing would create its target, which is why the loop
             // also checks that elsewhere.csv was not made.
             fs::create_symlink(folder / "elsewhere.csv", folder / "ratings.csv");
         },
         "link"},
#endif
        {"another name of a match file",
         [](const fs::path& folder, const fs::path& match) {
             // A hard link is an ordinary file to look at, with no link to follow, yet a write to
             // it would change the match file.
             fs::create_hard_link(match, folder / "ratings.csv");
         },
         "another name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, since the last case left its own ratings.csv behind.
        TempDir folder;
        const auto match =
            writeMatch(folder.path(), duel("20261215T203000", "Doubles", true, 900.0f));
        const auto before = readFile(match);
        c.place(folder.path(), match);
        const auto appended =
            appendCheckpoint(folder.path() / "ratings.csv", checkpoint, CheckpointMark::typed);
        ASSERT_FALSE(appended);
        EXPECT_NE(appended.error().find(c.reason), std::string::npos) << appended.error();
        EXPECT_EQ(readFile(match), before);
        EXPECT_FALSE(fs::exists(folder.path() / "elsewhere.csv"));
    }
}

TEST(RatingsFile, AFolderThatCannotBeWrittenGivesTheSystemsReason) {
    TempDir folder;
    // With a plain file in the parent's place, neither the folder nor the ratings file can be
    // made.
    writeFile(folder.path() / "stats", "a file where the save folder should be");
    const auto appended =
        appendCheckpoint(folder.path() / "stats" / "ratings.csv",
                         {20261218210512, "Doubles", 1043.5}, CheckpointMark::typed);
    ASSERT_FALSE(appended);
    // What follows the prefix is the system's own text, which differs between platforms, so only
    // the prefix is compared.
    EXPECT_TRUE(appended.error().starts_with("cannot be written: ")) << appended.error();
}

TEST(RatingsFile, AModeOrRatingNoLineCanHoldIsNotWritten) {
    TempDir folder;
    const auto path = folder.path() / "ratings.csv";
    // A line end in the mode would split one checkpoint into two lines, and a name one character
    // over the limit is already too long. NaN needs a case of its own because it compares false
    // with both bounds, so a test for below 0 or above 3000 would let it pass.
    const Checkpoint cases[] = {
        {20261218210512, "", 1000},
        {20261218210512, "Doubles\nDuel", 1000},
        {20261218210512, std::string(kLongestModeName + 1, 'D'), 1000},
        {20261218210512, "Doubles", 3000.5},
        {20261218210512, "Doubles", -1},
        {20261218210512, "Doubles", std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        const auto appended = appendCheckpoint(path, c, CheckpointMark::typed);
        EXPECT_TRUE(appended.failedWith(std::errc::invalid_argument));
    }
    // The checks come before the file is opened, so a refused checkpoint does not even leave a
    // file with only its header.
    EXPECT_FALSE(fs::exists(path));
}

#if !defined(_WIN32)
// A writer killed at once: by the time a line is written the system holds it whole, whatever
// becomes of the process before it closes the file.
TEST(RatingsFile, AWriterKilledBetweenTheWriteAndTheCloseLeavesEveryWholeLine) {
    TempDir folder;
    const auto path = folder.path() / "ratings.csv";
    // The parent writes the first line itself, so the header is there before the child opens the
    // file directly.
    ASSERT_TRUE(appendCheckpoint(path, {20261218200000, "Doubles", 1000}, CheckpointMark::typed));
    // Run in a child that tells the parent through a pipe, then is killed where it stands.
    const auto killedAfter = [](int told, const std::function<void(int)>& write) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        // Both processes hold both pipe ends after the fork. The parent must close its writing
        // end, or its read would wait forever on a child that had ended.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            write(pipe[1]);
            ::_exit(1); // it could not write: the parent reads the pipe's end
        }
        ::close(pipe[1]);
        char byte = 0;
        // One byte comes for each write the child has finished, so the kill cannot land before the
        // agreed number of lines is in the file.
        for (int i = 0; i < told; ++i) {
            ASSERT_EQ(::read(pipe[0], &byte, 1), 1) << "the writer ended before it wrote";
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipe[0]);
        // A child that gave up leaves through _exit and has no signal in its status, so this tells
        // a real kill from an early end.
        EXPECT_TRUE(WIFSIGNALED(status));
    };

    // Between the write and the close, exactly.
    killedAfter(1, [&path](int tell) {
        // The file is opened here directly because appendCheckpoint returns too late to stop
        // between its write and its close.
        auto file = system::openForAppending(path);
        const std::string line = "20261218T200100,Doubles,1001,typed\n";
        if (file && file->writeAll(line)) {
            [[maybe_unused]] const auto told = ::write(tell, "w", 1);
            // The child stays here with the file still open, so the kill comes before any close or
            // destructor can run.
            for (;;) {
                ::pause();
            }
        }
    });
    // Anywhere in a run of appends.
    killedAfter(50, [&path](int tell) {
        // The seconds wrap at 60 to keep the stamp a real time: 20261218210000 plus 59 is
        // 21:00:59, while plus 60 would be no valid time.
        for (MatchTime second = 0;; second = (second + 1) % 60) {
            if (!appendCheckpoint(path, {20261218210000 + second, "Doubles", 1100},
                                  CheckpointMark::typed)) {
                return;
            }
            [[maybe_unused]] const auto told = ::write(tell, "w", 1);
        }
    });

    const auto read = readRatingsFile(path);
    ASSERT_TRUE(read) << read.error();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(read->refused.empty()) << read->refused.front().reason;
    // One line from the parent, one from the first child and at least 50 from the second make 52.
    // The second child goes on appending until the kill arrives, so there may be more, and stamps
    // repeated after the wrap still count as checkpoints of their own.
    ASSERT_GE(read->checkpoints.size(), 52u);
    EXPECT_EQ(read->checkpoints[0].mmr, 1000.0);
    EXPECT_EQ(read->checkpoints[1].mmr, 1001.0);
    const auto bytes = readFile(path);
    EXPECT_TRUE(bytes.ends_with('\n')) << "the last line is whole";
}
#endif

} // namespace
} // namespace scorvane::test
