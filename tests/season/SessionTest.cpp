/*
 * Feeds small made-up matches to a Session and compares what it reports with figures written out
 * beside them: counts, streak, result marks and rating change per mode. Matches go in through add,
 * or through take and forget where the file and key they are held under matter, and come out
 * through summary or matches. A session keeps what it was given, so each case builds a new one
 * from the same start stamp. Matches from before that stamp are not counted but can still supply
 * the opening rating, which is why many cases have matches on both sides of it.
 */
#include "season/Session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using report::ModeSession;
using report::Session;
using report::SessionMatch;

// Offsets from this are plain integer arithmetic on the stamp. The cases need them for order and
// for the side of the start they fall on, so kStart - 100 need not be a real clock time.
constexpr MatchTime kStart = 20261215200000;
// Goes in as a match's rating when it has none. It never comes out as an expected value: NaN is
// unequal even to itself, so an absent rating is expected as std::nullopt.
constexpr double kNoRating = std::numeric_limits<double>::quiet_NaN();

// The file name is made from the stamp, so two matches of the same second get the same name unless
// the test changes one. The decided flag keeps its default here.
SessionMatch played(MatchTime time, std::string mode, bool win, double mmr) {
    SessionMatch match;
    match.time = time;
    match.file = std::to_string(time) + ".csv";
    match.mode = std::move(mode);
    match.stats.win = win;
    match.stats.mmr = mmr;
    return match;
}

// A match without a winner: every row of its file says Win 0.
SessionMatch withoutResult(MatchTime time, std::string mode, double mmr) {
    // With win false alone this would count as a loss. Clearing decided is what moves the match to
    // noResult and gives it the mark "-".
    auto match = played(time, std::move(mode), false, mmr);
    match.decided = false;
    return match;
}

// The expected rows are filled by position and end at latestChange, so noResult is set here on a
// copy.
ModeSession withNoResult(ModeSession mode, int noResult) {
    mode.noResult = noResult;
    return mode;
}

// One row of the table: matches as they arrive and the per-mode summary they must give.
struct Case {
    const char* name;
    std::vector<SessionMatch> arrivals; // in the order their files arrive
    // Listed by mode name, not by arrival, because the test compares them by index.
    std::vector<ModeSession> modes;     // matches, wins and losses summed up per mode
};

// Each expected mode reads: name, matches, wins, losses, streak (negative for losses), rating at
// start, rating now, change, marks from oldest to newest, change of the newest match. For the
// files out of stamp order, sorting gives W L W W from the start on, so the streak is 2. The
// rating goes from 1090, held by the match before the start, to 1130, a change of 40, and the
// newest match adds 1130 - 1115 = 15.
const Case kCases[] = {
    {"no match yet", {}, {}},
    {"rating from the first session match when none is older",
     {played(kStart, "Duel", true, 700), played(kStart + 100, "Duel", true, 710.5),
      played(kStart + 200, "Duel", false, 702.25)},
     {{"Duel", 3, 2, 1, -1, 700, 702.25, 2.25, "WWL", -8.25}}},
    {"rating from the latest earlier match; earlier matches count nothing else",
     {played(kStart - 10000, "Duel", false, 650), played(kStart - 100, "Duel", false, 690),
      played(kStart - 200, "Duel", true, 680), played(kStart + 500, "Duel", true, 705)},
     {{"Duel", 1, 1, 0, 1, 690, 705, 15, "W", 15}}},
    {"the session starts at its first second, not after it",
     {played(kStart - 1, "Duel", true, 600), played(kStart, "Duel", true, 610)},
     {{"Duel", 1, 1, 0, 1, 600, 610, 10, "W", 10}}},
    {"files out of stamp order: streak, rating now and marks go by stamp",
     {played(kStart + 300, "Doubles", true, 1130), played(kStart + 100, "Doubles", false, 1100),
      played(kStart + 200, "Doubles", true, 1115), played(kStart + 50, "Doubles", true, 1110),
      played(kStart - 50, "Doubles", true, 1090)},
     {{"Doubles", 4, 3, 1, 2, 1090, 1130, 40, "WLWW", 15}}},
    {"modes apart, by name, each with its own streak and rating",
     {played(kStart + 100, "Standard", false, 1000), played(kStart + 200, "Doubles", true, 1200),
      played(kStart + 300, "Standard", false, 990.5), played(kStart - 100, "Doubles", true, 1190),
      played(kStart + 400, "Doubles", true, 1209.75)},
     {{"Doubles", 2, 2, 0, 2, 1190, 1209.75, 19.75, "WW", 9.75},
      {"Standard", 2, 0, 2, -2, 1000, 990.5, -9.5, "LL", -9.5}}},
    {"only the last ten results are marked; the streak runs past them",
     {played(kStart + 1, "Duel", false, 500), played(kStart + 2, "Duel", true, 501),
      played(kStart + 3, "Duel", false, 502), played(kStart + 4, "Duel", true, 503),
      played(kStart + 5, "Duel", true, 504), played(kStart + 6, "Duel", true, 505),
      played(kStart + 7, "Duel", true, 506), played(kStart + 8, "Duel", true, 507),
      played(kStart + 9, "Duel", true, 508), played(kStart + 10, "Duel", true, 509),
      played(kStart + 11, "Duel", true, 510), played(kStart + 12, "Duel", true, 511)},
     {{"Duel", 12, 10, 2, 9, 500, 511, 11, "LWWWWWWWWW", 1}}},
    {"ratings that are not numbers are passed over, results still count; the newest match has "
     "no change of its own",
     {played(kStart - 100, "Duel", true, kNoRating), played(kStart + 100, "Duel", true, 800),
      played(kStart + 200, "Duel", false, kNoRating)},
     {{"Duel", 2, 1, 1, -1, 800, 800, 0, "WL", std::nullopt}}},
    {"no rating at all",
     {played(kStart + 100, "Casual", true, kNoRating)},
     {{"Casual", 1, 1, 0, 1, std::nullopt, std::nullopt, std::nullopt, "W", std::nullopt}}},
    {"a match without a winner is neither won nor lost and leaves the streak as it was",
     {played(kStart + 100, "Duel", true, 700), played(kStart + 200, "Duel", true, 710),
      withoutResult(kStart + 300, "Duel", 710)},
     {withNoResult({"Duel", 3, 2, 0, 2, 700, 710, 10, "WW-", 0}, 1)}},
    {"a loss after a match without a winner ends the streak of wins before it",
     {played(kStart + 100, "Duel", true, 700), withoutResult(kStart + 200, "Duel", 700),
      withoutResult(kStart + 300, "Duel", 700), played(kStart + 400, "Duel", false, 690)},
     {withNoResult({"Duel", 4, 1, 1, -1, 700, 690, -10, "W--L", -10}, 2)}},
    {"a mode with only earlier matches is not shown",
     {played(kStart - 100, "Rumble", true, 300), played(kStart + 100, "Duel", false, 640)},
     {{"Duel", 1, 0, 1, -1, 640, 640, 0, "L", std::nullopt}}},
};

TEST(Session, Table) {
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        Session session(kStart);
        for (const auto& match : test.arrivals) {
            // The return value tells whether the match falls in the session. An earlier match
            // gives false yet is still kept for the opening rating, and a match on the start
            // second itself gives true.
            EXPECT_EQ(session.add(match), match.time >= kStart);
        }
        const auto summary = session.summary();
        // Summed from the expected modes rather than the reported ones, so a wrong count in a mode
        // cannot also carry into the totals checked below.
        int matches = 0, wins = 0, losses = 0, noResult = 0;
        // Has to stop the test on a mismatch, since the loop indexes summary.modes by the expected
        // size.
        ASSERT_EQ(summary.modes.size(), test.modes.size());
        for (std::size_t i = 0; i < test.modes.size(); ++i) {
            const auto& got = summary.modes[i];
            const auto& want = test.modes[i];
            SCOPED_TRACE(want.mode);
            EXPECT_EQ(got.mode, want.mode);
            EXPECT_EQ(got.matches, want.matches);
            EXPECT_EQ(got.wins, want.wins);
            EXPECT_EQ(got.losses, want.losses);
            EXPECT_EQ(got.noResult, want.noResult);
            EXPECT_EQ(got.currentStreak, want.currentStreak);
            // Ratings are compared exactly. The table uses halves and quarters, which doubles hold
            // without rounding, so the differences are exact too.
            EXPECT_EQ(got.mmrStart, want.mmrStart);
            EXPECT_EQ(got.mmrNow, want.mmrNow);
            EXPECT_EQ(got.mmrChange, want.mmrChange);
            EXPECT_EQ(got.last10, want.last10);
            EXPECT_EQ(got.latestChange, want.latestChange);
            matches += want.matches;
            wins += want.wins;
            losses += want.losses;
            noResult += want.noResult;
        }
        EXPECT_EQ(summary.matches, matches);
        EXPECT_EQ(summary.wins, wins);
        EXPECT_EQ(summary.losses, losses);
        EXPECT_EQ(summary.noResult, noResult);
    }
}

// Where no match of a mode carries a rating, the typed checkpoints give the session's change.
TEST(Session, CheckpointsStandInWhereNoMatchCarriesARating) {
    using report::RatingSource;
    // In the first case the checkpoint of 680 is passed over for the later 690, and the latest one
    // gives 712.5 - 690 = 22.5. With a single checkpoint before the start, the start is known but
    // now and change stay empty. The source stays matchFiles when neither matches nor checkpoints
    // of that mode give a rating.
    const struct {
        const char* name;
        std::vector<SessionMatch> matches;
        std::vector<Checkpoint> checkpoints;
        std::optional<double> start, now, change;
        RatingSource source;
    } cases[] = {
        {"from the last checkpoint before the session to the latest in it",
         {played(kStart + 100, "Duel", true, kNoRating),
          played(kStart + 900, "Duel", true, kNoRating)},
         {{kStart - 500, "Duel", 680},
          {kStart - 100, "Duel", 690},
          {kStart + 200, "Duel", 700},
          {kStart + 700, "Duel", 712.5}},
         690,
         712.5,
         22.5,
         RatingSource::checkpoints},
        {"two in one session, none before",
         {played(kStart + 100, "Duel", true, kNoRating)},
         {{kStart + 200, "Duel", 700}, {kStart + 700, "Duel", 695.25}},
         700,
         695.25,
         -4.75,
         RatingSource::checkpoints},
        {"one before and none tonight: no change is made up",
         {played(kStart + 100, "Duel", true, kNoRating)},
         {{kStart - 100, "Duel", 690}},
         690,
         std::nullopt,
         std::nullopt,
         RatingSource::checkpoints},
        {"matches with ratings keep theirs",
         {played(kStart + 100, "Duel", true, 800), played(kStart + 200, "Duel", true, 810)},
         {{kStart - 100, "Duel", 690}, {kStart + 150, "Duel", 1000}},
         800,
         810,
         10,
         RatingSource::matchFiles},
        {"another mode's checkpoints count nothing",
         {played(kStart + 100, "Duel", true, kNoRating)},
         {{kStart + 150, "Doubles", 1000}},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         RatingSource::matchFiles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(kStart);
        for (const auto& match : c.matches) {
            session.add(match);
        }
        // The result says whether the checkpoints changed. Every case has at least one, so the
        // first call on a new session must report a change.
        EXPECT_TRUE(session.setCheckpoints(c.checkpoints));
        EXPECT_FALSE(session.setCheckpoints(c.checkpoints))
            << "the same checkpoints change nothing";
        const auto summary = session.summary();
        // Also shows that checkpoints of a mode without matches add no mode: the Doubles
        // checkpoint leaves Duel alone in the summary.
        ASSERT_EQ(summary.modes.size(), 1u);
        EXPECT_EQ(summary.modes[0].mmrStart, c.start);
        EXPECT_EQ(summary.modes[0].mmrNow, c.now);
        EXPECT_EQ(summary.modes[0].mmrChange, c.change);
        EXPECT_EQ(summary.modes[0].ratingSource, c.source);
        // Checkpoints lie between matches and cannot tell what a single match was worth. The other
        // cases are left out because rated matches do have a latest change, such as 810 - 800.
        if (c.source == RatingSource::checkpoints) {
            EXPECT_EQ(summary.modes[0].latestChange, std::nullopt) << "a match has no change";
        }
    }
}

// 912.457 has no exact binary form, so a bare subtraction from 987.25 can leave stray digits far
// behind the point. EXPECT_EQ allows no tolerance, so the reported change must be the very double
// written as 74.793.
TEST(Session, RatingChangeCarriesNoFloatNoise) {
    Session session(kStart);
    session.add(played(kStart - 1, "Duel", true, 912.457));
    session.add(played(kStart + 1, "Duel", true, 987.25));
    EXPECT_EQ(session.summary().modes.at(0).mmrChange, 74.793);
}

// What a page lists as tonight: each match once whichever files hold it, newest first (a
// later file of the same second after), none from before the start and none whose file went.
TEST(Session, ListsItsMatchesOnceNewestFirst) {
    Session session(kStart);
    auto early = played(kStart + 5, "Duel", true, 900);
    auto sameSecond = played(kStart + 5, "Duel", false, 890);
    // Without the prefix both matches of this second would carry the same file name, and the final
    // list could not tell them apart.
    sameSecond.file = "z-" + sameSecond.file;
    const auto latest = played(kStart + 9, "Doubles", true, kNoRating);
    const auto before = played(kStart - 1, "Duel", true, 880);
    session.take(early.file, "early", early);
    // Same key as the line above under another file name, so the two files count as one match and
    // early.file is expected once.
    session.take("copy of early.csv", "early", early);
    session.take(sameSecond.file, "same second", sameSecond);
    session.take(latest.file, "latest", latest);
    session.take(before.file, "before", before);
    // Its stamp is the newest of all, so it would head the list if forget left it behind. The
    // match's own file name differs from "gone.csv", so forget has to go by the name given to
    // take.
    session.take("gone.csv", "gone", played(kStart + 20, "Duel", true, 905));
    session.forget("gone.csv");
    std::vector<std::string> files;
    for (const auto& match : session.matches()) {
        files.push_back(match.file);
    }
    // Comparing whole vectors checks order, duplicates and leftovers at once. Of the two matches
    // in the same second, the "z-" file is expected ahead of the other.
    EXPECT_EQ(files, (std::vector<std::string>{latest.file, sameSecond.file, early.file}));
}

} // namespace
} // namespace scorvane::test
