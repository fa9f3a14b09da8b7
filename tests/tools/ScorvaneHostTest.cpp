/*
 * Runs the built scorvane-host program as a separate process in a temporary folder and checks what
 * its caller can see: the exit code, the text on both output streams and the files left behind.
 * The tests fix the meaning of the exit codes: 0 when the scenario ran, 1 when the module could
 * not be loaded, 2 for bad arguments or a bad scenario, and 3 when the plug-in failed during a
 * step. Where a run is refused, several tests also list the folder to show that no save folder
 * appeared.
 */
#include "BuiltFiles.h"
#include "Files.h"
#include "LineEnds.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using scorvane::test::lineEndsChecked;
using scorvane::test::listTree;
using scorvane::test::ProcessResult;
using scorvane::test::runProcess;
using scorvane::test::TempDir;
using scorvane::test::writeFile;

namespace {

// Must match the program's own usage line character for character, because the test for bad
// arguments looks for it directly after the error.
const std::string usageLine = "usage: scorvane-host [-C DIR] [--plugin PATH] SCENARIO.json";

// Takes the arguments by value, since it puts the program's path in front of them. The working
// folder decides where relative scenario names are looked up. Both streams go through
// lineEndsChecked before a test sees them, and the expected texts are written with plain \n.
ProcessResult host(std::vector<std::string> args, const std::string& workingDir) {
    args.insert(args.begin(), scorvane::test::hostProgram());
    auto run = runProcess(args, workingDir);
    run.out = lineEndsChecked(run.out);
    run.err = lineEndsChecked(run.err);
    return run;
}

// The example of the scenario format: one recorded match, then a match end with no game.
const std::string formatExample = R"({
  "settings": { "scorvane_save_path": "stats/" },
  "steps": [
    { "match_end": {
        "playlist": { "title": "Alpha", "ranked": 1 },
        "teams": [3, 1], "winning_team": 0, "local_player": 0,
        "players": [
          { "id": "76561198000000001", "name": "Nova7", "team": 0, "score": 452,
            "goals": 2, "assists": 1, "saves": 3, "shots": 5, "damage": 1,
            "mvp": 1, "mmr": 912.4567 },
          { "id": "76561198000000002", "name": "Quill", "team": 1, "score": 210,
            "goals": 1, "saves": 2, "shots": 4, "mmr": 987.25 }
        ] } },
    { "match_end": null }
  ]
})";

TEST(ScorvaneHost, FormatExamplePrintsOnlyThePluginsConsoleLines) {
    TempDir dir;
    writeFile(dir / "match.json", formatExample);

    const auto run = host({"match.json"}, dir.path().string()); // the module next to the program

    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Follows the run in order: the module loads, the setting creates the folder, the first match
    // end writes its file, and the null match end reports that there is no game.
    EXPECT_EQ(run.out, "Scorvane Plugin version: 0.5\n"
                       "stats/ directory created\n"
                       "CSV file successfully written\n"
                       "ServerWrapper is null. CSV cannot be recorded\n");
    EXPECT_EQ(run.err, "");
    const auto tree = listTree(dir.path());
    // Stops the test on a wrong count, because the entries are then read by index. The expected
    // order is match.json, stats/ and the file inside it.
    ASSERT_EQ(tree.size(), 3u) << testing::PrintToString(tree);
    EXPECT_EQ(tree[1], "stats/");
    // Just the end of the name is compared, leaving what comes before it open. The parts
    // correspond to the example: title Alpha, ranked 1, a local player on winning team 0, and
    // teams [3, 1].
    EXPECT_TRUE(tree[2].ends_with("_Alpha_Ranked_WIN_3-1.csv")) << tree[2];
}

TEST(ScorvaneHost, BadUsageIsRefusedWithTheUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
    };
    // A value that is missing and one that is empty get different messages, and an option given
    // twice is refused even when both values agree, as with -C here.
    const Case cases[] = {
        {{}, "no scenario file given"},
        {{"-C"}, "-C needs a value"},
        {{"match.json", "--plugin"}, "--plugin needs a value"},
        {{"--plugin=", "match.json"}, "--plugin needs a non-empty value"},
        {{"-C", ".", "-C", ".", "match.json"}, "-C is given more than once"},
        {{"--verbose", "match.json"}, "unknown option --verbose"},
        {{"match.json", "tie.json"},
         "one scenario file at a time: \"match.json\" and \"tie.json\" given"},
    };
    TempDir dir;
    writeFile(dir / "match.json", formatExample);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto run = host(c.args, dir.path().string());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // Compares the start alone, since the description of the options follows the usage line.
        EXPECT_TRUE(run.err.starts_with("scorvane-host: " + c.firstLine + "\n" + usageLine + "\n"))
            << run.err;
        // The blank after PATH matters: in the usage line PATH is followed by a bracket, so this
        // text can be found only in the list of options.
        EXPECT_NE(run.err.find("--plugin PATH "), std::string::npos) << "options are listed";
    }
    // The scenario on disk is a good one that saves to stats/, so a run that went ahead despite
    // its arguments would have left that folder here.
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"match.json"}) << "nothing ran";
}

TEST(ScorvaneHost, BadScenarioRunsNothing) {
    TempDir dir;
    // The fault is in the second step, behind a valid setting and a valid first step. Nothing may
    // run before the whole scenario has been read, so neither of them takes effect.
    writeFile(dir / "bad.json", R"({"settings": {"scorvane_save_path": "stats/"},
        "steps": [{"match_end": null}, {"match_end": {"players": [{"team": 300}]}}]})");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"bad.json"},
         "scorvane-host: bad.json: steps[1].match_end.players[0].team: 300 is outside 0..255\n"},
        {{"absent.json"},
         "scorvane-host: absent.json: cannot be read: No such file or directory\n"},
        {{"-C", "no-such-folder", "bad.json"},
         "scorvane-host: cannot change into \"no-such-folder\": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto run = host(c.args, dir.path().string());
        EXPECT_EQ(run.exitCode, 2);
        // The plug-in prints its version when it loads, so any output means the host got too far.
        EXPECT_EQ(run.out, "") << "the module was loaded";
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{"bad.json"});
    }
}

TEST(ScorvaneHost, OutsizedScenariosAreRefusedWhereTheyGoTooFar) {
    // Builds 100,000 different keys, k0 to k99999, and then repeats k7 at the very end. A search
    // through all earlier keys for each new one would take about five billion comparisons here.
    // Each generated key ends in a comma, which the final key needs before it.
    std::string manyKeys = R"({"steps": [], "settings": {)";
    for (int i = 0; i < 100000; ++i) {
        manyKeys += "\"k" + std::to_string(i) + "\": \"\", ";
    }
    manyKeys += R"("k7": ""}})";
    // With 62 brackets the depth is exactly 64, so the nesting passes and the shape of steps[0] is
    // what fails. With 63 it is 65: the text before them is 11 characters long, so the last
    // bracket is at column 11 + 63 = 74. In the megabyte of bare brackets the 65th is already
    // refused, at column 65.
    struct Case {
        const char* what;
        std::string text;
        std::string err;
    };
    // The object and "steps" are two levels.
    const Case cases[] = {
        {"64 levels", R"({"steps": [)" + std::string(62, '[') + std::string(62, ']') + "]}",
         "steps[0]: expected an object, found an array"},
        {"65 levels", R"({"steps": [)" + std::string(63, '[') + std::string(63, ']') + "]}",
         "line 1, column 74: nested deeper than 64 levels of arrays and objects"},
        {"a megabyte of brackets", std::string(1 << 20, '['),
         "line 1, column 65: nested deeper than 64 levels of arrays and objects"},
        {"100,000 keys, the last one repeated", manyKeys,
         R"(settings: the key "k7" is written twice)"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "big.json", c.text);
        const auto run = host({"big.json"}, dir.path().string());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "scorvane-host: big.json: " + c.err + "\n");
    }
#if !defined(_WIN32)
    // This device never ends, so the limit has to be applied while reading; a size asked for
    // beforehand would not reveal it.
    const auto endless = host({"/dev/zero"}, dir.path().string());
    EXPECT_EQ(endless.exitCode, 2);
    EXPECT_EQ(endless.err,
              "scorvane-host: /dev/zero: larger than 16 MiB, the most a scenario file may be\n");
#endif
}

TEST(ScorvaneHost, ModuleThatCannotBeLoadedExitsWithOne) {
    TempDir dir;
    writeFile(dir / "match.json", formatExample);
    writeFile(dir / "notes.so", "not a module\n");
    // Covers a path that does not exist, a text file that merely has a library's extension, and
    // the library at simhostLibraryPath(). The scenario itself is valid, so the exit code must be
    // 1 and not 2.
    for (const std::string& plugin : {std::string("/nonexistent/ScorvanePlugin.so"),
                                      dir / "notes.so", scorvane::test::simhostLibraryPath()}) {
        SCOPED_TRACE(plugin);
        const auto run = host({"--plugin", plugin, "match.json"}, dir.path().string());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("scorvane-host: ")) << run.err;
        // Checks for the path alone, because the rest of the message may carry the system loader's
        // wording, which differs between platforms.
        EXPECT_NE(run.err.find(plugin), std::string::npos) << run.err;
        EXPECT_EQ(listTree(dir.path()), (std::vector<std::string>{"match.json", "notes.so"}));
    }
}

TEST(ScorvaneHost, UnknownSettingIsReportedAndTheRestStillApplies) {
    TempDir dir;
    std::filesystem::create_directory(dir / "other");
    // Both misspelled names sit beside correct ones. The settings create stats/, and the set step
    // then moves saving to other/, so a file in other/ shows that the correct name in the same
    // block was still applied.
    writeFile(dir / "typo.json",
              R"({"settings": {"scorvane_save_path": "stats/", "scorvane_save_structur": "1"},
        "steps": [{"set": {"scorvane_sav_path": "typo/", "scorvane_save_path": "other/"}},
                  {"match_end": {}}]})");

    const auto run = host({"typo.json"}, dir.path().string());

    EXPECT_EQ(run.exitCode, 0);
    // The reports come in the order the blocks are applied, and each gives the location of its
    // block. They do not change the exit code.
    EXPECT_EQ(run.err, "scorvane-host: typo.json: settings: no setting variable named "
                       "\"scorvane_save_structur\"; nothing changed\n"
                       "scorvane-host: typo.json: steps[0].set: no setting variable named "
                       "\"scorvane_sav_path\"; nothing changed\n");
    EXPECT_NE(run.out.find("CSV file successfully written\n"), std::string::npos) << run.out;
    const auto tree = listTree(dir.path());
    ASSERT_EQ(tree.size(), 4u) << testing::PrintToString(
        tree); // other/, its csv, stats/, typo.json
    EXPECT_TRUE(tree[1].starts_with("other/") && tree[1].ends_with(".csv")) << tree[1];
}

TEST(ScorvaneHost, RelativeNamesAreLookedForInTheGameFolderThenWhereStarted) {
    TempDir start;
    TempDir game;
    const std::string gameDir = game.path().string();
    // These scenarios have no steps, so their one visible effect is the save folder their setting
    // creates. The folder's name therefore tells which file was read: start/ or game/ for the two
    // copies of both.json.
    writeFile(start / "only-here.json", R"({"settings": {"scorvane_save_path": "stats/"},
        "steps": []})");
    writeFile(start / "both.json", R"({"settings": {"scorvane_save_path": "start/"},
        "steps": []})");
    writeFile(game / "both.json", R"({"settings": {"scorvane_save_path": "game/"},
        "steps": []})");
    std::filesystem::copy_file(scorvane::test::pluginPath(), start / "module.so");

    // Neither the scenario nor the module exists in the game folder, so both must be found by
    // falling back to the folder the program was started in.
    auto run =
        host({"-C", gameDir, "--plugin", "module.so", "only-here.json"}, start.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Scorvane Plugin version: 0.5\nstats/ directory created\n");

    run = host({"-C", gameDir, "both.json"}, start.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;

    // Without -C the starting folder is also the game folder, so its own both.json is read and
    // start/ appears there. Loaders such as dlopen search the library path for a name without a
    // slash, so the host has to treat the bare name as a file.
    run = host({"--plugin", "module.so", "both.json"}, start.path().string());
    EXPECT_EQ(run.exitCode, 0) << "a bare module name is a file here: " << run.err;

    EXPECT_EQ(listTree(game.path()), (std::vector<std::string>{"both.json", "game/", "stats/"}))
        << "save folders are made in the game folder, and its own scenario wins";
    EXPECT_EQ(listTree(start.path()),
              (std::vector<std::string>{"both.json", "module.so", "only-here.json", "start/"}));
}

TEST(ScorvaneHost, PluginFailureStopsTheScenarioUnloadsAndExitsWithThree) {
    TempDir dir;
    // The failure comes in the middle step, with one step before it and one after. Standard error
    // is compared whole below, so any report from the last step would show up as a mismatch.
    writeFile(dir / "fail.json", R"({"steps": [
        {"set": {"failing_setting": "1"}},
        {"match_end": null},
        {"set": {"never_reached": "1"}}]})");

    const auto run =
        host({"--plugin", scorvane::test::failingModulePath(), "fail.json"}, dir.path().string());

    EXPECT_EQ(run.exitCode, 3);
    // The second line shows that the module is still unloaded after its handler has failed.
    EXPECT_EQ(run.out, "failing module loaded\nfailing module unloaded\n");
    EXPECT_EQ(run.err,
              "scorvane-host: fail.json: steps[1]: the plug-in failed: the handler fails on "
              "purpose\n");
}

} // namespace
