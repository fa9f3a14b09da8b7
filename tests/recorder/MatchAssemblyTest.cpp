#include "MatchAssembly.h"
#include "FakeGame.h"
#include "Recorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace scorvane::recorder {
namespace {

using namespace std::chrono_literals;
using test::GameEvent;
using test::guidEvent;
using test::matchEnded;
using test::StreamPlayer;
using test::updateState;

const StreamPlayer nova{"Nova7", "Steam|76561198000000001|0", 0, 452, 2, 1, 3, 5, 1};
const StreamPlayer quill{"Quill", "Epic|9dfa38bf97f9442997b464ea869eb96a|0", 1, 210, 1, 0, 2, 4, 2};
const StreamPlayer zed{"Zed", "Steam|76561198000000003|0", 1, 300, 0, 0, 0, 1, 3};

// The assembly fed events at chosen times, one second apart unless told.
class Assembly {
public:
    explicit Assembly(std::string player = {}) : assembly_(std::move(player)) {}

    void take(const GameEvent& event) { take(event, clock_ + 1s); }
    void take(const GameEvent& event, std::chrono::milliseconds at) {
        clock_ = at;
        std::string error;
        const auto decoded = decodeMessage(test::streamBytes({event}), error);
        ASSERT_TRUE(decoded) << error;
        keep(assembly_.take(*decoded, moment()));
    }
    void advance(std::chrono::milliseconds at) {
        clock_ = at;
        keep(assembly_.advance(moment().steady));
    }
    void finish() { keep(assembly_.finish()); }

    std::vector<EndedMatch> settled;
    std::vector<std::string> notes;

private:
    Moment moment() const {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock_).count();
        return {SteadyTime(clock_), static_cast<std::time_t>(1'800'000'000 + seconds)};
    }
    void keep(const Assembled& assembled) {
        settled.insert(settled.end(), assembled.settled.begin(), assembled.settled.end());
        notes.insert(notes.end(), assembled.notes.begin(), assembled.notes.end());
    }

    MatchAssembly assembly_;
    std::chrono::milliseconds clock_{0};
};

// name:team:score:mvp:teamScore:win for each row, the way the file orders them.
std::string rows(const EndedMatch& match) {
    std::ostringstream text;
    for (const MatchRow& row : match.rows) {
        const PlayerRecord& r = row.record;
        text << r.name << ':' << r.team << ':' << r.score << ':' << r.mvp << ':' << r.teamScore
             << ':' << row.win << ' ';
    }
    return text.str();
}

TEST(MatchAssembly, SettlesThreeSecondsAfterTheEndWithTheNewestState) {
    Assembly game;
    game.take(guidEvent("MatchCreated", "G1"));
    game.take(updateState("G1", {nova, quill}, 1, 1));
    game.take(matchEnded("G1", 0), 10s);
    // Overtime: the final goal shows only in a state after the end.
    game.take(updateState("G1", {{"Nova7", nova.primaryId, 0, 552, 3}, quill}, 2, 1), 11s);
    game.advance(12999ms);
    EXPECT_TRUE(game.settled.empty());
    game.advance(13s);
    ASSERT_EQ(game.settled.size(), 1u);
    const EndedMatch& match = game.settled[0];
    EXPECT_EQ(match.endedAt, 1'800'000'010);
    EXPECT_EQ(rows(match), "Quill:1:210:0:1:0 Nova7:0:552:1:2:1 ");
    EXPECT_EQ(match.gameMode, "1v1");
    EXPECT_EQ(match.ownScore, 2);
    EXPECT_EQ(match.otherScore, 1);
    // Whatever comes after has no effect, the second end included.
    game.take(updateState("G1", {nova, quill}, 5, 1));
    game.take(matchEnded("G1", 1));
    game.take(guidEvent("PodiumStart", "G1"));
    game.take(guidEvent("MatchDestroyed", "G1"));
    game.finish();
    EXPECT_EQ(game.settled.size(), 1u);
    EXPECT_TRUE(game.notes.empty());
}

TEST(MatchAssembly, StopWritesAnEndedMatchAndNamesAnUnfinishedOne) {
    Assembly ended;
    ended.take(updateState("G1", {nova, quill}, 1, 0));
    ended.take(matchEnded("G1", 0));
    ended.finish();
    EXPECT_EQ(ended.settled.size(), 1u);

    Assembly unfinished;
    unfinished.take(updateState("G1", {nova, quill}, 1, 0));
    unfinished.finish();
    EXPECT_TRUE(unfinished.settled.empty());
    EXPECT_EQ(unfinished.notes,
              std::vector<std::string>{"match in progress when stopped: not recorded"});
}

TEST(MatchAssembly, PicksTheMvpAndTheOwnTeam) {
    const StreamPlayer blueBot{"Armstrong", "Unknown|0|0", 0, 500, 0, 0, 0, 0, 7};
    const struct {
        const char* name;
        std::string player;
        std::vector<GameEvent> extra; // before the end
        int winner;
        std::string rows;
        int ownScore, otherScore;
    } cases[] = {
        {"the best score of the winners",
         "",
         {},
         1,
         "Armstrong:0:500:0:3:0 Quill:1:210:0:1:1 Nova7:0:452:0:3:0 Zed:1:300:1:1:1 ",
         3,
         1},
        {"a tie goes to the earlier row",
         "",
         {updateState("G", {blueBot, nova, quill, {"Zed", zed.primaryId, 1, 210}}, 3, 1)},
         1,
         "Armstrong:0:500:0:3:0 Quill:1:210:1:1:1 Nova7:0:452:0:3:0 Zed:1:210:0:1:1 ",
         3,
         1},
        {"the game's MVP",
         "",
         {{"StatfeedEvent",
           {{"EventName", "MVP"}, {"MainTarget", {{"Name", "Nova7"}, {"Shortcut", 1}}}}}},
         1,
         "Armstrong:0:500:0:3:0 Quill:1:210:0:1:1 Nova7:0:452:1:3:0 Zed:1:300:0:1:1 ",
         3,
         1},
        {"no contest",
         "",
         {},
         -1,
         "Armstrong:0:500:0:3:0 Quill:1:210:0:1:0 Nova7:0:452:0:3:0 Zed:1:300:0:1:0 ",
         3,
         1},
        {"the camera's target",
         "",
         {updateState("G", {blueBot, nova, quill, zed}, 3, 1,
                      {{"bHasTarget", true}, {"Target", {{"Name", "Zed"}, {"TeamNum", 1}}}}),
          updateState("G", {blueBot, nova, quill, zed}, 3, 1)},
         0,
         "Armstrong:0:500:1:3:1 Quill:1:210:0:1:0 Nova7:0:452:0:3:1 Zed:1:300:0:1:0 ",
         1,
         3},
        {"--player by its id, over the target",
         "9dfa38bf97f9442997b464ea869eb96a",
         {updateState("G", {blueBot, nova, quill, zed}, 3, 1,
                      {{"bHasTarget", true}, {"Target", {{"Name", "Nova7"}}}})},
         0,
         "Armstrong:0:500:1:3:1 Quill:1:210:0:1:0 Nova7:0:452:0:3:1 Zed:1:300:0:1:0 ",
         1,
         3},
        {"--player as a whole PrimaryId",
         "Steam|76561198000000003|0",
         {},
         0,
         "Armstrong:0:500:1:3:1 Quill:1:210:0:1:0 Nova7:0:452:0:3:1 Zed:1:300:0:1:0 ",
         1,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Assembly game(c.player);
        game.take(updateState("G", {blueBot, nova, quill, zed}, 3, 1));
        for (const GameEvent& event : c.extra) {
            game.take(event);
        }
        game.take(matchEnded("G", c.winner));
        game.take(guidEvent("PodiumStart", "G"));
        ASSERT_EQ(game.settled.size(), 1u);
        EXPECT_EQ(rows(game.settled[0]), c.rows);
        EXPECT_EQ(game.settled[0].ownScore, c.ownScore);
        EXPECT_EQ(game.settled[0].otherScore, c.otherScore);
        EXPECT_EQ(game.settled[0].gameMode, "2v2");
    }
}

TEST(MatchAssembly, NamesGameModesByPlaylist) {
    EXPECT_EQ(playlistName(1), "Duel");
    EXPECT_EQ(playlistName(6), "Private Match");
    EXPECT_EQ(playlistName(12), "Solo Standard_Ranked");
    EXPECT_EQ(playlistName(30), "Snow Day_Ranked");
    for (const int unknown : {0, 5, 8, 31, -1}) {
        EXPECT_FALSE(playlistName(unknown)) << unknown;
    }
    Assembly game;
    game.take(updateState("G", {nova, quill}, 1, 0, {{"PlaylistId", 8}}));
    game.take(matchEnded("G", 0));
    game.take(guidEvent("MatchDestroyed", "G"));
    ASSERT_EQ(game.settled.size(), 1u);
    EXPECT_EQ(game.settled[0].gameMode, "Playlist 8");
}

// A file that cannot be written is kept and tried again at the next match end and every 10 s.
TEST(Recorder, KeepsAFileItCannotWriteAndTriesAgain) {
    int refusals = 2;
    std::vector<std::string> written;
    const MatchWriter writer = [&](const EndedMatch& match) -> std::optional<std::string> {
        if (refusals > 0) {
            --refusals;
            return "stats/x.csv: no room";
        }
        written.push_back(match.gameMode);
        return std::nullopt;
    };
    std::ostringstream err;
    Recorder recorder("game", "", writer, err);
    const auto at = [](std::chrono::milliseconds time) { return Moment{SteadyTime(time), 0}; };
    const auto play = [&](std::chrono::milliseconds time, int playlist) {
        recorder.receive(
            test::streamBytes({updateState("", {nova, quill}, 1, 0, {{"PlaylistId", playlist}}),
                               matchEnded("", 0), guidEvent("MatchDestroyed", "")}),
            at(time));
    };
    play(1s, 1);
    EXPECT_EQ(recorder.unwritten(), 1u);
    EXPECT_EQ(recorder.deadline(), SteadyTime(11s));
    recorder.advance(at(10999ms));
    EXPECT_EQ(refusals, 1);
    recorder.advance(at(11s)); // refused again
    EXPECT_EQ(recorder.deadline(), SteadyTime(21s));
    play(12s, 2); // both go now
    EXPECT_EQ(written, (std::vector<std::string>{"Duel", "Doubles"}));
    EXPECT_EQ(recorder.unwritten(), 0u);
    EXPECT_FALSE(recorder.deadline());
    EXPECT_EQ(err.str(), "stats/x.csv: no room; kept, to be tried again\n"
                         "stats/x.csv: no room; kept, to be tried again\n");
}

} // namespace
} // namespace scorvane::recorder
