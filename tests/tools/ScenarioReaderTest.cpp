/*
 * Checks how readScenario turns scenario JSON into settings and steps, and what the ScenarioError
 * it throws for bad input says. Faulty inputs are table rows fed to one parameterised test that
 * compares the complete message, so wording, location and number formatting are all fixed here.
 * Small helpers wrap a fragment of a match or a player in the least JSON it needs, which keeps a
 * row down to the member at issue. The plain tests at the end cover what good input yields, then
 * loadScenarioFile with real files in a temporary folder and in the examples folder.
 */
#include "scorvane-host/ScenarioReader.h"

#include "BuiltFiles.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <string>
#include <vector>

using namespace scorvane;
using scorvane::tool::MatchEndStep;
using scorvane::tool::readScenario;
using scorvane::tool::ScenarioError;
using scorvane::tool::SetStep;

namespace {

// The message readScenario throws for text, or "" when it reads cleanly.
std::string faultOf(const std::string& text) {
    // An exception of another type is not caught here. It leaves the helper and googletest reports
    // the test as failed, so a fault must arrive as a ScenarioError to pass.
    try {
        readScenario("match.json", text);
    } catch (const ScenarioError& error) {
        return error.what();
    }
    // The rows below all expect a non-empty message, so an input that is wrongly accepted fails
    // the comparison.
    return "";
}

// A scenario with one match end whose one player has the given members.
std::string withPlayer(const std::string& members) {
    // The members go in verbatim, so they must already be valid JSON: "team": -1 becomes {"steps":
    // [{"match_end": {"players": [{"team": -1}]}}]}.
    return R"({"steps": [{"match_end": {"players": [{)" + members + "}]}}]}";
}

// Like withPlayer, but one level higher: the members land directly in the match_end object, so
// "winner": 0 becomes {"steps": [{"match_end": {"winner": 0}}]}. A caller that needs players has
// to write them itself.
std::string withMatch(const std::string& members) {
    return R"({"steps": [{"match_end": {)" + members + "}}]}";
}

// The reference points into the scenario, so the caller has to keep the scenario in a variable for
// as long as it uses the match. A wrong index, a step of another kind or a match end without a
// match throws from at, get or value, which fails the test instead of reading something invalid.
// The check is an EXPECT because the ASSERT macros return without a value and so cannot be used in
// a function that returns one.
const sim::Match& matchOf(const tool::Scenario& scenario, std::size_t step) {
    const auto& matchEnd = std::get<MatchEndStep>(scenario.steps.at(step));
    EXPECT_TRUE(matchEnd.match.has_value());
    return matchEnd.match.value();
}

// One row of the fault tables. The description is a plain pointer and must outlive the test run,
// which the string literals used below do; the text and message are owning strings because many
// are put together from pieces.
struct BadCase {
    const char* what;
    std::string text;
    std::string message;
};

// googletest finds this overload through the type of the argument and uses it to show a row's
// parameter. Without it a failing row would be shown as a dump of the object's bytes.
std::ostream& operator<<(std::ostream& out, const BadCase& c) {
    return out << c.what;
}

// Needs no state of its own; it ties the parameter type to the test below, which the three
// INSTANTIATE_TEST_SUITE_P tables run once per row.
class ScenarioReaderFault : public testing::TestWithParam<BadCase> {};

// The comparison covers the complete message, so rewording a fault or changing how a location is
// spelled means changing the rows too.
TEST_P(ScenarioReaderFault, IsRefusedWithItsLocationAndFault) {
    EXPECT_EQ(faultOf(GetParam().text), GetParam().message);
}

// The locations that fragments from withPlayer and withMatch end up at. Both helpers build a
// single step, and withPlayer a single player, hence the zero indexes. Rows that need another
// layout spell out their location.
const std::string playerAt = "match.json: steps[0].match_end.players[0].";
const std::string matchAt = "match.json: steps[0].match_end.";

// Lines and columns count from 1. In {"steps": []} {} the second object opens at column 15. A
// broken literal is located where reading stopped, so tru after four blanks gives column 8, while
// the oversized number is located at its first digit. With two-byte characters in the key, x is at
// column 9, where a count of bytes would give 11. Repeated keys are found at any depth, and before
// unknown keys are looked at: "x y" is not a known key, yet the row expects the repetition inside
// it to be reported. A key that is no plain name appears quoted in brackets.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ScenarioReaderFault,
    testing::Values(
        BadCase{"empty file", "",
                "match.json: line 1, column 1: syntax error while parsing value - unexpected end "
                "of input; expected '[', '{', or a literal"},
        BadCase{"bad literal on a later line", "{\n  \"steps\": [\n    tru\n  ]\n}",
                "match.json: line 3, column 8: syntax error while parsing value - invalid "
                "literal; last read: '\"steps\": [<U+000A>    tru<U+000A>'"},
        BadCase{"column counts characters, not bytes", "{\"s\u00e9\u00e9\": x}",
                "match.json: line 1, column 9: syntax error while parsing value - invalid "
                "literal; last read: '\"s\u00e9\u00e9\": x'"},
        BadCase{"text after the object", R"({"steps": []} {})",
                "match.json: line 1, column 15: syntax error while parsing value - unexpected "
                "'{'; expected end of input"},
        BadCase{"number beyond a double", R"({"steps": [], "x": 1e400})",
                "match.json: line 1, column 20: number overflow parsing '1e400'"},
        BadCase{"key written twice", R"({"steps": [{"set": {"a": "1", "a": "2"}}]})",
                R"(match.json: steps[0].set: the key "a" is written twice)"},
        BadCase{"key written twice at the top", R"({"steps": [], "settings": {}, "steps": []})",
                R"(match.json: top level: the key "steps" is written twice)"},
        BadCase{"key written twice below an odd name",
                R"({"steps": [], "x y": [{}, {"z": {"id": 1, "id": 2}}]})",
                R"(match.json: ["x y"][1].z: the key "id" is written twice)"}));

// These inputs are valid JSON of the wrong shape. A step is judged by which keys are present and
// not by their values, so "match_end": null beside "set" still counts as both. Messages that say
// "or null" mark members where null has a meaning of its own; elsewhere, as for a setting or a
// step, null is a wrong type. An unknown key is answered with the list of known ones, so adding a
// member to the format changes the expected text in these rows.
INSTANTIATE_TEST_SUITE_P(
    Structure, ScenarioReaderFault,
    testing::Values(
        BadCase{"top level not an object", "[]",
                "match.json: top level: expected an object, found an array"},
        BadCase{"no steps", R"({"settings": {}})", R"(match.json: top level: "steps" is missing)"},
        BadCase{"unknown top-level key", R"({"steps": [], "step": []})",
                R"(match.json: top level: unknown key "step" (known: settings, steps))"},
        BadCase{"steps not an array", R"({"steps": {}})",
                "match.json: steps: expected an array, found an object"},
        BadCase{"settings not an object", R"({"settings": [], "steps": []})",
                "match.json: settings: expected an object, found an array"},
        BadCase{"setting value not a string",
                R"({"settings": {"scorvane_save_structure": 1}, "steps": []})",
                "match.json: settings.scorvane_save_structure: expected a string, found an "
                "integer"},
        BadCase{"odd setting name is quoted", R"({"settings": {"my var": null}, "steps": []})",
                R"(match.json: settings["my var"]: expected a string, found null)"},
        BadCase{"step not an object", R"({"steps": [null]})",
                "match.json: steps[0]: expected an object, found null"},
        BadCase{
            "step without a key", R"({"steps": [{}]})",
            R"(match.json: steps[0]: expected exactly one key, "match_end" or "set", found none)"},
        BadCase{
            "step with both keys", R"({"steps": [{"match_end": null, "set": {}}]})",
            R"(match.json: steps[0]: expected exactly one key, "match_end" or "set", found both)"},
        BadCase{"unknown step", R"({"steps": [{"set": {}}, {"match_ended": null}]})",
                R"(match.json: steps[1]: unknown key "match_ended" (known: match_end, set))"},
        BadCase{"set value not a string", R"({"steps": [{"set": {"scorvane_save_path": true}}]})",
                "match.json: steps[0].set.scorvane_save_path: expected a string, found a boolean"},
        BadCase{"match not an object", R"({"steps": [{"match_end": []}]})",
                "match.json: steps[0].match_end: expected an object or null, found an array"},
        BadCase{"unknown match key", withMatch(R"("winner": 0)"),
                R"(match.json: steps[0].match_end: unknown key "winner" (known: playlist, )"
                R"(mmr_playlist, teams, winning_team, local_player, players))"},
        BadCase{"unknown player key", withPlayer(R"("goal": 1)"),
                R"(match.json: steps[0].match_end.players[0]: unknown key "goal" (known: id, )"
                R"(name, team, score, goals, assists, saves, shots, damage, mvp, mmr))"},
        BadCase{"player not an object", withMatch(R"("players": [7])"),
                matchAt + "players[0]: expected an object, found an integer"},
        BadCase{"playlist a string", withMatch(R"("playlist": "Doubles")"),
                matchAt + "playlist: expected an object or null, found a string"},
        BadCase{"unknown playlist key", withMatch(R"("playlist": {"name": "Duel"})"),
                matchAt + R"(playlist: unknown key "name" (known: title, ranked))"},
        BadCase{"teams not an array", withMatch(R"("teams": "3-1")"),
                matchAt + "teams: expected an array, found a string"}));

// The numeric rows mostly use the first value past a limit, such as 2147483648 for a signed 32-bit
// stat. An integer must also be written as one: 1e2 is whole but is refused and shown as 100.0. An
// id may be a string or a number, with the same upper limit for both, and the string may hold
// digits alone. The range of local_player depends on the match: two players allow 0..1, so 2 is
// refused, and with no players there is no range to print, hence the separate wording.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ScenarioReaderFault,
    testing::Values(
        BadCase{"the format's own example",
                R"({"steps": [{"set": {}}, {"match_end": null},
                    {"match_end": {"players": [{}, {"team": 300}]}}]})",
                "match.json: steps[2].match_end.players[1].team: 300 is outside 0..255"},
        BadCase{"negative team", withPlayer(R"("team": -1)"),
                playerAt + "team: -1 is outside 0..255"},
        BadCase{"team as a string", withPlayer(R"("team": "1")"),
                playerAt + "team: expected an integer, found a string"},
        BadCase{"fractional stat", withPlayer(R"("goals": 2.5)"),
                playerAt + "goals: expected an integer, found the number 2.5"},
        BadCase{"integer written with an exponent", withPlayer(R"("saves": 1e2)"),
                playerAt + "saves: expected an integer, found the number 100.0"},
        BadCase{"stat above 32 bits", withPlayer(R"("score": 2147483648)"),
                playerAt + "score: 2147483648 is outside -2147483648..2147483647"},
        BadCase{"stat below 32 bits", withPlayer(R"("damage": -2147483649)"),
                playerAt + "damage: -2147483649 is outside -2147483648..2147483647"},
        BadCase{"mvp negative", withPlayer(R"("mvp": -1)"),
                playerAt + "mvp: -1 is outside 0..4294967295"},
        BadCase{"mvp above 32 bits", withPlayer(R"("mvp": 4294967296)"),
                playerAt + "mvp: 4294967296 is outside 0..4294967295"},
        BadCase{"id string with a sign", withPlayer(R"("id": "+76561198000000001")"),
                playerAt + R"(id: "+76561198000000001" is not a decimal number (digits 0-9 only))"},
        BadCase{"id string negative", withPlayer(R"("id": "-1")"),
                playerAt + R"(id: "-1" is not a decimal number (digits 0-9 only))"},
        BadCase{"id string empty", withPlayer(R"("id": "")"),
                playerAt + R"(id: "" is not a decimal number (digits 0-9 only))"},
        BadCase{"id string with blanks", withPlayer(R"("id": " 42")"),
                playerAt + R"(id: " 42" is not a decimal number (digits 0-9 only))"},
        BadCase{"id string with letters", withPlayer(R"("id": "7656119800000000a")"),
                playerAt + R"(id: "7656119800000000a" is not a decimal number (digits 0-9 only))"},
        BadCase{"id string past 64 bits", withPlayer(R"("id": "18446744073709551616")"),
                playerAt + R"(id: "18446744073709551616" is outside 0..18446744073709551615)"},
        BadCase{"id number past 64 bits", withPlayer(R"("id": 18446744073709551616)"),
                playerAt + "id: 18446744073709551616 is outside 0..18446744073709551615"},
        BadCase{"id number negative", withPlayer(R"("id": -1)"),
                playerAt + "id: -1 is outside 0..18446744073709551615"},
        BadCase{"id a boolean", withPlayer(R"("id": true)"),
                playerAt + "id: expected a decimal string or an integer, found a boolean"},
        BadCase{"mmr as a string", withPlayer(R"("mmr": "912.5")"),
                playerAt + "mmr: expected a number, found a string"},
        BadCase{"mmr beyond a float", withPlayer(R"("mmr": -1e39)"),
                playerAt + "mmr: -1e+39 is outside the range of a 32-bit float"},
        BadCase{"mmr as a huge integer",
                withPlayer(R"("mmr": 1000000000000000000000000000000000000000)"),
                playerAt + "mmr: 1000000000000000000000000000000000000000 is outside the range "
                           "of a 32-bit float"},
        BadCase{"winning team too large", withMatch(R"("winning_team": 256)"),
                matchAt + "winning_team: 256 is outside 0..255"},
        BadCase{"winning team a string", withMatch(R"("winning_team": "0")"),
                matchAt + "winning_team: expected an integer or null, found a string"},
        BadCase{"mmr playlist above 32 bits", withMatch(R"("mmr_playlist": 4294967295)"),
                matchAt + "mmr_playlist: 4294967295 is outside -2147483648..2147483647"},
        BadCase{"team score above 32 bits", withMatch(R"("teams": [1, 2147483648])"),
                matchAt + "teams[1]: 2147483648 is outside -2147483648..2147483647"},
        BadCase{"ranked negative", withMatch(R"("playlist": {"title": "Duel", "ranked": -1})"),
                matchAt + "playlist.ranked: -1 is outside 0..4294967295"},
        BadCase{"title a number", withMatch(R"("playlist": {"title": 10})"),
                matchAt + "playlist.title: expected a string, found an integer"},
        BadCase{"local player past the players",
                withMatch(R"("players": [{}, {}], "local_player": 2)"),
                matchAt + "local_player: 2 is outside 0..1, the indexes of players"},
        BadCase{"local player negative", withMatch(R"("players": [{}], "local_player": -1)"),
                matchAt + "local_player: -1 is outside 0..0, the indexes of players"},
        BadCase{"local player without players", withMatch(R"("local_player": 0)"),
                matchAt + "local_player: 0 is not an index into players: there are no players"},
        BadCase{"local player a string", withMatch(R"("players": [{}], "local_player": "0")"),
                matchAt + "local_player: expected an integer or null, found a string"}));

// An empty match_end object is a real match filled with defaults, unlike null, which means there
// was no match. The second step adds one empty player because the default for local_player depends
// on whether there are players.
TEST(ScenarioReader, OmittedMembersTakeTheirDefaults) {
    const auto scenario = readScenario(
        "match.json", R"({"steps": [{"match_end": {}}, {"match_end": {"players": [{}]}}]})");
    EXPECT_TRUE(scenario.settings.empty());

    const sim::Match& empty = matchOf(scenario, 0);
    // Has to stop the test when it fails, since the next lines dereference the playlist.
    ASSERT_TRUE(empty.playlist.has_value());
    EXPECT_EQ(empty.playlist->title, "");
    EXPECT_EQ(empty.playlist->ranked, 0u);
    EXPECT_EQ(empty.mmrPlaylist, 0);
    // Leaving teams out gives two scores of zero. Writing an empty array is different and stays
    // empty, as the next test shows.
    EXPECT_EQ(empty.teamScores, (std::vector<std::int32_t>{0, 0}));
    EXPECT_FALSE(empty.winningTeam.has_value());
    EXPECT_FALSE(empty.localPlayer.has_value()) << "no players: no local player";
    EXPECT_TRUE(empty.players.empty());

    const sim::Match& onePlayer = matchOf(scenario, 1);
    // With at least one player and no local_player written, the first player is the local one.
    EXPECT_EQ(onePlayer.localPlayer, std::optional<std::size_t>(0));
    const sim::Player& player = onePlayer.players.at(0);
    EXPECT_EQ(player.id, 0u);
    EXPECT_EQ(player.name, "");
    EXPECT_EQ(player.team, 0);
    EXPECT_EQ(player.score + player.goals + player.assists + player.saves + player.shots +
                  player.damage,
              0);
    EXPECT_EQ(player.mvp, 0u);
    EXPECT_EQ(player.mmr, 0.0f);
}

// The accepting side of the range tables: many values sit exactly on a limit, such as 255 for a
// team and 4294967295 for mvp, so a check that is off by one fails here. The steps also cover a
// match with explicit nulls, a match end without a match and a set step.
TEST(ScenarioReader, ReadsEveryMemberAndKeepsWrittenOrder) {
    const auto scenario = readScenario("match.json", R"({
      "settings": { "scorvane_save_structure": "1", "scorvane_save_path": "stats/" },
      "steps": [
        { "match_end": {
            "playlist": { "title": "Alpha", "ranked": 4294967295 },
            "mmr_playlist": -7, "teams": [], "winning_team": 255, "local_player": 1,
            "players": [
              { "id": "18446744073709551615", "name": "Nova7", "team": 255,
                "score": -2147483648, "goals": 2147483647, "assists": 1, "saves": 3,
                "shots": 5, "damage": 6, "mvp": 4294967295, "mmr": 912.4567 },
              { "id": 18446744073709551615, "name": "Qu\u00efll", "mmr": 3.4028235e38 },
              { "id": "0076561198000000002", "mmr": -12 }
            ] } },
        { "match_end": { "playlist": null, "local_player": null, "players": [{}] } },
        { "match_end": null },
        { "set": { "zeta": "1", "alpha": "", "mid": "x y" } }
      ]
    })");

    using Values = tool::SettingValues;
    // The names are not in alphabetical order here or in the set step below, matching the order in
    // which the scenario writes them.
    EXPECT_EQ(scenario.settings,
              (Values{{"scorvane_save_structure", "1"}, {"scorvane_save_path", "stats/"}}));
    // The steps are indexed without a bounds check further down, so a wrong count has to end the
    // test here.
    ASSERT_EQ(scenario.steps.size(), 4u);

    const sim::Match& full = matchOf(scenario, 0);
    EXPECT_EQ(full.playlist->title, "Alpha");
    EXPECT_EQ(full.playlist->ranked, 4294967295u);
    EXPECT_EQ(full.mmrPlaylist, -7);
    EXPECT_TRUE(full.teamScores.empty());
    EXPECT_EQ(full.winningTeam, std::optional<std::uint8_t>(255));
    EXPECT_EQ(full.localPlayer, std::optional<std::size_t>(1));
    ASSERT_EQ(full.players.size(), 3u);
    const sim::Player& nova = full.players[0];
    EXPECT_EQ(nova.id, 18446744073709551615u);
    EXPECT_EQ(nova.name, "Nova7");
    EXPECT_EQ(nova.team, 255);
    // The literal 2147483648 does not fit in a 32-bit int, so the smallest value is written as a
    // subtraction to keep the expression an int.
    EXPECT_EQ(nova.score, -2147483647 - 1);
    EXPECT_EQ(nova.goals, 2147483647);
    EXPECT_EQ(nova.assists, 1);
    EXPECT_EQ(nova.saves, 3);
    EXPECT_EQ(nova.shots, 5);
    EXPECT_EQ(nova.damage, 6);
    EXPECT_EQ(nova.mvp, 4294967295u);
    // EXPECT_EQ compares floats exactly, so the reader must arrive at the same float the compiler
    // picks for 912.4567f; being close is not enough.
    EXPECT_EQ(nova.mmr, 912.4567f);
    // The same largest id was given as a string for the first player and as a bare number for this
    // one. Both must keep all 64 bits, which a detour through a double would lose.
    EXPECT_EQ(full.players[1].id, 18446744073709551615u);
    // Inside the raw string the escape reaches the reader as JSON and is decoded there, while in
    // this literal the compiler decodes it.
    EXPECT_EQ(full.players[1].name, "Qu\u00efll");
    // As a double, 3.4028235e38 is slightly larger than FLT_MAX, yet it rounds to FLT_MAX as a
    // float. A range check that compared the double with FLT_MAX before rounding would refuse it.
    EXPECT_EQ(full.players[1].mmr, FLT_MAX) << "the shortest spelling of the largest float";
    EXPECT_EQ(full.players[2].id, 76561198000000002u) << "leading zeros are still decimal";
    EXPECT_EQ(full.players[2].mmr, -12.0f);

    const sim::Match& bare = matchOf(scenario, 1);
    // An explicit null removes the playlist, whereas leaving the member out gives a default one,
    // as the previous test checks.
    EXPECT_FALSE(bare.playlist.has_value());
    EXPECT_FALSE(bare.localPlayer.has_value()) << "an explicit null beats the default";

    // A null match end is still a MatchEndStep in its place in the list; it just holds no match.
    EXPECT_FALSE(std::get<MatchEndStep>(scenario.steps[2]).match.has_value());
    EXPECT_EQ(std::get<SetStep>(scenario.steps[3]).values,
              (Values{{"zeta", "1"}, {"alpha", ""}, {"mid", "x y"}}));
}

TEST(ScenarioReader, BracketsInsideTextAreNotNesting) {
    // Together these are 200 opening brackets, far more than the 64 levels of nesting the host
    // tests allow. The name starts with an escaped quote, so a depth count that took that quote
    // for the end of the text would count the brackets after it and refuse the scenario.
    const std::string brackets = std::string(100, '[') + std::string(100, '{');
    const auto scenario =
        readScenario("match.json", withPlayer(R"("name": "\")" + brackets + R"(")"));
    EXPECT_EQ(matchOf(scenario, 0).players.at(0).name, "\"" + brackets)
        << "an escaped quote does not end the text";
}

TEST(ScenarioReader, FileFaultsNameTheFileAsGiven) {
    test::TempDir dir;
    const std::string missing = dir / "nope.json";
    try {
        tool::loadScenarioFile(missing);
        // Reached when nothing was thrown. FAIL returns from the test at once, so the second half
        // does not run after this.
        FAIL() << "a missing file read cleanly";
    } catch (const ScenarioError& error) {
        EXPECT_EQ(std::string(error.what()),
                  missing + ": cannot be read: No such file or directory");
    }

    test::writeFile(dir / "found.json", R"({"steps": [{"match_end": {"local_player": 0}}]})");
    try {
        // The optional second argument replaces the path in messages: the file opened is
        // found.json, but the fault must name typed.json. The JSON itself is well formed and fails
        // because local_player 0 has no player to refer to.
        tool::loadScenarioFile(dir / "found.json", "typed.json");
        FAIL() << "a bad file read cleanly";
    } catch (const ScenarioError& error) {
        // Both sides would otherwise be character pointers, and EXPECT_EQ would compare their
        // addresses instead of their text.
        EXPECT_EQ(std::string(error.what()),
                  "typed.json: steps[0].match_end.local_player: 0 is not an index into players: "
                  "there are no players");
    }
}

TEST(ScenarioReader, EveryExampleReadsCleanly) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scorvane::test::examplesDir())) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        // Noted before loading, so an example that fails to read is reported for its fault and not
        // also as absent below.
        names.push_back(entry.path().filename().string());
        // The try block is inside the loop, so one faulty example is recorded and the others are
        // still read.
        try {
            EXPECT_FALSE(tool::loadScenarioFile(entry.path().string()).steps.empty())
                << entry.path();
        } catch (const ScenarioError& error) {
            ADD_FAILURE() << error.what();
        }
    }
    // Without these names the test would pass on an empty folder, since the loop above would have
    // nothing to check. Renaming or removing one of these examples means updating this list.
    for (const char* expected : {"ranked-doubles-win.json", "tie.json", "bots-4v4.json",
                                 "no-online-game.json", "folders-by-date.json"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
}

} // namespace
