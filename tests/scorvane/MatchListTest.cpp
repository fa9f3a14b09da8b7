/*
 * Checks the answer of /matches.json by calling its route handler directly on a LiveSite, with no
 * browser or socket between. Each test hands the site the bytes of match files under paths it
 * makes up, calls refreshSeason() once the files are in, then asks with a query string and
 * compares the parsed JSON. The tests cover order and paging, the filters, the fields of one
 * match, changes to the files, and the queries that are refused. Each test builds a site of its
 * own, so no state passes from one to another.
 */
#include "MatchFiles.h"
#include "scorvane/LiveSite.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using program::LiveSite;

// The folder is never read: each file is handed over as the watch hands it.
const fs::path kFolder = fs::path("career") / "Scorvane";

// The query is what would follow the '?' in the address, still percent-encoded. The status is left
// unchecked here, so that the refusal test can use this too; at() throws if the route is not
// there.
serving::Page matchList(LiveSite& site, const std::string& query) {
    return site.routes().at("/matches.json")(query);
}

// For queries that must succeed. EXPECT_EQ does not stop the test, so a refusal is first reported
// with its query and reason, and then its plain-text body makes json::parse throw.
json matches(LiveSite& site, const std::string& query) {
    const auto page = matchList(site, query);
    EXPECT_EQ(page.status, 200u) << query << ": " << *page.body;
    return json::parse(*page.body);
}

// Keeps the order of the answer, so comparing the result with a list checks the sorting as well as
// the selection.
std::vector<std::string> filesOf(const json& answer) {
    std::vector<std::string> files;
    for (const auto& match : answer["matches"]) {
        files.push_back(match["file"].get<std::string>());
    }
    return files;
}

// The file is named relative to kFolder, with forward slashes, which is the form the answers and
// cursors give it back in.
void add(LiveSite& site, const std::string& file, const MatchRows& match) {
    site.file(kFolder / file, matchFileBytes(match));
}

// Three matches in one second (each a different match), one in the second before, and one
// older in another mode; a copy and a file that is no match are never listed.
void fillSeason(LiveSite& site) {
    add(site, "2026-12-14/Duel/a.csv", duel("20261214T200000", "Duel", true, 900.0f));
    // a.csv and c.csv agree in time, mode and winner; only the rating, 901 against 903, makes them
    // two matches. copy.csv repeats c.csv down to the rating and so counts as the same one.
    add(site, "2026-12-15/Duel/a.csv", duel("20261215T203000", "Duel", true, 901.0f));
    add(site, "2026-12-15/Duel/b.csv", duel("20261215T203000", "Duel", false, 902.0f));
    add(site, "2026-12-15/Duel/c.csv", duel("20261215T203000", "Duel", true, 903.0f));
    add(site, "2026-12-15/Duel/copy.csv", duel("20261215T203000", "Duel", true, 903.0f));
    add(site, "2026-12-15/Duel/early.csv", duel("20261215T202959", "Duel", false, 904.0f));
    site.file(kFolder / "notes.csv", "name,age\nNova7,19\n");
    site.refreshSeason();
}

TEST(MatchList, NewestFirstAndEveryMatchOnceAcrossPagesWhateverTheLimit) {
    LiveSite site(kFolder, "Nova7");
    fillSeason(site);
    // Within the second they share, the matches go by file name from last to first: c, b, a.
    // copy.csv is left out as the double of c.csv.
    const std::vector<std::string> all = {"2026-12-15/Duel/c.csv", "2026-12-15/Duel/b.csv",
                                          "2026-12-15/Duel/a.csv", "2026-12-15/Duel/early.csv",
                                          "2026-12-14/Duel/a.csv"};
    EXPECT_EQ(filesOf(matches(site, "")), all);
    // With five matches, limits 1 and 2 end a page inside the shared second, 3 ends one exactly at
    // its close, 4 leaves one match over, and 5 and 6 hold everything on one page.
    for (int limit = 1; limit <= 6; ++limit) {
        SCOPED_TRACE(limit);
        std::vector<std::string> walked;
        std::string query = "limit=" + std::to_string(limit);
        // Limit 1 needs the most pages, five. The bound of ten ends the walk if a cursor never
        // becomes null, and the comparison with the full list then fails.
        for (int page = 0; page < 10; ++page) {
            const auto answer = matches(site, query);
            const auto files = filesOf(answer);
            EXPECT_LE(files.size(), static_cast<std::size_t>(limit));
            walked.insert(walked.end(), files.begin(), files.end());
            if (answer["next"].is_null()) {
                break;
            }
            // The cursor goes back verbatim, encoded as a query value.
            std::string cursor;
            for (const char each : answer["next"].get<std::string>()) {
                // isalnum takes no negative value but EOF, and shifting a negative char would
                // index kHex out of range, so the byte is made unsigned first.
                const auto c = static_cast<unsigned char>(each);
                constexpr char kHex[] = "0123456789ABCDEF";
                // A '|' is 0x7C: 0x7C >> 4 is 7 and 0x7C & 15 is 12, the 'C' of kHex, giving %7C.
                // A space likewise becomes %20.
                cursor += std::isalnum(c) ? std::string(1, each)
                                          : std::string{'%', kHex[c >> 4], kHex[c & 15]};
            }
            query = "limit=" + std::to_string(limit) + "&before=" + cursor;
        }
        EXPECT_EQ(walked, all);
    }
    // A second's matches share a cursor's time: the file tells where within it a page ended.
    EXPECT_EQ(matches(site, "limit=1")["next"], "2026-12-15 20:30:00|2026-12-15/Duel/c.csv");
    // Here the page ends with a.csv, the last match of its second, so the time alone is enough and
    // no file is added.
    EXPECT_EQ(matches(site, "limit=3")["next"], "2026-12-15 20:30:00");
    // The time is exclusive: 20:30:00 drops all three matches of that second, while 20:30:01 below
    // still begins with c.csv.
    EXPECT_EQ(filesOf(matches(site, "before=2026-12-15+20:30:00")),
              (std::vector<std::string>{"2026-12-15/Duel/early.csv", "2026-12-14/Duel/a.csv"}));
    EXPECT_EQ(filesOf(matches(site, "before=2026-12-15+20:30:01&limit=1")),
              std::vector<std::string>{"2026-12-15/Duel/c.csv"});
    EXPECT_TRUE(matches(site, "before=2026-12-14+20:00:00")["matches"].empty());
}

TEST(MatchList, FiltersByModeAndByAnyPartOfAPlayersName) {
    LiveSite site(kFolder, "Nova7");
    fillSeason(site);
    auto doubles = duel("20261216T100000", "Ranked Doubles", true, 1100.0f);
    doubles.players.push_back(player("Quill", 0));
    doubles.players.push_back(player("Élan Vital", 1));
    add(site, "2026-12-16/Ranked Doubles/a.csv", doubles);
    site.refreshSeason();

    // The mode must match whole and in its case, so "ranked doubles" and "Ranked" find nothing. A
    // name matches on any part in either case, so "UIL" finds Quill. The rival in a duel is named
    // after its time stamp, which lets "Rival 20261214" pick out a single match.
    const struct {
        const char* query;
        std::vector<std::string> files;
    } cases[] = {
        {"mode=Ranked+Doubles", {"2026-12-16/Ranked Doubles/a.csv"}},
        {"mode=ranked+doubles", {}},
        {"mode=Ranked", {}},
        {"mode=Duel&limit=2", {"2026-12-15/Duel/c.csv", "2026-12-15/Duel/b.csv"}},
        {"name=quill", {"2026-12-16/Ranked Doubles/a.csv"}},
        {"name=UIL", {"2026-12-16/Ranked Doubles/a.csv"}},
        {"name=%C3%89lan", {"2026-12-16/Ranked Doubles/a.csv"}},
        {"name=Rival+20261214", {"2026-12-14/Duel/a.csv"}},
        {"name=Nobody", {}},
        {"name=nova7&mode=Duel&before=2026-12-15+20:30:00",
         {"2026-12-15/Duel/early.csv", "2026-12-14/Duel/a.csv"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto answer = matches(site, c.query);
        EXPECT_EQ(filesOf(answer), c.files);
        // Of the two cases that list two files, the one with limit=2 does have a next page, so
        // only the shorter answers are held to a null cursor.
        if (c.files.size() < 2) {
            EXPECT_TRUE(answer["next"].is_null());
        }
    }
    // The next page keeps to the filters: no older match of the mode, no cursor.
    EXPECT_TRUE(matches(site, "mode=Ranked+Doubles&limit=1")["next"].is_null());
    // The four newest duels end at early.csv, alone in its second, and the duel of the day before
    // is still to come.
    EXPECT_EQ(matches(site, "mode=Duel&limit=4")["next"], "2026-12-15 20:29:59");
}

TEST(MatchList, AMatchIsItsFileRowsFromThePlayersPointOfView) {
    LiveSite site(kFolder, "Nova7");
    auto doubles = duel("20261216T100000", "Ranked Doubles", false, NAN);
    doubles.players.push_back(player("</script><b>\"Q\"", 0, 950.5f, 120));
    doubles.players.push_back(player("=cmd|' /C calc'!A0", 1));
    // duel() supplies players 0 and 1, so index 2 is the first one added above. Its own goals,
    // damage and mvp show that values stay with their player when the rows are grouped by team.
    doubles.players[2].goals = 5;
    doubles.players[2].damage = 7;
    doubles.players[2].mvp = 1;
    for (auto& row : doubles.players) {
        row.teamScore = row.team == 0 ? 2 : 3;
    }
    add(site, "2026-12-16/Ranked Doubles/a.csv", doubles);
    auto level = duel("20261216T110000", "Private", true, 900.0f);
    // With no winning team the result is "no_result", but own_team is still 0, since Nova7 is in
    // the rows.
    level.winningTeam = -1;
    add(site, "2026-12-16/Private/a.csv", level);
    auto without = duel("20261216T120000", "Casual", true, 900.0f);
    // Renaming the first row takes Nova7 out of the match, so both result and own_team are null.
    without.players[0].name = "Someone";
    add(site, "2026-12-16/Casual/a.csv", without);
    add(site, "2026-12-16/Duel/a.csv", duel("20261216T090000", "Duel", true, 900.0f));
    site.refreshSeason();

    const auto answer = matches(site, "");
    EXPECT_EQ(answer["player"], "Nova7");
    ASSERT_EQ(answer["matches"].size(), 4u);
    const struct {
        const char* file;
        json result;
        json ownTeam;
    } outcomes[] = {
        {"2026-12-16/Casual/a.csv", nullptr, nullptr},
        {"2026-12-16/Private/a.csv", "no_result", 0},
        {"2026-12-16/Ranked Doubles/a.csv", "loss", 0},
        {"2026-12-16/Duel/a.csv", "win", 0},
    };
    for (std::size_t at = 0; at < 4; ++at) {
        SCOPED_TRACE(outcomes[at].file);
        const auto& match = answer["matches"][at];
        EXPECT_EQ(match["file"], outcomes[at].file);
        EXPECT_EQ(match["result"], outcomes[at].result);
        EXPECT_EQ(match["own_team"], outcomes[at].ownTeam);
    }
    const auto& lost = answer["matches"][2];
    EXPECT_EQ(lost["time"], "2026-12-16 10:00:00");
    EXPECT_EQ(lost["mode"], "Ranked Doubles");
    // The rows alternate between the teams in the file, while the answer groups them by team and
    // keeps their order within each. Ratings are strings, which lets NaN through as "nan", as JSON
    // has no number for it. Hostile names must come back unchanged.
    const auto expected = json::parse(R"([
      {"team": 0, "score": 2, "players": [
        {"name": "Nova7", "score": 300, "goals": 1, "assists": 2, "saves": 3, "shots": 4,
         "damage": 0, "mvp": false, "win": 0, "mmr": "nan"},
        {"name": "</script><b>\"Q\"", "score": 120, "goals": 5, "assists": 2, "saves": 3,
         "shots": 4, "damage": 7, "mvp": true, "win": 0, "mmr": "950.5"}]},
      {"team": 1, "score": 3, "players": [
        {"name": "Rival 20261216T100000", "score": 300, "goals": 1, "assists": 2, "saves": 3,
         "shots": 4, "damage": 0, "mvp": false, "win": 1, "mmr": "1000"},
        {"name": "=cmd|' /C calc'!A0", "score": 300, "goals": 1, "assists": 2, "saves": 3,
         "shots": 4, "damage": 0, "mvp": false, "win": 1, "mmr": "900"}]}])");
    EXPECT_EQ(lost["teams"], expected) << lost["teams"].dump(1);
}

// The list is the season's: a file edited, removed or found no match shows at once, from the
// kept matches.
TEST(MatchList, FollowsEachChangeOfTheSeason) {
    LiveSite site(kFolder, "Nova7");
    // Before any file is handed over the answer is an empty array with status 200, not an error or
    // null.
    EXPECT_EQ(matches(site, "")["matches"], json::array());
    fillSeason(site);
    add(site, "2026-12-15/Duel/b.csv", duel("20261215T203000", "Duel", true, 902.0f));
    site.gone(kFolder / "2026-12-15/Duel/c.csv");
    // A header with no rows is no longer a match, so the file drops out of the list although it
    // was never reported gone.
    site.file(kFolder / "2026-12-14/Duel/a.csv", "Timestamp,Game mode\n");
    site.refreshSeason();
    const auto answer = matches(site, "");
    // The copy of c.csv is the match's file now.
    EXPECT_EQ(filesOf(answer),
              (std::vector<std::string>{"2026-12-15/Duel/copy.csv", "2026-12-15/Duel/b.csv",
                                        "2026-12-15/Duel/a.csv", "2026-12-15/Duel/early.csv"}));
    // Index 1 is b.csv, which fillSeason() wrote as a loss; "win" shows that the new bytes
    // replaced the old.
    EXPECT_EQ(answer["matches"][1]["result"], "win");
}

TEST(MatchList, RefusesAQueryItCannotReadWithTheReason) {
    LiveSite site(kFolder, "Nova7");
    fillSeason(site);
    // Near misses of each rule: a day that does not exist, hour 24, a doubled space, a leading
    // zero, a number too long for 64 bits. %2B5 stands for "+5", because a bare '+' would be read
    // as a space.
    const struct {
        const char* query;
        const char* reason; // its start
    } cases[] = {
        {"page=2", "unknown query parameter \"page\""},
        {"limit=5&limit=5", "the query parameter limit is given twice"},
        {"mode=Duel&mode=Duel", "the query parameter mode is given twice"},
        {"before", "the query field \"before\" has no '='"},
        {"name=%E2%82", "the query parameter name: not UTF-8"},
        {"name=%4", "the query parameter name: a '%' is followed by two hex digits"},
        {"before=2026-12-15", "before is a match's time"},
        {"before=2026-12-15T20:30:00", "before is a match's time"},
        {"before=20261215T203000", "before is a match's time"},
        {"before=2026-13-15+20:30:00", "before is a match's time"},
        {"before=2026-02-30+20:30:00", "before is a match's time"},
        {"before=2026-12-15+24:00:00", "before is a match's time"},
        {"before=2026-12-15++20:30:00", "before is a match's time"},
        {"before=%EF%BC%92026-12-15+20:30:00", "before is a match's time"},
        {"before=2026-12-15+20:30:00|", "before names no file"},
        {"before=2026-12-15+20:30:00%7C", "before names no file"},
        {"before=", "before is a match's time"},
        {"limit=0", "limit is a whole number from 1 to 200"},
        {"limit=201", "limit is a whole number from 1 to 200"},
        {"limit=050", "limit is a whole number from 1 to 200"},
        {"limit=-1", "limit is a whole number from 1 to 200"},
        {"limit=%2B5", "limit is a whole number from 1 to 200"},
        {"limit=1e2", "limit is a whole number from 1 to 200"},
        {"limit=99999999999999999999999", "limit is a whole number from 1 to 200"},
        {"limit=", "limit is a whole number from 1 to 200"},
        {"mode=", "mode is empty"},
        {"name=", "name is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto page = matchList(site, c.query);
        EXPECT_EQ(page.status, 400u);
        EXPECT_EQ(page.contentType, "text/plain; charset=utf-8");
        EXPECT_TRUE(page.body->starts_with(c.reason)) << *page.body;
    }
    // 256 bytes is the longest value accepted, and one more is refused by name.
    const std::string longest(256, 'x');
    EXPECT_EQ(matchList(site, "name=" + longest).status, 200u);
    const auto over = matchList(site, "name=" + longest + "x");
    EXPECT_EQ(over.status, 400u);
    EXPECT_EQ(*over.body, "the query parameter name is over 256 bytes\n");
    // The limit counts decoded bytes: the time takes 19 and the '|' one, so 236 more make 256. The
    // cursor names a file that is not in the season and is still answered.
    EXPECT_EQ(matchList(site, "before=2026-12-15+20:30:00|" + longest.substr(20)).status, 200u);
}

} // namespace
} // namespace scorvane::test
