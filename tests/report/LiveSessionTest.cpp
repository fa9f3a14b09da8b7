/*
 * Runs live sessions against real files in a temporary folder, while the test itself moves the
 * clock the watch polls by. Live::start() builds the LiveSession from the options, so the overlay
 * path and the output stream have to be set before it. Matches already in the folder are then
 * taken by start(), and later ones by poll(), which moves the clock and then polls. What the
 * session says gathers in out and err, and takeLines() and takeErr() empty them, so a check sees
 * just what came since the last take.
 */
#include "matchfile/RatingsFile.h"
#include "scorvane-report/watch/WatchCommand.h"

#include "Files.h"
#include "MatchFiles.h"
#include "TempDir.h"
#include "Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using nlohmann::json;
using report::LiveSession;
using report::WatchOptions;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The real folder on a clock of the test's own: the watch polls when the test says, so that
// "nothing came" is known after a poll rather than hoped for after a sleep.
class FilesOnTestClock final : public report::WatchSystem {
public:
    // Stands still between polls: time passes for the watch only when Live::poll() adds to clock,
    // so a wait of many seconds costs the test no real time.
    Clock::time_point now() override { return clock; }
    std::optional<fs::file_time_type> folderTime(const fs::path& folder) override {
        return real_.folderTime(folder);
    }
    std::optional<std::string> list(const fs::path& folder, FolderListing& listing) override {
        return real_.list(folder, listing);
    }
    std::optional<report::FileStamp> stamp(const fs::path& file) override {
        return real_.stamp(file);
    }
    bool isFolder(const fs::path& path) override { return real_.isFolder(path); }
    // Only the reading fails for a file in unreadable. Its stamp and its place in the listing
    // still come from the real folder, so the watch finds the file and then meets the error. A
    // returned text is the reason for the failure; nullopt means that bytes was filled.
    std::optional<std::string> read(const fs::path& file, std::string& bytes) override {
        if (unreadable.contains(file)) {
            return "cannot read: Permission denied";
        }
        return real_.read(file, bytes);
    }

    // Starts at the clock's epoch and is unrelated to the wall clock, so it serves for measuring
    // waits and not for match stamps.
    Clock::time_point clock{};
    // Matched by exact path, so an entry has to be spelled as the watch spells it when it reads
    // the file. Entries may be added while a session runs.
    std::set<fs::path> unreadable;

private:
    report::SystemFiles real_;
};

// Stands for a full disk or a closed standard output: every write fails.
class BrokenOutput final : public std::streambuf {
protected:
    // No buffer is ever set, so each character put to the stream comes here, and the eof answer
    // makes the ostream set its badbit.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

// Nova7's session from 20:00 on 15 December.
WatchOptions novasSession(bool asJson = false) {
    WatchOptions options;
    options.player = "Nova7";
    // The stamp 20261215T200000 as one number, without the T: year, month, day, hour, minute and
    // second, two digits each after the year. Such numbers sort in time order.
    options.sessionStart = 20261215200000;
    options.json = asJson;
    return options;
}

// Lines kept with the overlay page as it was when each line was written out.
class PageAtEachLine final : public std::stringbuf {
public:
    explicit PageAtEachLine(fs::path page) : page_(std::move(page)) {}
    std::vector<std::string> pages;

protected:
    // An ostream calls this when it is flushed, not at a newline. One page per line therefore
    // holds only while the session flushes after each line it writes. A page not yet there is kept
    // as an empty string, so that pages still lines up with the lines.
    int sync() override {
        pages.push_back(fs::exists(page_) ? readFile(page_) : "");
        return 0;
    }

private:
    fs::path page_;
};

// A live session on a temporary season folder, polled by hand.
struct Live {
    // The folder can be filled in only here, because the caller's options are made before the
    // temporary folder exists. A folder given by the caller is overwritten.
    explicit Live(WatchOptions given = novasSession()) : options(std::move(given)) {
        options.folder = season.path();
    }
    // Passes on the session's own answer: nullopt when the watch goes on, otherwise the exit
    // status it ended with. Changes to options or linesTo after this call come too late for the
    // session built here.
    std::optional<int> start() {
        live = std::make_unique<LiveSession>(options, files, linesTo ? *linesTo : out, err);
        return live->start();
    }
    // One poll half a second on.
    std::optional<int> poll() {
        // The clock moves before the poll, so that the session sees the new time in this very
        // poll.
        files.clock += 500ms;
        return live->poll();
    }
    // Polls until the clock has gone on by at least the given time: 2s makes four polls, and 700ms
    // makes two, ending at 1s. Every poll must leave the watch running, so a test that expects the
    // watch to end calls poll() itself.
    void pollFor(std::chrono::milliseconds time) {
        for (auto end = files.clock + time; files.clock < end;) {
            EXPECT_EQ(poll(), std::nullopt) << err.str();
        }
    }
    std::vector<std::string> takeLines() {
        // The exchange gives out a fresh buffer but leaves the stream object where it is, so the
        // session goes on writing to the same stream. Lines sent to linesTo instead do not show up
        // here.
        std::vector<std::string> lines;
        std::istringstream in(std::exchange(out, std::ostringstream()).str());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    std::string takeErr() { return std::exchange(err, std::ostringstream()).str(); }

    TempDir season;
    FilesOnTestClock files;
    WatchOptions options;
    std::ostringstream out;
    std::ostringstream err;
    std::ostream* linesTo = nullptr; // when not to out
    // Declared last so that it is destroyed first, while the files and streams handed to the
    // session are still there.
    std::unique_ptr<LiveSession> live;
};

// A whole, well-formed match file that the followed player is not in, for checking that it gives
// no line, and that its names turn up in the hint for an unknown player.
MatchRows withoutNova(std::string time) {
    MatchRows match;
    match.time = std::move(time);
    match.mode = "Duel";
    match.players = {player("Quill", 0), player("Zed", 1)};
    return match;
}

// Nova7's rating cell written as given, as a file from elsewhere may hold it.
std::string withRatingText(const MatchRows& match, const std::string& rating) {
    // The match must have been made with the rating 777, or the placeholder is not found and
    // replace() throws std::out_of_range. The first cell that matches is the one replaced.
    auto bytes = matchFileBytes(match);
    const std::string placeholder = ",777\n";
    return bytes.replace(bytes.find(placeholder), placeholder.size(), "," + rating + "\n");
}

// Online matches carry no rating: the ratings typed in give the session's change, on the
// overlay at once and marked as typed, and a line taken back leaves it.
TEST(LiveSession, TypedRatingsGiveTheSessionsChangeAsTheyAreTypedIn) {
    Live live;
    const auto& folder = live.season.path();
    const auto ratings = folder / "ratings.csv";
    live.options.overlay = folder / "live.html";
    // The NaN stands for a match without a rating, which is why mmrNow is still empty after the
    // start.
    writeMatch(folder, duel("20261215T201500", "Online", true, std::nanf("")));
    ASSERT_EQ(live.start(), std::nullopt) << live.err.str();
    live.takeLines();
    live.takeErr();
    EXPECT_EQ(live.live->summary().modes.at(0).mmrNow, std::nullopt);

    const auto revision = live.live->revision();
    // 19:00 lies before the session's start at 20:00, so this rating is the one the session starts
    // from. The one at 20:30 follows the match of 20:15 and becomes the rating now: 1012.5 - 1000
    // = 12.5.
    ASSERT_TRUE(appendCheckpoint(ratings, {20261215190000, "Online", 1000}, CheckpointMark::typed));
    ASSERT_TRUE(
        appendCheckpoint(ratings, {20261215203000, "Online", 1012.5}, CheckpointMark::typed));
    live.poll();
    auto mode = live.live->summary().modes.at(0);
    EXPECT_EQ(mode.ratingSource, report::RatingSource::checkpoints);
    EXPECT_EQ(mode.mmrStart, 1000.0);
    EXPECT_EQ(mode.mmrNow, 1012.5);
    EXPECT_EQ(mode.mmrChange, 12.5);
    // The revision must rise although no match came: typed ratings alone change what the overlay
    // shows.
    EXPECT_GT(live.live->revision(), revision);
    EXPECT_NE(readFile(*live.options.overlay).find("1012.50 <span class=\"sv-typed\">typed</span>"),
              std::string::npos);
    EXPECT_EQ(live.takeLines(), std::vector<std::string>{}) << "a line is a match's";

    ASSERT_TRUE(
        appendCheckpoint(ratings, {20261215203000, "Online", 1012.5}, CheckpointMark::takenBack));
    // Written past appendCheckpoint to get a rating below 0 into the file. The bad line is named
    // and skipped, and the lines before it still count: mmrStart stays 1000.
    std::ofstream(ratings, std::ios::app) << "20261215T204500,Online,-3,typed\n";
    live.poll();
    mode = live.live->summary().modes.at(0);
    EXPECT_EQ(mode.mmrStart, 1000.0);
    EXPECT_EQ(mode.mmrNow, std::nullopt) << "none typed tonight: no change is made up";
    EXPECT_EQ(live.takeErr(), "scorvane-report: skipped " + (folder / "ratings.csv").string() +
                                  " line 5: MMR is not a rating from 0 to 3000 with at most two "
                                  "decimals\n");
}

TEST(LiveSession, TakesEachSessionMatchOnceWhenItReadsWhole) {
    Live live(novasSession(true));
    const auto& folder = live.season.path();
    // Of these three only the match of 20:15 lies in the session. The loss at 19:00 gives the
    // rating to start from, 700, as the last one of the mode before 20:00; the 690 of the day
    // before is older and must not be taken.
    writeMatch(folder, duel("20261214T210000", "Duel", true, 690.0f), true);
    writeMatch(folder, duel("20261215T190000", "Duel", false, 700.0f), true);
    writeMatch(folder, duel("20261215T201500", "Duel", true, 712.5f), true);
    ASSERT_EQ(live.start(), std::nullopt) << live.err.str();
    auto lines = live.takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0])["file"], "2026-12-15/Duel/20261215T201500_Duel_WIN_0-0.csv");
    EXPECT_EQ(json::parse(lines[0])["session"]["modes"][0]["mmr_start"], 700.0);

    // Written in two parts, the pause cutting a row: nothing until it is whole.
    const auto split = duel("20261215T203000", "Duel", true, 720.25f);
    const auto bytes = matchFileBytes(split);
    const auto splitPath = matchFilePath(folder, split, true);
    // Without its last nine bytes the file ends inside a row. Ten polls over five seconds must
    // neither give a line nor, as the check of err at the end shows, a message.
    writeFile(splitPath, bytes.substr(0, bytes.size() - 9));
    live.pollFor(5s);
    EXPECT_EQ(live.takeLines(), std::vector<std::string>{});
    writeFile(splitPath, bytes);
    writeFile(folder / "2026-12-15/Duel/notes.csv", "Date,Note\n2026-12-15,practice\n");
    // A match file without Nova7 is passed over in silence, unlike notes.csv, which is reported as
    // no match file.
    writeMatch(folder, withoutNova("20261215T204000"), true);
    writeMatch(folder, duel("20261216T001000", "Doubles", false, 1100.0f), true);
    live.pollFor(2s);
    lines = live.takeLines();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines) << live.err.str();
    const auto whole = json::parse(lines[0]);
    EXPECT_EQ(whole["stamp"], "20261215T203000");
    EXPECT_EQ(whole["win"], true);
    EXPECT_EQ(whole["mmr"], 720.25);
    EXPECT_EQ(whole["no_result"], false);
    // The change is counted from the rating before the session, 720.25 - 700 = 20.25, and not from
    // the session's first match at 712.5. The loss at 19:00 is in neither the streak nor last10.
    EXPECT_EQ(whole["session"], json::parse(R"({"matches": 2, "wins": 2, "losses": 0,
                  "no_result": 0, "modes": [
                  {"mode": "Duel", "matches": 2, "wins": 2, "losses": 0, "no_result": 0,
                   "current_streak": 2, "mmr_start": 700.0, "mmr_now": 720.25,
                   "mmr_change": 20.25, "mmr_source": "match files", "last10": "WW"}]})"));
    const auto nextDay = json::parse(lines[1]);
    EXPECT_EQ(nextDay["file"], "2026-12-16/Doubles/20261216T001000_Doubles_LOSS_0-0.csv");
    // No Doubles match came before the session, so the mode starts from the rating of its own
    // first match and the change is 0. Midnight does not end the session: the total goes on to 3.
    EXPECT_EQ(nextDay["session"]["modes"][0],
              json::parse(R"({"mode": "Doubles", "matches": 1, "wins": 0, "losses": 1,
                  "no_result": 0, "current_streak": -1, "mmr_start": 1100.0, "mmr_now": 1100.0,
                  "mmr_change": 0.0, "mmr_source": "match files", "last10": "L"})"));
    EXPECT_EQ(nextDay["session"]["matches"], 3);

    // Long after, nothing more and no file said twice.
    live.pollFor(report::FolderWatch::kGiveUpAfter + 1s);
    EXPECT_EQ(live.takeLines(), std::vector<std::string>{});
    EXPECT_EQ(live.takeErr(),
              "scorvane-report: watching " + folder.string() +
                  " for Nova7\n"
                  "scorvane-report: skipped " +
                  (folder / fs::path("2026-12-15/Duel/notes.csv").make_preferred()).string() +
                  ": not a match file: the first line is not the match file "
                  "header\n");
}

// A match without a winner (every row Win 0) is a match of the session, neither won nor lost,
// and the streak stays as it was, on the line and in the JSON line alike.
TEST(LiveSession, AMatchWithoutAWinnerIsNeitherWonNorLost) {
    for (const bool asJson : {false, true}) {
        SCOPED_TRACE(asJson);
        Live live(novasSession(asJson));
        const auto& folder = live.season.path();
        writeMatch(folder, duel("20261215T201500", "Duel", true, 700.0f), true);
        ASSERT_EQ(live.start(), std::nullopt) << live.err.str();
        EXPECT_EQ(live.takeLines().size(), 1u);
        auto level = duel("20261215T203000", "Duel", false, 700.0f);
        // Set after duel(), which has already picked a winner; no player's team is -1, so no row
        // counts as won.
        level.winningTeam = -1;
        writeMatch(folder, level, true);
        live.pollFor(2s);
        const auto lines = live.takeLines();
        ASSERT_EQ(lines.size(), 1u) << live.err.str();
        if (!asJson) {
            EXPECT_NE(lines[0].find("Duel  NO RESULT  session 1-0 (1 no result)  streak W1"),
                      std::string::npos)
                << lines[0];
            continue;
        }
        const auto line = json::parse(lines[0]);
        // A match without a winner has win false just as a lost one does, so a reader of the JSON
        // needs no_result to tell them apart.
        EXPECT_EQ(line["win"], false);
        EXPECT_EQ(line["no_result"], true);
        EXPECT_EQ(line["session"]["matches"], 2);
        EXPECT_EQ(line["session"]["wins"], 1);
        EXPECT_EQ(line["session"]["losses"], 0);
        EXPECT_EQ(line["session"]["no_result"], 1);
        EXPECT_EQ(line["session"]["modes"][0]["current_streak"], 1);
        // Oldest match first, with a dash for the match nobody won.
        EXPECT_EQ(line["session"]["modes"][0]["last10"], "W-");
    }
}

TEST(LiveSession, RatingsThatAreNoNumbersShowAsNone) {
    const struct {
        const char* text;
        const char* shown; // nothing when the report takes it for no rating
    } kRatings[] = {
        {"1e300", nullptr},
        {"-1e300", nullptr},
        {"3.5e38", nullptr}, // beyond any float
        {"nan", nullptr},
        {"inf", nullptr},
        {"-inf", nullptr},
        {"340282346638528859811704183484516925440", "340282346638528859811704183484516925440.00"},
        {"-340282346638528859811704183484516925440", "-340282346638528859811704183484516925440.00"},
        {"1e-300", "0.00"},
        {"1164.32", "1164.32"},
    };
    for (const auto& rating : kRatings) {
        SCOPED_TRACE(rating.text);
        const auto match = duel("20261215T203000", "Duel", true, 777.0f);
        Live inJson(novasSession(true));
        writeFile(matchFilePath(inJson.season.path(), match, false),
                  withRatingText(match, rating.text));
        ASSERT_EQ(inJson.start(), std::nullopt) << inJson.err.str();
        const auto jsonLines = inJson.takeLines();
        ASSERT_EQ(jsonLines.size(), 1u);
        const auto line = json::parse(jsonLines[0]);
        // A rating that is not taken must come out as null, since JSON has no way to write NaN or
        // infinity. The match itself still counts and still gets its line.
        EXPECT_EQ(line["mmr"].is_null(), rating.shown == nullptr) << line;
        EXPECT_EQ(line["session"]["modes"][0]["mmr_now"].is_null(), rating.shown == nullptr);

        Live plain;
        plain.options.overlay = plain.season.path() / "live.html";
        writeFile(matchFilePath(plain.season.path(), match, false),
                  withRatingText(match, rating.text));
        ASSERT_EQ(plain.start(), std::nullopt) << plain.err.str();
        // The mode's only match gives both the start and the rating now, so a rating that is taken
        // shows a change of +0.00. One that is not shows a dash and no change.
        const std::string shown = rating.shown ? std::string(rating.shown) + " (+0.00)" : "-";
        EXPECT_EQ(
            plain.takeLines(),
            std::vector<std::string>{"20:30  Duel  WIN   session 1-0  streak W1  MMR " + shown});
        const auto page = readFile(*plain.options.overlay);
        EXPECT_EQ(page.find('\0'), std::string::npos);
        EXPECT_NE(page.find("<td class=\"sv-mmr\">" +
                            std::string(rating.shown ? rating.shown : "-") + "</td>"),
                  std::string::npos)
            << page;
    }
}

// A line on the screen promises a page that already shows its match.
TEST(LiveSession, PageIsWrittenBeforeTheLineOfItsMatch) {
    Live live;
    live.options.overlay = live.season.path() / "live.html";
    // Takes its own copy of the overlay path, so the path has to be set in the options first.
    PageAtEachLine lines(*live.options.overlay);
    std::ostream out(&lines);
    live.linesTo = &out;
    writeMatch(live.season.path(), duel("20261215T201500", "Duel", true, 700.0f));
    ASSERT_EQ(live.start(), std::nullopt);
    writeMatch(live.season.path(), duel("20261215T203000", "Duel", true, 710.0f));
    live.pollFor(1s);
    ASSERT_EQ(lines.pages.size(), 2u);
    for (std::size_t wins = 1; wins <= 2; ++wins) {
        // The page kept at the first line must already say one win and the one at the second line
        // two. A page written after its line would be one win behind, or missing at the first.
        EXPECT_NE(lines.pages[wins - 1].find("<span class=\"sv-wins sv-win\">" +
                                             std::to_string(wins) + "</span>"),
                  std::string::npos)
            << lines.pages[wins - 1];
    }
}

TEST(LiveSession, OverlayThatFailsLaterIsSaidOnceAndTheWatchGoesOn) {
    Live live;
    const auto obs = live.season.path() / "obs";
    fs::create_directory(obs);
    live.options.overlay = obs / "live.html";
    ASSERT_EQ(live.start(), std::nullopt);
    // The page is there from the start, before there is a match to show.
    EXPECT_TRUE(fs::exists(*live.options.overlay));
    live.takeErr();

    // With its folder gone the page cannot be written for either of the two matches below. Both
    // lines must still come, but the message only once.
    fs::remove_all(obs);
    for (const auto* time : {"20261215T203000", "20261215T204500"}) {
        writeMatch(live.season.path(), duel(time, "Duel", true, 700.0f));
        live.pollFor(1s);
    }
    EXPECT_EQ(live.takeLines().size(), 2u);
    EXPECT_EQ(live.takeErr(), "scorvane-report: cannot write " + live.options.overlay->string() +
                                  ": No such file or directory\n");

    fs::create_directory(obs);
    writeMatch(live.season.path(), duel("20261215T210000", "Duel", false, 700.0f));
    live.pollFor(1s);
    EXPECT_EQ(live.takeLines().size(), 1u);
    EXPECT_EQ(live.takeErr(), "");
    // Once the folder is back, the next write succeeds without a word and shows the whole session:
    // the two wins whose pages failed and the loss just added.
    EXPECT_NE(
        readFile(*live.options.overlay)
            .find("<span class=\"sv-wins sv-win\">2</span> - <span class=\"sv-losses sv-loss\">1"),
        std::string::npos);
}

TEST(LiveSession, OutputThatCannotBeWrittenEndsTheWatch) {
    BrokenOutput broken;
    std::ostream brokenLines(&broken);
    for (const bool matchAtStart : {true, false}) {
        SCOPED_TRACE(matchAtStart);
        Live live;
        live.linesTo = &brokenLines;
        // Both rounds share this stream. Without clearing it, the error left by the first round
        // would make the second fail before its own write was tried.
        brokenLines.clear();
        if (matchAtStart) {
            writeMatch(live.season.path(), duel("20261215T203000", "Duel", true, 700.0f));
            EXPECT_EQ(live.start(), 1);
        } else {
            // A match before the session gives no line, so start() writes nothing to the broken
            // stream and the watch gets going. The failure then has to come from a poll.
            writeMatch(live.season.path(), duel("20261215T190000", "Duel", true, 700.0f));
            ASSERT_EQ(live.start(), std::nullopt);
            writeMatch(live.season.path(), duel("20261215T203000", "Duel", true, 700.0f));
            std::optional<int> status;
            // Up to two seconds of clock time for the match to be taken, stopping at the first
            // status. pollFor() will not do here, as it expects the watch to go on.
            for (int i = 0; i < 4 && !status; ++i) {
                status = live.poll();
            }
            EXPECT_EQ(status, 1);
        }
        EXPECT_NE(live.takeErr().find(
                      "scorvane-report: cannot write the session's lines to standard output\n"),
                  std::string::npos);
    }
}

TEST(LiveSession, PlayerFoundInNoFileGetsTheReportsHint) {
    const struct {
        const char* name;
        std::vector<MatchRows> files;
        std::optional<int> status;
        std::string err;
    } kCases[] = {
        {"other names",
         {withoutNova("20261215T190000"), withoutNova("20261215T191000")},
         2,
         "scorvane-report: no matches of nova7; the names in the most match files: Quill (2), "
         "Zed (2)\n"},
        {"only in another case", {duel("20261215T190000", "Duel", true, 700.0f)}, 2, ""},
        {"no match file yet", {}, std::nullopt, ""},
    };
    for (const auto& each : kCases) {
        SCOPED_TRACE(each.name);
        auto options = novasSession();
        // Names are compared with their case, so a file that has only Nova7 counts as one without
        // this player.
        options.player = "nova7";
        Live live(options);
        for (const auto& match : each.files) {
            writeMatch(live.season.path(), match);
        }
        // Match files without the player end the start with status 2, as the name is probably
        // mistyped. An empty folder says nothing about the name, so the watch goes on and waits.
        EXPECT_EQ(live.start(), each.status);
        const auto err = live.takeErr();
        if (each.status) {
            EXPECT_TRUE(err.starts_with("scorvane-report: no matches of nova7; the names in the "
                                        "most match files: "))
                << err;
        } else {
            EXPECT_EQ(err,
                      "scorvane-report: watching " + live.season.path().string() + " for nova7\n");
        }
        // An empty err in a case means that its full text is not pinned down; the checks above
        // still hold for it.
        if (!each.err.empty()) {
            EXPECT_EQ(err, each.err);
        }
    }
}

TEST(LiveSession, UnreadableFileIsNamedAtOnceWithTheSystemsReason) {
    Live live;
    ASSERT_EQ(live.start(), std::nullopt);
    live.takeErr();
    const auto locked =
        matchFilePath(live.season.path(), duel("20261215T203000", "Duel", true, 700.0f), false);
    // Marked before the file is written, so that no poll can read it first. The path must be the
    // one writeMatch() picks for the same match.
    live.files.unreadable.insert(locked);
    writeMatch(live.season.path(), duel("20261215T203000", "Duel", true, 700.0f));
    // A single poll has to be enough: a refused read is told straight away, while a file that ends
    // inside a row is waited for in silence.
    live.poll();
    EXPECT_EQ(live.takeErr(),
              "scorvane-report: skipped " + locked.string() + ": cannot read: Permission denied\n");
}

// Sets the time zone while it lives.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // Copied into a string, because the text getenv() points to may change or go away once the
        // variable is set.
        if (const char* before = std::getenv("TZ")) {
            before_ = before;
        }
        set(zone);
    }
    // Puts the old zone back, or removes the variable if there was none, so that later tests in
    // the same process keep their local time.
    ~TimeZone() { set(before_ ? before_->c_str() : nullptr); }

private:
    static void set(const char* zone) {
#if defined(_WIN32)
        // On Windows an empty value removes the variable, which matches unsetenv() in the other
        // branch.
        _putenv_s("TZ", zone ? zone : "");
        _tzset();
#else
        zone ? setenv("TZ", zone, 1) : unsetenv("TZ");
        // The C library's local time functions keep the zone they have read, so they are told to
        // read TZ again.
        tzset();
#endif
    }
    std::optional<std::string> before_;
};

// By default the session starts when the watch does, on the local clock of the match stamps:
// in a zone hours from UTC, a match ten minutes before is out and one ten minutes on is in.
TEST(LiveSession, SessionStartsNowOnTheLocalClock) {
    // In a TZ value the sign is what must be added to local time to reach UTC, so this zone is
    // five and a half hours ahead of it. It has to be set before the stamps are made and the
    // session starts.
    const TimeZone india("IST-05:30");
    auto options = novasSession(true);
    options.sessionStart.reset();
    Live live(options);
    // The wall clock and not files.clock, as the session's default start is the real time of day.
    // Were that start taken in UTC, it would lie five and a half hours before these local stamps,
    // and both matches would be in the session.
    const auto now = std::time(nullptr);
    const auto before = localStamp(now - 600);
    const auto after = localStamp(now + 600);
    writeMatch(live.season.path(), duel(before, "Duel", true, 700.0f));
    writeMatch(live.season.path(), duel(after, "Duel", true, 710.0f));
    ASSERT_EQ(live.start(), std::nullopt) << live.err.str();
    const auto lines = live.takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0])["stamp"], after);
    // The match ten minutes before is out of the session but still gives the rating it starts
    // from.
    EXPECT_EQ(json::parse(lines[0])["session"]["modes"][0]["mmr_start"], 700.0);
}

} // namespace
} // namespace scorvane::test
