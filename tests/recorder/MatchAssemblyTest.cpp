/*
 * Feeds hand-made matches to the code that turns stream events into finished matches, and compares
 * the rows, scores and notes that come out. Most of the tests go through Assembly, which hands
 * over an event with a chosen time and gathers what was settled and noted; rows() and summary()
 * then reduce a match to text that one comparison can check. Time is a number the test sets, so
 * the three-second wait after an end and the ten-second retry are checked without sleeping. The
 * last tests cover refused files, the label in notes and the recognition of a match already
 * recorded.
 */
#include "scorvane-recorder/MatchAssembly.h"
#include "FakeGame.h"
#include "scorvane-recorder/RecordedMatches.h"
#include "scorvane-recorder/Recorder.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace scorvane::recorder {
namespace {

using namespace std::chrono_literals;
using test::GameEvent;
using test::guidEvent;
using test::matchEnded;
using test::nova;
using test::StreamPlayer;
using test::updateState;

// Not test::quill, whose shortcut is 3: here Quill has 2 and Zed 3, so that Nova7, Quill and Zed
// can share a match without two of them having the same shortcut.
const StreamPlayer quill{"Quill", "Epic|9dfa38bf97f9442997b464ea869eb96a|0", 1, 210, 1, 0, 2, 4, 2};
const StreamPlayer zed{"Zed", "Steam|76561198000000003|0", 1, 300, 0, 0, 0, 1, 3};

// An event as the reader makes it from a message.
StreamEvent decoded(const GameEvent& event) {
    // The event takes the whole way through JSON text and the decoder, so figures the builders
    // leave out at 0 are missing here as well. A failed decode marks the test as failed but still
    // returns an empty event, because a fatal assertion cannot be used in a function that returns
    // a value.
    std::string error;
    const auto read = decodeMessage(test::streamBytes({event}), error);
    EXPECT_TRUE(read) << error;
    return read.value_or(StreamEvent{});
}

// A state whose Game says the match is over, won by the team of that name.
StreamEvent wonBy(StreamEvent state, const std::string& team) {
    // Set on the decoded event, since the payload builders have no field for a winner. The team
    // names are written too, because the winner is matched by name: "Orange" means team 1 and a
    // name that neither team has means nobody. at() throws if the state did not bring two teams.
    state.hasWinner = true;
    state.winnerName = team;
    state.teams.at(0).name = "Blue";
    state.teams.at(1).name = "Orange";
    return state;
}

// The assembly fed events at chosen times, one second apart unless told.
class Assembly {
public:
    // The player is what --player would hold; left empty, the own side comes from the camera's
    // target or, without one, from team 0.
    explicit Assembly(std::string player = {}) : assembly_(std::move(player)) {}

    void take(const GameEvent& event) { take(decoded(event)); }
    void take(const GameEvent& event, std::chrono::milliseconds at) { take(decoded(event), at); }
    // The clock starts at 0, so a first event without a time lands at 1 s. After an event with a
    // set time the count goes on from there: one taken at 11 s is followed by one at 12 s.
    void take(const StreamEvent& event) { take(event, clock_ + 1s); }
    void take(const StreamEvent& event, std::chrono::milliseconds at) {
        // Set before the call, because moment() reads the clock to build both of the event's
        // times.
        clock_ = at;
        keep(assembly_.take(event, moment()));
    }
    void advance(std::chrono::milliseconds at) {
        clock_ = at;
        // Settling by waiting needs the steady time alone; the end's wall clock time was given
        // with the event that ended the match.
        keep(assembly_.advance(moment().steady));
    }
    void finish() { keep(assembly_.finish()); }

    std::vector<EndedMatch> settled;
    std::vector<std::string> notes;

private:
    Moment moment() const {
        // Whole seconds, rounded down: an event at 12500 ms gets the wall clock time
        // 1'800'000'012, while its steady time keeps the half second. The test of a match ended at
        // 10 s therefore expects 1'800'000'010.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock_).count();
        return {SteadyTime(clock_), static_cast<std::time_t>(1'800'000'000 + seconds)};
    }
    // A note's local time reads "T": the label's time has a test of its own.
    void keep(const Assembled& assembled) {
        settled.insert(settled.end(), assembled.settled.begin(), assembled.settled.end());
        // Built once, as compiling a regex for each note would be slow. Replacing the time makes
        // the expected notes independent of the machine's time zone.
        static const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
        for (const auto& note : assembled.notes) {
            notes.push_back(std::regex_replace(note, time, "T"));
        }
    }

    MatchAssembly assembly_;
    std::chrono::milliseconds clock_{0};
};

// name:team:score:mvp:teamScore:win for each row, the way the file orders them.
std::string rows(const EndedMatch& match) {
    std::ostringstream text;
    for (const PlayerRecord& r : match.rows) {
        // The flags print as 0 or 1, so "Zed:1:300:1:2:1 " is Zed of team 1 with 300 points, the
        // MVP, whose team scored 2 and won. The space after the last row stays, and the expected
        // strings end in it too.
        text << r.name << ':' << r.team << ':' << r.score << ':' << r.mvp << ':' << r.teamScore
             << ':' << r.win << ' ';
    }
    return text.str();
}

// The end comes at 10 s, so the match is due at 13 s: at 12999 ms nothing may be settled yet. The
// state at 11 s raises Nova7 from 452 to 552 and blue from 1 to 2, and both must show in the row.
// endedAt stays the moment of the end, not that of the last state or of the settling.
TEST(MatchAssembly, SettlesThreeSecondsAfterTheEndWithTheNewestState) {
    Assembly game;
    game.take(guidEvent("MatchCreated", "G1"));
    game.take(updateState("G1", {nova, quill}, 1, 1));
    game.take(matchEnded("G1", 0), 10s);
    // Overtime: the final goal shows only in a state after the end.
    game.take(updateState("G1", {{"Nova7", nova.primaryId, 0, 552, 3, 1, 3, 5, 1}, quill}, 2, 1),
              11s);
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
    // What comes after adds nothing to a match written, the second end included.
    game.take(updateState("G1", {{"Nova7", nova.primaryId, 0, 652, 4, 1, 3, 5, 1}, quill}, 5, 1));
    // This end names the other team, and the events after it would settle a match that was still
    // open. One settled match at the finish shows that none of them opened or wrote another.
    game.take(matchEnded("G1", 1));
    game.take(guidEvent("PodiumStart", "G1"));
    game.take(guidEvent("MatchDestroyed", "G1"));
    game.finish();
    EXPECT_EQ(game.settled.size(), 1u);
    EXPECT_TRUE(game.notes.empty());
}

// finish() does not wait out the three seconds: a match whose end was seen is settled at once. One
// without an end gives no rows, and a note says which match was lost.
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
              std::vector<std::string>{
                  "match in progress when stopped: not recorded (T, 1v1, MatchGuid G1)"});
}

TEST(MatchAssembly, PicksTheMvpAndTheOwnTeam) {
    // It has the highest score of the four but plays for team 0, so a choice of MVP that forgot to
    // look at the winning side would pick it when team 1 wins.
    const StreamPlayer blueBot{"Armstrong", "Unknown|0|0", 0, 500, 0, 0, 0, 0, 7};
    // Each case starts from the same state, blue 3 and orange 1, and changes one thing. The rows
    // keep one order throughout: the two without a Steam id as they were seen, then the Steam ids
    // as text.
    const struct {
        const char* name;
        std::string player;
        std::vector<GameEvent> extra; // before the end
        // A team's number, or -1 for a match nobody won: then no row has a win and, without an MVP
        // named by the game, none has an MVP either.
        int winner;
        // With team 1 as the winner, Zed's 300 beats Quill's 210, and Armstrong's 500 does not
        // count. When the game names an MVP, that choice stands even for a player of the losing
        // side, as Nova7 shows with a win of 0 beside an mvp of 1.
        std::string rows;
        // Seen from the own side: 3 and 1 for team 0, 1 and 3 for team 1. A --player found in the
        // match decides before the camera does, and a camera target seen once still counts when
        // later states have none.
        int ownScore, otherScore;
        // Empty unless --player matches nobody. A bot's id of 0 is treated as such, since bots
        // share it and it cannot tell one player from another.
        std::vector<std::string> notes = {};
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
        {"the game's MVP without a shortcut, two of that name and team: the better score",
         "",
         {updateState("G", {blueBot, nova, {"Zed", quill.primaryId, 1, 210}, zed}, 3, 1),
          {"StatfeedEvent",
           {{"EventName", "MVP"}, {"MainTarget", {{"Name", "Zed"}, {"TeamNum", 1}}}}}},
         0,
         "Armstrong:0:500:0:3:1 Zed:1:210:0:1:0 Nova7:0:452:0:3:1 Zed:1:300:1:1:0 ",
         3,
         1},
        {"--player as a whole PrimaryId",
         "Steam|76561198000000003|0",
         {},
         0,
         "Armstrong:0:500:1:3:1 Quill:1:210:0:1:0 Nova7:0:452:0:3:1 Zed:1:300:0:1:0 ",
         1,
         3},
        {"--player in another case, with spaces around",
         " EPIC|9DFA38BF97F9442997B464EA869EB96A|0\t",
         {},
         0,
         "Armstrong:0:500:1:3:1 Quill:1:210:0:1:0 Nova7:0:452:0:3:1 Zed:1:300:0:1:0 ",
         1,
         3},
        {"--player as the whole id of another splitscreen seat",
         "Steam|76561198000000003|1",
         {},
         0,
         "Armstrong:0:500:1:3:1 Quill:1:210:0:1:0 Nova7:0:452:0:3:1 Zed:1:300:0:1:0 ",
         1,
         3},
        {"--player that is nobody here: said once, the side is the camera's",
         "Steam|76561198000000099|0",
         {updateState("G", {blueBot, nova, quill, zed}, 3, 1,
                      {{"bHasTarget", true}, {"Target", {{"Name", "Zed"}, {"TeamNum", 1}}}}),
          updateState("G", {blueBot, nova, quill, zed}, 3, 1)},
         0,
         "Armstrong:0:500:1:3:1 Quill:1:210:0:1:0 Nova7:0:452:0:3:1 Zed:1:300:0:1:0 ",
         1,
         3,
         {"--player Steam|76561198000000099|0 is none of this match's players: its side is taken "
          "from the camera (T, 2v2, MatchGuid G)"}},
        {"--player that is a bot's id",
         "0",
         {},
         0,
         "Armstrong:0:500:1:3:1 Quill:1:210:0:1:0 Nova7:0:452:0:3:1 Zed:1:300:0:1:0 ",
         3,
         1,
         {"--player 0 is none of this match's players: its side is taken from team 0 (T, 2v2, "
          "MatchGuid G)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Assembly game(c.player);
        // The base state comes first, so a state in extra replaces its figures: in the tie, Zed
        // falls from 300 to 210 and the earlier row, Quill's, gets the MVP.
        game.take(updateState("G", {blueBot, nova, quill, zed}, 3, 1));
        for (const GameEvent& event : c.extra) {
            game.take(event);
        }
        game.take(matchEnded("G", c.winner));
        // The podium settles an ended match at once, so no case has to move the clock on by three
        // seconds.
        game.take(guidEvent("PodiumStart", "G"));
        ASSERT_EQ(game.settled.size(), 1u);
        EXPECT_EQ(rows(game.settled[0]), c.rows);
        EXPECT_EQ(game.settled[0].ownScore, c.ownScore);
        EXPECT_EQ(game.settled[0].otherScore, c.otherScore);
        EXPECT_EQ(game.settled[0].gameMode, "2v2");
        EXPECT_EQ(game.notes, c.notes);
    }
}

TEST(MatchAssembly, NamesGameModesByPlaylist) {
    // Together with the unknown numbers below, the table covers 0 to 31 without a gap, so a name
    // put at a neighbouring number fails one of the two loops.
    const std::pair<int, const char*> known[] = {
        {1, "Duel"},
        {2, "Doubles"},
        {3, "Standard"},
        {4, "Chaos"},
        {6, "Private Match"},
        {10, "Duel_Ranked"},
        {11, "Doubles_Ranked"},
        {12, "Solo Standard_Ranked"},
        {13, "Standard_Ranked"},
        {15, "Snow Day"},
        {16, "Rocket Labs"},
        {17, "Hoops"},
        {18, "Rumble"},
        {22, "Tournament"},
        {23, "Dropshot"},
        {25, "Anniversary"},
        {26, "Third Party"},
        {27, "Hoops_Ranked"},
        {28, "Rumble_Ranked"},
        {29, "Dropshot_Ranked"},
        {30, "Snow Day_Ranked"},
    };
    for (const auto& [id, name] : known) {
        EXPECT_EQ(playlistName(id), name) << id;
    }
    for (const int unknown : {0, 5, 7, 8, 9, 14, 19, 20, 21, 24, 31, -1}) {
        EXPECT_FALSE(playlistName(unknown)) << unknown;
    }
    // A playlist without a name is still shown by its number. The players would make this a 1v1,
    // but a PlaylistId that was sent comes before counting them.
    Assembly game;
    game.take(updateState("G", {nova, quill}, 1, 0, {{"PlaylistId", 8}}));
    game.take(matchEnded("G", 0));
    game.take(guidEvent("MatchDestroyed", "G"));
    ASSERT_EQ(game.settled.size(), 1u);
    EXPECT_EQ(game.settled[0].gameMode, "Playlist 8");
}

// ownScore-otherScore, the MatchGuid and the rows of a match settled.
std::string summary(const EndedMatch& match) {
    // The own side's score is first. A match without a MatchGuid leaves its place empty, which
    // gives "1-2 : " before the rows.
    return std::to_string(match.ownScore) + '-' + std::to_string(match.otherScore) + ' ' +
           match.matchGuid + ": " + rows(match);
}

std::vector<std::string> summaries(const std::vector<EndedMatch>& matches) {
    std::vector<std::string> all;
    for (const EndedMatch& match : matches) {
        all.push_back(summary(match));
    }
    return all;
}

// The stream ends a match with MatchEnded; when that was missed (a dropped connection, a start
// during the podium) the first state whose Game has a winner ends it, at its own moment.
TEST(MatchAssembly, EndsAMatchWhenAStateNamesItsWinner) {
    const StreamEvent playing = decoded(updateState("G", {nova, quill, zed}, 1, 2));
    const StreamEvent won = wonBy(playing, "Orange");
    // No --player and no camera target, so the own side is team 0 and the match reads as a 1-2
    // loss. Zed has the better score of the two winners.
    const std::string orangeWins = "1-2 G: Quill:1:210:0:2:1 Nova7:0:452:0:1:0 Zed:1:300:1:2:1 ";
    {
        SCOPED_TRACE("no MatchEnded: settled 3 s after that state, stamped with it");
        Assembly game;
        game.take(playing, 1s);
        game.take(won, 10s);
        // A second state with a winner must not start the wait again: counted from 11 s the match
        // would be due at 14 s, but it is expected at 13 s with the time of the first.
        game.take(won, 11s);
        game.advance(12999ms);
        EXPECT_TRUE(game.settled.empty());
        game.advance(13s);
        ASSERT_EQ(game.settled.size(), 1u);
        EXPECT_EQ(game.settled[0].endedAt, 1'800'000'010);
        EXPECT_EQ(summary(game.settled[0]), orangeWins);
        EXPECT_TRUE(game.notes.empty());
    }
    {
        SCOPED_TRACE("a MatchEnded after it names the winner by number; the state's moment stands");
        Assembly game;
        game.take(playing, 1s);
        game.take(won, 10s);
        // The state named Orange, yet this number makes team 0 the winner, and Nova7 becomes the
        // MVP. The second MatchEnded, half a second later, changes nothing. The wait still runs
        // from the state at 10 s, so 13 s settles the match.
        game.take(matchEnded("G", 0), 12s);
        game.take(matchEnded("G", 1), 12500ms);
        game.advance(13s);
        ASSERT_EQ(game.settled.size(), 1u);
        EXPECT_EQ(game.settled[0].endedAt, 1'800'000'010);
        EXPECT_EQ(summary(game.settled[0]),
                  "1-2 G: Quill:1:210:0:2:0 Nova7:0:452:1:1:1 Zed:1:300:0:2:0 ");
    }
    {
        SCOPED_TRACE("started during the podium");
        Assembly game;
        game.take(won);
        // One state is enough for a whole match: it brings the figures and the end together, and
        // the podium then settles it without a wait.
        game.take(guidEvent("PodiumStart", "G"));
        EXPECT_EQ(summaries(game.settled), std::vector<std::string>{orangeWins});
    }
    {
        SCOPED_TRACE("a winner no team is named by: no Win, no MVP");
        Assembly game;
        // The match is over even though its winner is unknown, so it is recorded with its scores
        // rather than noted as unfinished.
        game.take(wonBy(playing, "Purple"));
        game.finish();
        EXPECT_EQ(summaries(game.settled),
                  std::vector<std::string>{"1-2 G: Quill:1:210:0:2:0 Nova7:0:452:0:1:0 "
                                           "Zed:1:300:0:2:0 "});
    }
    {
        SCOPED_TRACE("no winner in any state and no MatchEnded: left before its end");
        Assembly game;
        game.take(playing);
        game.take(playing);
        // Leaving settles a match that has ended; this one has not, so it becomes a note. The mode
        // in it comes from the larger side: one player against two reads as 2v2.
        game.take(guidEvent("MatchDestroyed", "G"));
        EXPECT_TRUE(game.settled.empty());
        EXPECT_EQ(game.notes, std::vector<std::string>{
                                  "match left before its end: not recorded (T, 2v2, MatchGuid G)"});
    }
}

// Where one match ends and the next begins, whatever the stream leaves out: each case is fed
// one event a second, and the recorder stops after it.
TEST(MatchAssembly, TellsWhereOneMatchEndsAndTheNextBegins) {
    const auto state = [](const std::string& guid, const std::vector<StreamPlayer>& players,
                          int blue,
                          int orange) { return decoded(updateState(guid, players, blue, orange)); };
    const auto event = [](const GameEvent& e) { return decoded(e); };
    // The same players by name and id but without a shortcut or figures, as they stand when a new
    // match begins.
    const StreamPlayer novaAtZero{"Nova7", nova.primaryId};
    const StreamPlayer quillAtZero{"Quill", quill.primaryId, 1};
    const StreamPlayer zedAtZero{"Zed", zed.primaryId, 1};
    // Nova7's score reads as 0 here because the figure was odd, not because a match began. The
    // entry in oddFigures is what tells the two apart; the other players and the team scores are
    // unchanged.
    StreamEvent oddReset = state("P", {novaAtZero, quill, zed}, 1, 2);
    oddReset.oddFigures = {"Players[0].Score of Nova7: \"452\""};
    // The result of match P as most cases expect it. Where P is followed by a match that gets
    // recorded, a mixed-up boundary would change these figures or those of the second match.
    const std::string loss = "1-2 P: Quill:1:210:0:2:1 Nova7:0:452:0:1:0 Zed:1:300:1:2:1 ";
    const std::string left = "match left before its end: not recorded (T, 2v2, MatchGuid P)";

    const struct {
        const char* name;
        // Decoded events rather than payloads, because some cases need fields set by hand, such as
        // the winner or the odd figures.
        std::vector<StreamEvent> events;
        // In the order they were settled. A saved replay must leave nothing here, whether its
        // MatchGuid came with ReplayCreated or first with a state; the match played after it is
        // recorded as usual.
        std::vector<std::string> settled;
        std::vector<std::string> notes = {};
    } cases[] = {
        {"another MatchGuid in a state, without MatchCreated: the ended match goes at once",
         {state("P", {nova, quill, zed}, 1, 2), event(matchEnded("P", 1)),
          state("Q", {nova, quill}, 0, 0), state("Q", {nova, quill}, 1, 0),
          event(matchEnded("Q", 0))},
         {loss, "1-0 Q: Quill:1:210:0:0:0 Nova7:0:452:1:1:1 "}},
        {"another MatchGuid in a state before the end: that match was left",
         {state("P", {nova, quill, zed}, 1, 2), state("Q", {nova, quill}, 1, 0),
          event(matchEnded("Q", 0))},
         {"1-0 Q: Quill:1:210:0:0:0 Nova7:0:452:1:1:1 "},
         {left}},
        {"a saved replay left without MatchDestroyed: another MatchGuid's MatchCreated begins",
         {event(guidEvent("ReplayCreated", "R")), event(guidEvent("MatchCreated", "R")),
          state("R", {nova, quill}, 5, 0), event(matchEnded("R", 0)),
          event(guidEvent("PodiumStart", "R")), event(guidEvent("MatchCreated", "P")),
          state("P", {nova, quill, zed}, 1, 2), event(matchEnded("P", 1))},
         {loss}},
        {"a saved replay whose MatchGuid only its states carry",
         {event(guidEvent("ReplayCreated", "")), state("R", {nova, quill}, 5, 0),
          event(guidEvent("MatchCreated", "R")), event(matchEnded("R", 0)),
          event(guidEvent("MatchInitialized", "P")), state("P", {nova, quill, zed}, 1, 2),
          event(matchEnded("P", 1))},
         {loss}},
        {"ReplayCreated during a match: the match was left, the replay is none",
         {state("P", {nova, quill, zed}, 1, 2), event(guidEvent("ReplayCreated", "R")),
          state("R", {nova, quill}, 5, 0), event(matchEnded("R", 0)),
          event(guidEvent("PodiumStart", "R"))},
         {},
         {left}},
        {"a match that ended before any figures",
         {event(guidEvent("MatchCreated", "P")), event(matchEnded("P", 1)),
          event(guidEvent("PodiumStart", "P"))},
         {},
         {"match ended before any of its figures arrived: not recorded (T, mode unknown, "
          "MatchGuid P)"}},
        {"after the end, the late overtime goal counts",
         {state("P", {nova, quill, zed}, 0, 1), event(matchEnded("P", 1)),
          state("P", {nova, quill, zed}, 1, 2)},
         {loss}},
        {"after the end, figures from zero are the next match's, same MatchGuid",
         {state("P", {nova, quill, zed}, 1, 2), event(matchEnded("P", 1)),
          state("P", {novaAtZero, quillAtZero, zedAtZero}, 0, 0),
          event(guidEvent("MatchInitialized", "P")),
          state("P", {{"Nova7", nova.primaryId, 0, 100, 1}, quillAtZero, zedAtZero}, 1, 0),
          event(matchEnded("P", 0))},
         {loss, "1-0 P: Quill:1:0:0:0:0 Nova7:0:100:1:1:1 Zed:1:0:0:0:0 "}},
        {"after the end, a state without players leaves the team scores",
         {state("P", {nova, quill, zed}, 1, 2), event(matchEnded("P", 1)), state("P", {}, 0, 0)},
         {loss}},
        {"after the end, a figure read as missing is no new match",
         {state("P", {nova, quill, zed}, 1, 2), event(matchEnded("P", 1)), oddReset},
         {loss}},
        {"a rematch under the same MatchGuid after the podium has its own figures",
         {state("P", {nova, quill, zed}, 1, 2), event(matchEnded("P", 1)),
          event(guidEvent("PodiumStart", "P")), state("P", {nova, quill, zed}, 1, 2),
          event(guidEvent("MatchInitialized", "P")),
          state("P", {novaAtZero, quillAtZero, {"Zed", zed.primaryId, 1, 50}}, 0, 1),
          event(matchEnded("P", 1)), event(guidEvent("PodiumStart", "P"))},
         {loss, "0-1 P: Quill:1:0:0:1:1 Nova7:0:0:0:0:0 Zed:1:50:1:1:1 "}},
        {"a rematch under the same MatchGuid without MatchInitialized",
         {state("P", {nova, quill, zed}, 1, 2), event(matchEnded("P", 1)),
          event(guidEvent("PodiumStart", "P")), state("P", {novaAtZero, quill, zed}, 0, 0),
          state("P", {{"Nova7", nova.primaryId, 0, 100, 1}, quill, zed}, 1, 0),
          event(matchEnded("P", 0))},
         {loss, "1-0 P: Quill:1:210:0:0:0 Nova7:0:100:1:1:1 Zed:1:300:0:0:0 "}},
        {"the same match again after the podium: its figures are no new match",
         {state("P", {nova, quill, zed}, 1, 2), event(matchEnded("P", 1)),
          event(guidEvent("PodiumStart", "P")), event(guidEvent("MatchDestroyed", "P")),
          state("P", {nova, quill, zed}, 1, 2), event(matchEnded("P", 1)),
          event(guidEvent("MatchDestroyed", "P"))},
         {loss}},
        {"the written match's late end is not the end of a match begun since without a name",
         {state("P", {nova, quill, zed}, 1, 2), event(matchEnded("P", 1)),
          event(guidEvent("PodiumStart", "P")), event(guidEvent("MatchDestroyed", "P")),
          state("", {}, 0, 0), event(matchEnded("P", 1)),
          state("P", {novaAtZero, quillAtZero, zedAtZero}, 0, 0),
          event(guidEvent("PodiumStart", "P"))},
         {loss},
         {"match in progress when stopped: not recorded (T, 2v2, MatchGuid P)"}},
        {"another match's end does not end this one",
         {state("P", {nova, quill, zed}, 1, 2), event(matchEnded("Q", 0)),
          event(guidEvent("PodiumStart", "P")), event(matchEnded("P", 1))},
         {loss}},
        {"a state naming the winner after the player left a match without MatchGuid",
         {state("", {nova, quill, zed}, 1, 2), event(matchEnded("", 1)),
          event(guidEvent("MatchDestroyed", "")),
          wonBy(state("", {nova, quill, zed}, 1, 2), "Orange")},
         {"1-2 : Quill:1:210:0:2:1 Nova7:0:452:0:1:0 Zed:1:300:1:2:1 "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Assembly game;
        // In the case of figures from zero, P ends 1-2 at 2 s and the state at 3 s has all scores
        // back at 0. That settles the first match before its wait is over, and the end at 6 s
        // closes a second one, 1-0, under the same MatchGuid. A late goal only raises the figures,
        // so it stays in the ended match.
        for (const StreamEvent& e : c.events) {
            game.take(e);
        }
        // Brings out what is still open: an ended match is settled, one without an end becomes a
        // note. In the case of the late end, the second MatchEnded of P belongs to the match
        // already written, so the match begun since is still in progress here.
        game.finish();
        EXPECT_EQ(summaries(game.settled), c.settled);
        EXPECT_EQ(game.notes, c.notes);
    }
}

// A state's players without the Shortcut field, as the stream sends a shortcut of 0.
GameEvent withoutShortcut(GameEvent state) {
    // Takes a copy of the event and edits that. The builder writes Shortcut even when it is 0, so
    // leaving it out has to be done here.
    for (auto& player : state.data["Players"]) {
        player.erase("Shortcut");
    }
    return state;
}

// Bots share one PrimaryId; the file keeps a row for each, as the plug-in does.
TEST(MatchAssembly, KeepsARowForEachBot) {
    // Same name, id, team and shortcut as the next one: nothing but the place in the list can tell
    // these two apart.
    const StreamPlayer botA{"Bot", "Unknown|0|0", 0, 100};
    const StreamPlayer botB{"Bot", "Unknown|0|0", 0, 50};
    const StreamPlayer armstrong{"Armstrong", "Unknown|0|0", 1, 80};
    const StreamPlayer bumper{"Bumper", "", 1, 40};
    // Adds 10 points, so the second state shows which row each bot was matched to.
    const auto grown = [](StreamPlayer bot) {
        bot.score += 10;
        return bot;
    };
    const struct {
        const char* name;
        std::vector<GameEvent> states;
        // The two of one name go from 100 to 110 and from 50 to 60 in two rows; matching by id
        // would merge them. In the last case the list is turned round, so matching by place alone
        // would give Armstrong's points to Nova7. There the name decides: 80 becomes 90 and 40
        // becomes 50, with the rows still in the order first seen.
        std::string rows;
    } cases[] = {
        {"two of one name without a shortcut, by their place",
         {withoutShortcut(updateState("G", {botA, botB, nova}, 1, 0)),
          withoutShortcut(updateState("G", {grown(botA), grown(botB), nova}, 1, 0))},
         "Bot:0:110:0:1:1 Bot:0:60:0:1:1 Nova7:0:452:1:1:1 "},
        {"a shortcut of 0 sent once and left out once",
         {updateState("G", {botA, nova}, 1, 0),
          withoutShortcut(updateState("G", {grown(botA), nova}, 1, 0))},
         "Bot:0:110:0:1:1 Nova7:0:452:1:1:1 "},
        {"without a shortcut, in another order",
         {withoutShortcut(updateState("G", {armstrong, bumper, nova}, 1, 0)),
          withoutShortcut(updateState("G", {nova, grown(bumper), grown(armstrong)}, 1, 0))},
         "Armstrong:1:90:0:0:0 Bumper:1:50:0:0:0 Nova7:0:452:1:1:1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Assembly game;
        for (const GameEvent& state : c.states) {
            game.take(state);
        }
        game.take(matchEnded("G", 0));
        game.finish();
        ASSERT_EQ(game.settled.size(), 1u);
        EXPECT_EQ(rows(game.settled[0]), c.rows);
    }
}

// The plug-in's host has Steam ids only: anyone else comes first, in the order seen, and then
// Steam ids as text.
TEST(MatchAssembly, OrdersRowsAsThePlugInDoes) {
    const StreamPlayer bot{"Armstrong", "Unknown|0|0", 1, 80};
    // Seen in the second state only, where it stands ahead of Quill and the bot. Its row still
    // comes after theirs, because what counts is when a player was first seen and not the place in
    // the newest list.
    const StreamPlayer early{"Early", "Epic|0000aaaa0000aaaa0000aaaa0000aaaa|0", 0, 10};
    const StreamPlayer console{"Console", "PS4|Console|0", 1, 20};
    Assembly game;
    // Zed is listed first and Nova7 last, yet Nova7's row comes before Zed's: Steam ids are sorted
    // as text, and the one ending in 1 precedes the one ending in 3.
    game.take(updateState("G", {zed, quill, bot, nova}, 1, 0));
    game.take(updateState("G", {zed, early, console, quill, bot, nova}, 1, 0));
    game.take(matchEnded("G", 0));
    game.finish();
    ASSERT_EQ(game.settled.size(), 1u);
    EXPECT_EQ(rows(game.settled[0]), "Quill:1:210:0:0:0 Armstrong:1:80:0:0:0 Early:0:10:0:1:1 "
                                     "Console:1:20:0:0:0 Nova7:0:452:1:1:1 Zed:1:300:0:0:0 ");
}

// A figure that is not a whole number from 0 to the bound is said once for its match, and a
// team's score that is missing keeps the last one read.
TEST(MatchAssembly, NotesOddFiguresOncePerMatch) {
    Assembly game;
    game.take(updateState("G", {nova, quill}, 2, 1));
    StreamEvent odd = decoded(updateState("G", {{"Nova7", nova.primaryId}, quill}, 0, 1));
    // The payload says 0 for blue, but marked as missing it must not replace the 2 read before. A
    // player's figure has no such memory: Nova7's score is expected as 0.
    odd.teams.at(0).scoreMissing = true;
    odd.oddFigures = {"Nova7's Score: \"452\"", "Blue's Score: \"3\""};
    game.take(odd);
    // The third odd figure of this match, in a later state. The note names the first one and
    // counts the others, hence "and 2 more".
    odd.oddFigures = {"Quill's Saves: -3"};
    game.take(odd);
    game.take(matchEnded("G", 0));
    game.take(guidEvent("PodiumStart", "G"));
    // A second match with plain figures: the odd ones of G must not be carried over into a note
    // for H.
    game.take(guidEvent("MatchCreated", "H"));
    game.take(updateState("H", {nova, quill}, 1, 0));
    game.take(matchEnded("H", 0));
    game.finish();
    ASSERT_EQ(game.settled.size(), 2u);
    EXPECT_EQ(summary(game.settled[0]), "2-1 G: Quill:1:210:0:1:0 Nova7:0:0:1:2:1 ");
    EXPECT_EQ(game.notes, std::vector<std::string>{
                              "figures that are not whole numbers from 0 to 1000000 read as "
                              "missing: Nova7's Score: \"452\", and 2 more (T, 1v1, MatchGuid G)"});
}

// A hostile stream cannot grow a match: the players past the cap are left out, said once.
TEST(MatchAssembly, KeepsAtMostTheCapOfPlayers) {
    std::vector<StreamPlayer> crowd;
    // 70 players are 6 more than the 64 that are kept. The ids run from 1000 to 1069, all of four
    // digits, so sorting them as text keeps the order of the numbers and the kept rows run from P0
    // to P63.
    for (int i = 0; i < 70; ++i) {
        crowd.push_back(
            {"P" + std::to_string(i), "Steam|" + std::to_string(1000 + i) + "|0", i % 2, i});
    }
    Assembly game;
    game.take(updateState("G", crowd, 1, 0));
    // The same crowd again: the 6 left out are met a second time, but the note must not be
    // repeated.
    game.take(updateState("G", crowd, 1, 0));
    game.take(matchEnded("G", 0));
    game.finish();
    ASSERT_EQ(game.settled.size(), 1u);
    const std::vector<PlayerRecord>& kept = game.settled[0].rows;
    ASSERT_EQ(kept.size(), kMostPlayers);
    EXPECT_EQ(kept.front().name, "P0");
    EXPECT_EQ(kept.back().name, "P63");
    EXPECT_EQ(game.notes,
              std::vector<std::string>{"more than 64 players in one match: the rest are left out "
                                       "(T, mode unknown, MatchGuid G)"});
}

// A file that cannot be written is kept and tried again at the next match end and every 10 s.
TEST(Recorder, KeepsAFileItCannotWriteAndTriesAgain) {
    // One refusal for the first try and one for the retry at 11 s, so the writer accepts from the
    // third call on.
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
    // A whole match in one piece of the stream. MatchDestroyed settles it at once, so the writer
    // is called at the given time and not three seconds later. The playlist tells the two matches
    // apart in the list of written ones.
    const auto play = [&](std::chrono::milliseconds time, int playlist) {
        recorder.receive(
            test::streamBytes({updateState("", {nova, quill}, 1, 0, {{"PlaylistId", playlist}}),
                               matchEnded("", 0), guidEvent("MatchDestroyed", "")}),
            at(time));
    };
    play(1s, 1);
    EXPECT_EQ(recorder.unwritten(), 1u);
    // Refused at 1 s, so the next try is due ten seconds later. At 10999 ms the writer must not be
    // called, which the unchanged count of refusals shows.
    EXPECT_EQ(recorder.deadline(), SteadyTime(11s));
    recorder.advance(at(10999ms));
    EXPECT_EQ(refusals, 1);
    recorder.advance(at(11s)); // refused again
    EXPECT_EQ(recorder.deadline(), SteadyTime(21s));
    // The end of a second match tries the kept file as well, although its own deadline is 21 s.
    // The older match is written first.
    play(12s, 2); // both go now
    EXPECT_EQ(written, (std::vector<std::string>{"Duel", "Doubles"}));
    EXPECT_EQ(recorder.unwritten(), 0u);
    // With nothing left to write and no match waiting to settle, there is no time to wake up for.
    EXPECT_FALSE(recorder.deadline());
    EXPECT_EQ(err.str(), "stats/x.csv: no room; kept, to be tried again\n"
                         "stats/x.csv: no room; kept, to be tried again\n");
}

// A note names its match by the local time, the mode and the MatchGuid.
TEST(MatchLabel, NamesTheTimeTheModeAndTheMatchGuid) {
    const auto label = matchLabel(1'800'000'000, "Duel", "G1");
    // The hour depends on the machine's time zone, so the form of the time is checked and not its
    // value.
    EXPECT_TRUE(std::regex_match(
        label, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d, Duel, MatchGuid G1)")))
        << label;
    const auto hourLater = matchLabel(1'800'003'600, "1v1", "");
    EXPECT_TRUE(hourLater.ends_with(", 1v1, no MatchGuid")) << hourLater;
    // The first 19 characters are the date and time. They have to differ for moments an hour
    // apart, or the label would not be showing the time it was given.
    EXPECT_NE(hourLater.substr(0, 19), label.substr(0, 19));
}

// The same match from either side, as --player or the camera takes it, is one match; a record
// written when the digest held the own side's score first still knows it from both sides.
TEST(RecordedMatches, KnowAMatchWhicheverSideRecordedIt) {
    Assembly blue;
    blue.take(updateState("G1", {nova, quill}, 3, 1));
    blue.take(matchEnded("G1", 0));
    blue.finish();
    // Quill's id makes team 1 the own side, so the same events give 1-3 here and 3-1 in the other
    // assembly.
    Assembly orange("9dfa38bf97f9442997b464ea869eb96a");
    orange.take(updateState("G1", {nova, quill}, 3, 1));
    orange.take(matchEnded("G1", 0));
    orange.finish();
    ASSERT_EQ(blue.settled.size(), 1u);
    ASSERT_EQ(orange.settled.size(), 1u);
    // Makes sure the two records really are from different sides; if they were alike, equal
    // digests would prove nothing.
    ASSERT_NE(blue.settled[0].ownScore, orange.settled[0].ownScore);
    const auto fromBlue = identityOf(blue.settled[0]);
    const auto fromOrange = identityOf(orange.settled[0]);
    ASSERT_TRUE(fromBlue && fromOrange);
    EXPECT_EQ(*fromBlue, *fromOrange);

    RecordedMatches written;
    std::vector<std::string> notes;
    // One line of the record is the MatchGuid, a space and the digest. It is written with blue's
    // digest and then asked for orange's match.
    written.read("G1 " + fromBlue->digest + "\n", "record", notes);
    EXPECT_TRUE(written.contains(*fromOrange));
    for (const auto& earlier : fromBlue->earlierDigests) {
        // A new, empty record for each earlier digest, so that a match is found by that digest
        // alone and not by one read before it. The line starting with # is passed over without a
        // note.
        RecordedMatches older;
        older.read("# an earlier record\nG1 " + earlier + "\n", "record", notes);
        EXPECT_TRUE(older.contains(*fromBlue));
        EXPECT_TRUE(older.contains(*fromOrange));
        EXPECT_NE(earlier, fromBlue->digest);
    }
    EXPECT_TRUE(notes.empty());

    // A rematch with other figures is another match, from either side.
    Assembly rematch;
    // The MatchGuid and the players' figures are the same as before and blue's score alone
    // differs, 2 instead of 3. That has to be enough for another digest, or a rematch under the
    // same MatchGuid would be taken for one already written.
    rematch.take(updateState("G1", {nova, quill}, 2, 1));
    rematch.take(matchEnded("G1", 0));
    rematch.finish();
    ASSERT_EQ(rematch.settled.size(), 1u);
    const auto another = identityOf(rematch.settled[0]);
    ASSERT_TRUE(another);
    EXPECT_FALSE(written.contains(*another));
}

} // namespace
} // namespace scorvane::recorder
