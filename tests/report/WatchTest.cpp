/*
 * Runs FolderWatch and LiveSession against a file system held in memory, so that time passes only
 * when a test moves the clock, and listings, looks at folder times and reads can be counted. A
 * test changes the fake files, moves the clock, calls poll and compares what a Recorder, or the
 * session's output, received since. The fake plays both roles the watch needs: a tree to be polled
 * and, with notifying set, a source of change notices. Several tests run the same steps both ways,
 * since the results must agree while the ways of finding a change differ.
 */
#include "scorvane-report/watch/Watch.h"
#include "scorvane-report/watch/WatchCommand.h"

#include "MatchFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using report::FileStamp;
using report::FolderWatch;
using report::WatchSystem;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder tree in memory with a clock that moves only when told. Every change moves the
// time of the folder it happens in, as real file systems do, unless told otherwise. With
// notifying set it also tells of the changes in the folders it follows, as inotify does.
class FakeFiles final : public WatchSystem, public system::FolderChanges {
public:
    // The root gets a time at once, so that it counts as an existing folder before a file is
    // written and the climb in makeFolder ends there.
    explicit FakeFiles(fs::path rootFolder = "/season") : root(std::move(rootFolder)) {
        folders[root] = tick();
    }

    Clock::time_point now() override { return clock; }
    std::optional<fs::file_time_type> folderTime(const fs::path& folder) override {
        ++folderTimes;
        const auto found = folders.find(folder);
        if (found == folders.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    std::optional<std::string> list(const fs::path& folder, FolderListing& listing) override {
        ++lists;
        // Cleared before the refusal below, so a failed listing hands back nothing left over from
        // the folder listed before.
        listing = {};
        if (unlistable.contains(folder)) {
            return "Permission denied";
        }
        for (const auto& [path, time] : folders) {
            // The top of a file system is its own parent, so without the second test a listing of
            // "/" would contain itself.
            if (path.parent_path() == folder && path != folder) {
                listing.folders.push_back(path);
            }
        }
        for (const auto& [path, file] : files) {
            if (path.parent_path() == folder && isMatchFileName(path)) {
                listing.matchFiles.push_back(path);
            }
        }
        return std::nullopt;
    }
    std::optional<FileStamp> stamp(const fs::path& path) override {
        const auto found = files.find(path);
        if (found == files.end()) {
            return std::nullopt;
        }
        // A rewrite of equal length differs from the former stamp in time alone, which is why
        // write and append give the file a new tick.
        return FileStamp{found->second.bytes.size(), found->second.time};
    }
    bool isFolder(const fs::path& path) override { return folders.contains(path); }
    std::optional<std::string> read(const fs::path& path, std::string& bytes) override {
        ++reads;
        const auto found = files.find(path);
        if (found == files.end()) {
            return "No such file or directory";
        }
        bytes = found->second.bytes;
        return std::nullopt;
    }
    // Null means that nothing is told and the folders have to be polled. The fake is its own
    // source of changes, so the pointer is good for as long as the fake lives.
    system::FolderChanges* changes() override { return notifying ? this : nullptr; }

    // A refused folder stays out of followed, so tell keeps silent about it and the watch has to
    // poll it.
    bool follow(const fs::path& folder) override {
        if (refused.contains(folder)) {
            return false;
        }
        followed.insert(folder);
        return true;
    }
    void unfollow(const fs::path& folder) override { followed.erase(folder); }
    // Hands the notices over and starts a new list, so a change is told once and a lost mark does
    // not last into the next poll.
    void take(system::FolderChangeList& changes) override { changes = std::exchange(told, {}); }

    // Makes the folder and those above it that are missing.
    void makeFolder(const fs::path& folder) {
        // Ends the climb at a folder that exists or at the top, which is its own parent. Without
        // the second test, a path outside the root, such as /elsewhere, would recurse without end.
        if (folders.contains(folder) || folder == folder.parent_path()) {
            return;
        }
        // Parents are made first, and a new folder is told of only if its parent is followed. With
        // /season alone followed, making /season/2026-12-15/Duel tells of the day folder and
        // nothing deeper, so the watch must list the new folder to find what is in it.
        makeFolder(folder.parent_path());
        folders[folder] = tick();
        folders[folder.parent_path()] = tick();
        tell(folder);
    }
    // With folderTimeMoves false, a new file leaves its folder's time as it was, like a file
    // system whose folder clock is too coarse to show the change.
    void write(const fs::path& path, const std::string& bytes, bool folderTimeMoves = true) {
        makeFolder(path.parent_path());
        // Asked before files[path] below creates the entry. Writing over a file that exists leaves
        // the folder's time alone, so a polling watch can see it only by the file's own stamp.
        const bool isNew = !files.contains(path);
        files[path] = {bytes, tick()};
        if (isNew && folderTimeMoves) {
            folders[path.parent_path()] = tick();
        }
        tell(path);
    }
    // Changes the file's size and time but not the folder's time, since the folder gains no entry.
    void append(const fs::path& path, const std::string& bytes) {
        files[path].bytes += bytes;
        files[path].time = tick();
        tell(path);
    }
    // A file moved or renamed keeps its time; the folders it leaves and enters change.
    void move(const fs::path& from, const fs::path& to) {
        makeFolder(to.parent_path());
        files[to] = files[from];
        files.erase(from);
        folders[from.parent_path()] = tick();
        folders[to.parent_path()] = tick();
        // Either end is told only if its folder is followed: a move from the season to /elsewhere
        // tells of the leaving alone.
        tell(from);
        tell(to);
    }
    // Takes away the folder and all beneath it, but tells of the folder alone and moves only its
    // parent's time. The watch has to work out by itself that the files and subfolders inside went
    // too.
    void removeFolder(const fs::path& folder) {
        std::erase_if(folders, [&](const auto& entry) {
            return entry.first.native().starts_with(folder.native());
        });
        std::erase_if(files, [&](const auto& entry) {
            return entry.first.native().starts_with(folder.native());
        });
        folders[folder.parent_path()] = tick();
        tell(folder);
    }

    struct File {
        std::string bytes;
        fs::file_time_type time;
    };
    const fs::path root;
    // Time as the watch sees it, moved by the tests. It has no tie to the times of files and
    // folders, which come from tick.
    Clock::time_point clock{};
    std::map<fs::path, fs::file_time_type> folders;
    std::map<fs::path, File> files;
    // Listing these fails, though they still exist and still give their times.
    std::set<fs::path> unlistable;
    bool notifying = false;
    std::set<fs::path> followed;
    std::set<fs::path> refused; // not followed: polled
    // Notices not yet taken. A test sets lost by hand to play a system that dropped some.
    system::FolderChangeList told;
    int folderTimes = 0;
    int lists = 0;
    int reads = 0;

private:
    // One second later at every call, so two changes cannot share a time by chance.
    fs::file_time_type tick() { return fs::file_time_type(std::chrono::seconds(++time_)); }
    void tell(const fs::path& path) {
        // Only direct children of a followed folder are told of, so the watch has to follow
        // subfolders one by one.
        if (notifying && followed.contains(path.parent_path())) {
            told.paths.push_back(path);
        }
    }
    int time_ = 0;
};

// What the watch reported, as lines.
struct Recorder final : report::WatchEvents {
    // The number at the end counts the players parsed, which shows how much of a file was read: a
    // duel gives 2, and 1 while a row is still missing.
    void match(const fs::path& file, std::string_view, const MatchFileParser& parsed) override {
        seen.push_back("match " + file.string() + " " + std::to_string(parsed.players().size()));
    }
    void skipped(const fs::path& file, const std::string& reason) override {
        seen.push_back("skipped " + file.string() + ": " + reason);
    }
    void unlisted(const fs::path& folder, const std::string& reason) override {
        seen.push_back("unlisted " + folder.string() + ": " + reason);
    }
    // Empties the record, so that the next check sees only what came after this one.
    std::vector<std::string> take() { return std::exchange(seen, {}); }
    std::vector<std::string> seen;
};

std::string matchBytes(const std::string& time) {
    return matchFileBytes(duel(time, "Duel", true, 700.0f));
}

// Lines ending in a lone CR, as the report reads them too.
std::string loneCr(std::string bytes) {
    std::replace(bytes.begin(), bytes.end(), '\n', '\r');
    return bytes;
}

using Lines = std::vector<std::string>;

// The files of the watched folder come first, ordered by name and not by when they were written,
// then those in the folders below it.
TEST(FolderWatch, FirstPollTakesEveryFileInBothLayoutsInNameOrder) {
    FakeFiles files;
    files.write("/season/20261215T200000_b.csv", matchBytes("20261215T200000"));
    files.write("/season/20261215T190000_a.csv", matchBytes("20261215T190000"));
    files.write("/season/2026-12-15/Duel/20261215T210000.CSV", matchBytes("20261215T210000"));
    files.write("/season/20261215T220000_cr.csv", loneCr(matchBytes("20261215T220000")));
    files.write("/season/notes.txt", "not a .csv file");
    FolderWatch watch(files.root, files);
    Recorder events;
    watch.poll(events);
    EXPECT_EQ(events.take(), (Lines{"match /season/20261215T190000_a.csv 2",
                                    "match /season/20261215T200000_b.csv 2",
                                    "match /season/20261215T220000_cr.csv 2",
                                    "match /season/2026-12-15/Duel/20261215T210000.CSV 2"}));
    // The season folder, the day folder and Duel. The notes.txt file is not among the 4 files, as
    // the fake's listing leaves it out.
    EXPECT_EQ(watch.folderCount(), 3u);
    EXPECT_EQ(watch.fileCount(), 4u);
}

// The 28 days make 57 folders: the season, then a day folder and a Duel folder for each day.
TEST(FolderWatch, IdlePollsListNoFolderReadNoFileAndLookAtFewFolders) {
    FakeFiles files;
    for (int day = 1; day <= 28; ++day) {
        const auto date = std::string(day < 10 ? "0" : "") + std::to_string(day);
        files.write("/season/2026-11-" + date + "/Duel/202611" + date + "T200000.csv",
                    matchBytes("202611" + date + "T200000"));
    }
    FolderWatch watch(files.root, files);
    Recorder events;
    watch.poll(events);
    EXPECT_EQ(events.take().size(), 28u);
    files.clock += FolderWatch::kSettleTime; // past the first listing's settling
    watch.poll(events);
    files.folderTimes = 0;
    files.lists = 0;
    files.reads = 0;
    const int polls = 120; // a minute
    for (int i = 0; i < polls; ++i) {
        files.clock += 500ms;
        watch.poll(events);
    }
    EXPECT_EQ(events.take(), Lines{});
    EXPECT_EQ(files.reads, 0);
    // The sweep, each folder once a minute, and nothing else.
    EXPECT_EQ(files.lists, static_cast<int>(watch.folderCount()));
    // Asking every folder at every poll would take 120 * 57 = 6840 looks; the count has to stay
    // below a third of that, 2280.
    EXPECT_LT(files.folderTimes, polls * static_cast<int>(watch.folderCount()) / 3);

    // A new match in a new day folder: the save folder's time moves, and only the new
    // folders are listed beyond it, at the next poll.
    files.clock += 500ms;
    files.lists = 0;
    files.write("/season/2026-12-20/Duel/20261220T200000.csv", matchBytes("20261220T200000"));
    watch.poll(events);
    EXPECT_EQ(events.take(), Lines{"match /season/2026-12-20/Duel/20261220T200000.csv 2"});
    // Three are the season folder, the new day folder and its Duel folder; one more may fall due
    // in the sweep.
    EXPECT_LE(files.lists, 3 + 1) << "the new folders, and the sweep's share of a poll";
    EXPECT_EQ(files.reads, 1);

    // The next one in the folder changed last is found at the next poll; one in a folder
    // left alone for long within the slices' round.
    files.clock += 5s;
    watch.poll(events);
    files.clock += 500ms;
    files.write("/season/2026-12-20/Duel/20261220T201000.csv", matchBytes("20261220T201000"));
    watch.poll(events);
    EXPECT_EQ(events.take(), Lines{"match /season/2026-12-20/Duel/20261220T201000.csv 2"});
    files.write("/season/2026-11-01/Duel/20261101T230000.csv", matchBytes("20261101T230000"));
    // Stops at the first event. If none comes, the loop ends after kColdPolls polls and the check
    // below fails.
    for (std::size_t i = 0; i < FolderWatch::kColdPolls && events.seen.empty(); ++i) {
        files.clock += 500ms;
        watch.poll(events);
    }
    EXPECT_EQ(events.take(), Lines{"match /season/2026-11-01/Duel/20261101T230000.csv 2"});
}

TEST(FolderWatch, WhereTheSystemTellsOfChangesIdlePollsLookAtNothing) {
    FakeFiles files;
    files.notifying = true;
    files.refused.insert("/season/share"); // a folder the system cannot follow is polled
    for (int i = 0; i < 500; ++i) {        // one big flat folder
        // Builds valid minutes and seconds: i = 499 gives 10000 + 800 + 19, so the name reads
        // 20261101T110819.
        const auto time = "20261101T1" + std::to_string(10000 + i / 60 * 100 + i % 60);
        files.write("/season/" + time + ".csv", matchBytes(time));
    }
    files.write("/season/share/20261102T100000.csv", matchBytes("20261102T100000"));
    FolderWatch watch(files.root, files);
    Recorder events;
    watch.poll(events);
    EXPECT_EQ(events.take().size(), 501u);
    // The share was refused, so it is missing here and its changes will not be told.
    EXPECT_EQ(files.followed, (std::set<fs::path>{"/season"}));
    files.clock += FolderWatch::kSettleTime; // past the first listing's settling
    watch.poll(events);
    files.folderTimes = 0;
    files.lists = 0;
    files.reads = 0;
    for (int i = 0; i < 240; ++i) { // two minutes
        files.clock += 500ms;
        watch.poll(events);
    }
    EXPECT_EQ(events.take(), Lines{});
    EXPECT_EQ(files.reads, 0);
    // The 240 polls of half a second make 120 s, in which two sweeps fall due.
    EXPECT_EQ(files.lists, 2) << "the polled folder at each sweep, and no other";
    EXPECT_LT(files.folderTimes, 240 * 3);

    // A new match: read alone, no folder listed, at the next poll.
    files.lists = 0;
    files.folderTimes = 0;
    files.write("/season/20261215T200000.csv", matchBytes("20261215T200000"));
    files.write("/season/2026-12-15/Duel/20261215T210000.csv", matchBytes("20261215T210000"));
    files.write("/season/notes.txt", "not a .csv file");
    watch.poll(events);
    EXPECT_EQ(events.take(), (Lines{"match /season/2026-12-15/Duel/20261215T210000.csv 2",
                                    "match /season/20261215T200000.csv 2"}));
    // The watch was told of notes.txt too, yet must not read it.
    EXPECT_EQ(files.reads, 2);
    EXPECT_EQ(files.lists, 2) << "the new folders alone";
    EXPECT_TRUE(files.followed.contains("/season/2026-12-15/Duel"));

    // Gone, renamed and moved: forgotten, and taken again under the new name.
    files.move("/season/20261215T200000.csv", "/season/2026-12-15/Duel/renamed.csv");
    // Both changes come before one poll, so the watch is told of paths that no longer exist when
    // it looks. Of 503 files, the moved one and the one already in Duel are gone, which leaves
    // 501.
    files.removeFolder("/season/2026-12-15/Duel");
    watch.poll(events);
    EXPECT_EQ(events.take(), Lines{});
    EXPECT_FALSE(files.followed.contains("/season/2026-12-15/Duel"));
    EXPECT_EQ(watch.fileCount(), 501u);

    // When the system drops changes, every followed folder is listed again, and nothing read
    // before is read again unless it changed.
    files.reads = 0;
    files.lists = 0;
    // With notifying off the write goes untold, and lost then says that something was missed. It
    // is on again before the next poll, so the watch does not see changes() return null.
    files.notifying = false;
    files.write("/season/20261215T220000.csv", matchBytes("20261215T220000"));
    files.notifying = true;
    files.told.lost = true;
    watch.poll(events);
    EXPECT_EQ(events.take(), Lines{"match /season/20261215T220000.csv 2"});
    EXPECT_EQ(files.reads, 1);
    // The season folder and the day folder that outlived its Duel folder. The share is polled, not
    // followed, so it is not listed again here.
    EXPECT_EQ(files.lists, 2);
}

TEST(FolderWatch, AFileThatChangesAfterItWasReadIsReadAgain) {
    const auto whole = matchBytes("20261215T200000");
    const auto header = whole.substr(0, whole.find('\n') + 1);
    const auto rows = whole.substr(header.size());
    // The first row is the player's and the rest is the rival's. Both keep their line ends, so the
    // pieces can be joined to the header in either order.
    const auto novaRow = rows.substr(0, rows.find('\n') + 1);
    const auto rivalRow = rows.substr(novaRow.size());
    for (const bool notifying : {false, true}) {
        SCOPED_TRACE(notifying ? "told of changes" : "polled");
        FakeFiles files;
        files.notifying = notifying;
        FolderWatch watch(files.root, files);
        Recorder events;
        // Polled once while empty, so the file below arrives as a change and not in the first
        // listing.
        watch.poll(events);
        const fs::path path = "/season/20261215T200000_Duel_WIN_1-0.csv";
        files.write(path, header + rivalRow); // whole, without the player's row
        watch.poll(events);
        EXPECT_EQ(events.take(), Lines{"match " + path.string() + " 1"});
        files.clock += 5s;
        watch.poll(events);
        // The folder's time stays put here, so the polling run can succeed only by looking at the
        // stamp of a file it has already read.
        files.append(path, novaRow);
        watch.poll(events);
        EXPECT_EQ(events.take(), Lines{"match " + path.string() + " 2"});
        for (int i = 0; i < 20; ++i) {
            files.clock += 500ms;
            watch.poll(events);
        }
        EXPECT_EQ(events.take(), Lines{});

        // Long after it was read, a change shows at the latest at the next sweep.
        files.clock += FolderWatch::kFollowReadFilesFor;
        watch.poll(events);
        // The rows only change places, so the size is the same as before and the new time alone
        // gives the change away.
        files.write(path, whole);
        // The 130 polls make 65 s, a little more than the minute between sweeps.
        for (int i = 0; i < 130 && events.seen.empty(); ++i) {
            files.clock += 500ms;
            watch.poll(events);
        }
        EXPECT_EQ(events.take(), Lines{"match " + path.string() + " 2"});
    }
}

TEST(FolderWatch, FileStillBeingWrittenIsTakenOnceWhenWhole) {
    const auto whole = matchBytes("20261215T200000");
    const auto header = whole.substr(0, whole.find('\n') + 1);
    const auto cutInRow = whole.substr(0, whole.size() - 20);
    const struct {
        const char* name;
        std::string first;
    } kParts[] = {
        {"empty", ""},
        {"header alone", header},
        {"header without its line end", header.substr(0, header.size() - 1)},
        {"a row cut short", cutInRow},
        {"the last line end missing", whole.substr(0, whole.size() - 1)},
        {"lone CR line ends, the last missing", loneCr(whole.substr(0, whole.size() - 1))},
        {"inside a quoted name", header + "20261215T200000,Duel,0,\"Nova, the"},
    };
    for (const auto& part : kParts) {
        SCOPED_TRACE(part.name);
        FakeFiles files;
        const fs::path path = "/season/20261215T200000_Duel_WIN_1-0.csv";
        files.write(path, part.first);
        FolderWatch watch(files.root, files);
        Recorder events;
        watch.poll(events);
        files.clock += 500ms;
        watch.poll(events);
        EXPECT_EQ(events.take(), Lines{});
        files.clock += 5s;
        // Adds the rest from where the first part ended, so that part must not be longer than the
        // whole, or substr would throw.
        files.append(path, whole.substr(part.first.size()));
        if (part.first.size() > header.size()) {
            // For the quoted name and the lone CRs the appended text does not continue what is
            // there, so the bytes are set outright. The time given by append stays, and with it
            // the sign of a change.
            files.files[path].bytes = whole; // the quoted name was written another way
        }
        watch.poll(events);
        EXPECT_EQ(events.take(), Lines{"match " + path.string() + " 2"});
        // Well past the 10 s after which a file is given up, a limit that must not catch one that
        // has become whole.
        files.clock += 20s;
        watch.poll(events);
        EXPECT_EQ(events.take(), Lines{});
    }
}

TEST(FolderWatch, GivesUpOnceOnFilesThatNeverReadWhole) {
    FakeFiles files;
    const auto whole = matchBytes("20261215T200000");
    files.write("/season/stuck.csv", whole.substr(0, whole.size() - 3));
    files.write("/season/notes.csv", "Date,Note\n2026-12-15,practice\n");
    // This one ends in a line end and still has a bad row, so it waits out the same time as the
    // file cut short.
    files.write("/season/bad-row.csv", whole.substr(0, whole.find('\n') + 1) + "1,2,3\n");
    FolderWatch watch(files.root, files);
    Recorder events;
    watch.poll(events);
    // Another kind of file is given up on at once: no later write can mend its header.
    EXPECT_EQ(events.take(), (Lines{"skipped /season/notes.csv: not a match file: the first "
                                    "line is not the match file header"}));
    // One millisecond short of the limit nothing is said; at exactly kGiveUpAfter both remaining
    // files are given up.
    files.clock += FolderWatch::kGiveUpAfter - 1ms;
    watch.poll(events);
    EXPECT_EQ(events.take(), Lines{});
    files.clock += 1ms;
    watch.poll(events);
    EXPECT_EQ(events.take(),
              (Lines{"skipped /season/bad-row.csv: still not a whole match file 10 s after it "
                     "appeared: row 2 has 3 fields, expected 14",
                     "skipped /season/stuck.csv: still not a whole match file 10 s after it "
                     "appeared: the last line has no line end"}));
    // These 100 s include a sweep, which must not bring the skipped files up again.
    for (int i = 0; i < 200; ++i) {
        files.clock += 500ms;
        watch.poll(events);
    }
    EXPECT_EQ(events.take(), Lines{});
}

// Where every folder is polled, a change that moves a folder's time is found within seconds,
// however long ago its folder last changed, and no poll lists more than a few folders.
TEST(FolderWatch, FindsAChangeInAnOldPolledFolderWithinSecondsWithoutWalkingTheCareer) {
    const fs::path old = "/season/2026-01-05/Duel";
    using Change = std::function<void(FakeFiles&)>;
    struct Case {
        const char* what;
        Change change;
        Lines events;
        std::size_t files; // kept track of after it
    };
    const Case cases[] = {
        {"a file added",
         [&](FakeFiles& files) { files.write(old / "late.csv", matchBytes("20260105T230000")); },
         {"match " + (old / "late.csv").string() + " 2"},
         301},
        {"a file replaced by a rename over it",
         [&](FakeFiles& files) {
             // Under the name edit.tmp the file is not taken for a match. The rename then moves
             // the folder's time, which a plain write over the old name would not do.
             files.write(old / "edit.tmp", matchBytes("20260105T200100"));
             files.move(old / "edit.tmp", old / "20260105T200000.csv");
         },
         {"match " + (old / "20260105T200000.csv").string() + " 2"},
         300},
        {"a file moved out",
         [&](FakeFiles& files) {
             // The new place is outside the watched tree, so no event comes and the fall to 299
             // files is the only sign.
             files.move(old / "20260105T200000.csv", "/elsewhere/20260105T200000.csv");
         },
         {},
         299},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFiles files; // nothing told: every folder polled
        for (int day = 0; day < 300; ++day) {
            char date[16];
            // Months of 28 days keep the dates valid: day 4 gives 20260105, the folder named in
            // old, and day 299 gives 20261120.
            std::snprintf(date, sizeof date, "2026%02d%02d", 1 + day / 28, 1 + day % 28);
            const std::string stamp = std::string(date) + "T200000";
            files.write("/season/" + stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" +
                            stamp.substr(6, 2) + "/Duel/" + stamp + ".csv",
                        matchBytes(stamp));
        }
        FolderWatch watch(files.root, files);
        Recorder events;
        watch.poll(events);
        ASSERT_EQ(watch.fileCount(), 300u);
        for (int i = 0; i < 120; ++i) { // a minute: long past any following of recent changes
            files.clock += 500ms;
            watch.poll(events);
        }
        events.take();
        c.change(files);
        files.lists = 0;
        int mostLists = 0;
        const auto changed = files.clock;
        // Ends as soon as the events and the file count are both as wanted, or at 10 s. Reaching
        // the full 10 s fails the check below, so the change must show by the nineteenth poll, at
        // 9.5 s.
        while (files.clock - changed < 10s &&
               (events.seen.size() < c.events.size() || watch.fileCount() != c.files)) {
            files.clock += 500ms;
            const int before = files.lists;
            watch.poll(events);
            mostLists = std::max(mostLists, files.lists - before);
        }
        // A path listed before the change keeps the separators it was first written with.
        const auto slashed = [](Lines lines) {
            for (auto& line : lines) {
                std::replace(line.begin(), line.end(), '\\', '/');
            }
            return lines;
        };
        EXPECT_EQ(slashed(events.take()), slashed(c.events));
        EXPECT_EQ(watch.fileCount(), c.files);
        EXPECT_LT(files.clock - changed, 10s);
        EXPECT_LE(mostLists, static_cast<int>(FolderWatch::kListsPerPoll) + 2) << "in one poll";
        // With 601 folders, this allows fewer than 150 listings over the whole wait.
        EXPECT_LT(files.lists, static_cast<int>(watch.folderCount()) / 4) << "in all";
    }
}

TEST(FolderWatch, FindsFilesWhenFolderTimesAreCoarse) {
    // A file made within the same tick of the folder's clock as the listing before it.
    FakeFiles files;
    files.write("/season/a.csv", matchBytes("20261215T190000"));
    FolderWatch watch(files.root, files);
    Recorder events;
    watch.poll(events);
    files.clock += 500ms;
    // The folder keeps its old time, so a watch that went by it alone would miss b.csv. A folder
    // listed a moment ago has to be listed again regardless.
    files.write("/season/b.csv", matchBytes("20261215T200000"), false);
    watch.poll(events);
    EXPECT_EQ(events.take(), (Lines{"match /season/a.csv 2", "match /season/b.csv 2"}));

    // Long after the last change, only the sweep finds it.
    files.clock += FolderWatch::kSweepEvery - 2s;
    watch.poll(events);
    files.write("/season/c.csv", matchBytes("20261215T210000"), false);
    files.clock += 1s;
    watch.poll(events);
    EXPECT_EQ(events.take(), Lines{});
    files.clock += 500ms;
    watch.poll(events);
    EXPECT_EQ(events.take(), Lines{"match /season/c.csv 2"});
}

TEST(FolderWatch, FoldersThatCannotBeListedAreSaidOnceAndTheRestGoesOn) {
    FakeFiles files;
    files.write("/season/locked/a.csv", matchBytes("20261215T190000"));
    files.write("/season/open/b.csv", matchBytes("20261215T200000"));
    files.unlistable.insert("/season/locked");
    FolderWatch watch(files.root, files);
    Recorder events;
    watch.poll(events);
    EXPECT_EQ(events.take(),
              (Lines{"unlisted /season/locked: Permission denied", "match /season/open/b.csv 2"}));
    // These 65 s include a sweep, in which the locked folder fails again without a second message.
    for (int i = 0; i < 130; ++i) {
        files.clock += 500ms;
        watch.poll(events);
    }
    EXPECT_EQ(events.take(), Lines{});
    files.unlistable.clear();
    // The new file moves the folder's time, which brings the folder up for listing again; a.csv,
    // not seen until now, comes with it.
    files.write("/season/locked/c.csv", matchBytes("20261215T210000"));
    watch.poll(events);
    EXPECT_EQ(events.take(),
              (Lines{"match /season/locked/a.csv 2", "match /season/locked/c.csv 2"}));
}

TEST(FolderWatch, ForgetsFoldersThatGoAndTakesThemAnewWhenTheyComeBack) {
    FakeFiles files;
    files.write("/season/2026-12-15/Duel/a.csv", matchBytes("20261215T190000"));
    files.write("/season/2026-12-16/Duel/b.csv", matchBytes("20261216T190000"));
    FolderWatch watch(files.root, files);
    Recorder events;
    watch.poll(events);
    EXPECT_EQ(events.take().size(), 2u);
    files.clock += 500ms;
    files.removeFolder("/season/2026-12-15");
    watch.poll(events);
    // The season, the other day folder and its Duel folder remain.
    EXPECT_EQ(watch.folderCount(), 3u);
    EXPECT_EQ(watch.fileCount(), 1u);
    files.clock += 500ms;
    // Same path and same bytes as before, yet it must be reported: nothing of the old file may be
    // remembered.
    files.write("/season/2026-12-15/Duel/a.csv", matchBytes("20261215T190000"));
    watch.poll(events);
    EXPECT_EQ(events.take(), Lines{"match /season/2026-12-15/Duel/a.csv 2"});
}

// Nova7's session from 19:00 on 15 December, on fake files in a real folder (the session checks
// that its folder is one).
struct NovasSession {
    // The order of the members matters: files takes its root from folder, and live is built from
    // folder, files and both streams, so it is declared last and destroyed first. This body runs
    // after all of them are built.
    explicit NovasSession(bool notifying) { files.notifying = notifying; }

    TempDir folder;
    FakeFiles files{folder.path()};
    std::ostringstream out;
    std::ostringstream err;
    report::LiveSession live{
        {"Nova7", parseMatchTime("20261215T190000"), std::nullopt, false, folder.path()},
        files,
        out,
        err};
};

// The session counts a match once, whatever becomes of its file, and reads a file again when
// it changes.
TEST(LiveSession, CountsEachMatchOnceWhateverItsFilesAreNamed) {
    const auto win = duel("20261215T200000", "Duel", true, 700.0f);
    const auto bytes = matchFileBytes(win);
    const auto header = bytes.substr(0, bytes.find('\n') + 1);
    const auto novaRow =
        bytes.substr(header.size(), bytes.find('\n', header.size()) + 1 - header.size());
    const auto rivalRow = bytes.substr(header.size() + novaRow.size());
    auto windows = win;
    windows.crlf = true;
    auto otherRival = win;
    // Same second but another rival makes another match, so the time alone may not decide whether
    // a match was counted.
    otherRival.players[1].name = "Quill";
    const std::string file = "20261215T200000_Duel_WIN_1-0.csv";

    using Change = std::function<void(FakeFiles&, const fs::path&)>;
    const auto append = [&](std::string more) -> Change {
        // The text in more is copied because the lambda outlives the call that made it; file is a
        // local of the test and can be held by reference.
        return [&file, more](FakeFiles& files, const fs::path& root) {
            files.append(root / file, more);
        };
    };
    struct Case {
        const char* what;
        std::string first; // the file as first read
        Change change;
        // How many lines the whole run prints, followed by a piece of text that the last of them
        // must contain.
        std::size_t lines;
        std::string lastLine;
    };
    const Case cases[] = {
        {"moved out and back", bytes,
         [&](FakeFiles& files, const fs::path& root) {
             files.move(root / file, "/elsewhere" / fs::path(file));
         },
         1, "session 1-0"},
        {"renamed", bytes,
         [&](FakeFiles& files, const fs::path& root) {
             files.move(root / file, root / "renamed.csv");
         },
         1, "session 1-0"},
        {"moved into a subfolder", bytes,
         [&](FakeFiles& files, const fs::path& root) {
             files.move(root / file, root / "2026-12-15/Duel" / file);
         },
         1, "session 1-0"},
        {"copied with Windows line ends", bytes,
         [&](FakeFiles& files, const fs::path& root) {
             // Other bytes but the same match, so comparing the contents byte by byte would count
             // it twice.
             files.write(root / "copy.csv", matchFileBytes(windows));
         },
         1, "session 1-0"},
        {"written again as it was", bytes,
         [&](FakeFiles& files, const fs::path& root) { files.write(root / file, bytes); }, 1,
         "session 1-0"},
        {"another match of that second", bytes,
         [&](FakeFiles& files, const fs::path& root) {
             files.write(root / "other.csv", matchFileBytes(otherRival));
         },
         2, "session 2-0"},
        // Written in pieces: counted once, when the player's row is there.
        {"the player's row written last", header + rivalRow, append(novaRow), 1, "session 1-0"},
        {"the player's row written first", header + novaRow, append(rivalRow), 1, "session 1-0"},
    };
    for (const bool notifying : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (notifying ? ", told of changes" : ", polled"));
            NovasSession session(notifying);
            // Binds the members by position, so the names here have to follow their order in
            // NovasSession.
            auto& [folder, files, out, err, live] = session;
            ASSERT_EQ(live.start(), std::nullopt) << err.str();
            const auto pollFor = [&](std::chrono::seconds time) {
                for (auto end = files.clock + time; files.clock < end;) {
                    files.clock += 500ms;
                    live.poll();
                }
            };
            files.write(folder.path() / file, c.first);
            pollFor(2s);
            c.change(files, folder.path());
            pollFor(2s);
            // The only case with a second change: the file returns and must not be printed or
            // counted again.
            if (std::string(c.what) == "moved out and back") {
                files.move("/elsewhere" / fs::path(file), folder.path() / file);
                pollFor(2s);
            }
            pollFor(FolderWatch::kSweepEvery); // nothing more comes
            std::vector<std::string> lines;
            std::istringstream in(out.str());
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            // Ends the test on a wrong count, so lines.back() below is not reached with an empty
            // list.
            ASSERT_EQ(lines.size(), c.lines) << out.str();
            EXPECT_NE(lines.back().find(c.lastLine), std::string::npos) << lines.back();
        }
    }
}

// A file cut short (emptied, or written again and caught half way) holds no match until it is
// whole again: the session shows it gone within two seconds, and back without a second line.
TEST(LiveSession, ATruncatedFileLeavesTheSessionUntilItIsWholeAgain) {
    const auto bytes = matchFileBytes(duel("20261215T200000", "Duel", true, 700.0f));
    const fs::path name = "20261215T200000_Duel_WIN_1-0.csv";
    struct Case {
        const char* what;
        std::string cut;
    };
    const Case cases[] = {{"emptied", ""},
                          {"cut in a row", bytes.substr(0, bytes.size() / 2)},
                          {"the header alone", bytes.substr(0, bytes.find('\n') + 1)}};
    for (const bool notifying : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (notifying ? ", told of changes" : ", polled"));
            NovasSession session(notifying);
            auto& [folder, files, out, err, live] = session;
            ASSERT_EQ(live.start(), std::nullopt) << err.str();
            // Polls until the session holds the matches wanted, for at most the time given.
            const auto pollUntil = [&](int matches, std::chrono::milliseconds time) {
                // Looks at the summary before it polls, so it stops at once when the count is
                // right; 2 s allow at most four polls.
                for (auto end = files.clock + time;
                     live.summary().matches != matches && files.clock < end;) {
                    files.clock += 500ms;
                    live.poll();
                }
                return live.summary().matches;
            };
            files.write(folder.path() / name, bytes);
            ASSERT_EQ(pollUntil(1, 2s), 1);
            const auto revision = live.revision();

            // The path exists already, so the folder's time does not move and the polling run
            // depends on the file's stamp.
            files.write(folder.path() / name, c.cut);
            EXPECT_EQ(pollUntil(0, 2s), 0);
            EXPECT_FALSE(live.latest().has_value());
            // A match that leaves is a change as well, so the revision has to rise.
            EXPECT_GT(live.revision(), revision);

            files.write(folder.path() / name, bytes);
            EXPECT_EQ(pollUntil(1, 2s), 1);
            EXPECT_TRUE(live.latest().has_value());
            const auto lines = out.str();
            // One line for the whole run: the match that comes back is not printed as new.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
            // The cut lasts at most 2 s here, well under the 10 s after which a file is given up.
            EXPECT_EQ(err.str().find("skipped"), std::string::npos) << err.str();
        }
    }
}

} // namespace
} // namespace scorvane::test
