/*
 * Checks the code that turns the game's stats stream on by editing its setting files. The
 * SwitchStreamOn tests work in memory: bytes go in, and the edited bytes with the list of changes,
 * or an error, come out. The EnableStatsApi fixture lays out an install folder and a Documents
 * folder in a temporary directory, runs recorder::enableStatsApi on them, and compares the exit
 * code, both output streams and the files left on disk. Its run method empties the two streams
 * first, so a test that calls enableStatsApi directly after a run has to clear them itself.
 */
#include "scorvane-recorder/StatsApiSettings.h"

#include "Files.h"
#include "TempDir.h"
#include "Text.h"
#include "system/FileWriting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using recorder::switchStreamOn;
namespace fs = std::filesystem;

// The text starts with a two-byte mark and is little-endian: cutting the mark off leaves '['
// followed by a NUL, which a refusal case further down relies on.
std::string utf16(const std::string& text) {
    return utf16WithMark(text);
}

// The port here is already the one the tests ask for, so switching this text on makes exactly one
// change, the rate from 0 to 30.
const std::string kOff = "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=0\r\nPort=49123\r\n";
// 30 is the rate written over one that is off. A rate already above 0 is kept, so the stream can
// be on with another number.
const std::string kOn = "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=30\r\nPort=49123\r\n";

// One edit in memory. When the stream is on already, after equals before and changes is empty.
struct EditCase {
    const char* name;
    std::string before;
    std::string after;
    // Compared in order, the rate before the port. A replaced value reads "key old -> new", a new
    // line "key=value added".
    std::vector<std::string> changes;
};

// Each case is also run in UTF-16: the same text in the other encoding.
TEST(SwitchStreamOn, ChangesOnlyTheTwoValuesAndKeepsEveryOtherByte) {
    // A rate above 0 counts as on, so 120 and 60.0 stay as typed, while 0, 0.000000 and -1 become
    // 30. The port must be the one asked for, so 50000 becomes 49123. Section and key names match
    // in any case, and spaces around a value survive. A missing key goes in before the blank line
    // that closes its section, so it cannot land in the next one. An added line ends as the file's
    // own lines do, and in an empty file with CR LF.
    const EditCase cases[] = {
        {"off, CR LF", kOff, kOn, {"PacketSendRate 0 -> 30"}},
        {"on already",
         "[TAGame.MatchStatsExporter_TA]\nPacketSendRate=120\nPort=49123\n",
         "[TAGame.MatchStatsExporter_TA]\nPacketSendRate=120\nPort=49123\n",
         {}},
        {"another port, LF, spaces and case as typed, other sections untouched",
         "; J\xC3\xBCrgen's \xE6\x97\xA5 settings\n[tagame.matchstatsexporter_ta]\n"
         "PacketSendRate = 0 \nport=50000\n[Other]\nPort=1\n",
         "; J\xC3\xBCrgen's \xE6\x97\xA5 settings\n[tagame.matchstatsexporter_ta]\n"
         "PacketSendRate = 30 \nport=49123\n[Other]\nPort=1\n",
         {"PacketSendRate 0 -> 30", "Port 50000 -> 49123"}},
        {"a missing key goes after the section's last line, ended as the file's lines",
         "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=0\r\n\r\n[Other]\r\nPort=1\r\n",
         "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=30\r\nPort=49123\r\n\r\n[Other]\r\n"
         "Port=1\r\n",
         {"PacketSendRate 0 -> 30", "Port=49123 added"}},
        {"both keys missing, no line end at the end",
         "[TAGame.MatchStatsExporter_TA]\r\n; nothing yet",
         "[TAGame.MatchStatsExporter_TA]\r\n; nothing yet\r\nPacketSendRate=30\r\nPort=49123\r\n",
         {"PacketSendRate=30 added", "Port=49123 added"}},
        {"no section: added at the end",
         "[Core.System]\nPaths=../Content\n",
         "[Core.System]\nPaths=../Content\n[TAGame.MatchStatsExporter_TA]\nPacketSendRate=30\n"
         "Port=49123\n",
         {"PacketSendRate=30 added", "Port=49123 added"}},
        {"an empty file", "", kOn, {"PacketSendRate=30 added", "Port=49123 added"}},
        {"the game's floats: 0.000000 is off",
         "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=0.000000\r\nPort=49123\r\n",
         kOn,
         {"PacketSendRate 0.000000 -> 30"}},
        {"the game's floats: 60.0 is on",
         "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=60.0\r\nPort=49123\r\n",
         "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=60.0\r\nPort=49123\r\n",
         {}},
        {"below 0 is off too",
         "[TAGame.MatchStatsExporter_TA]\nPacketSendRate=-1\nPort=49123\n",
         "[TAGame.MatchStatsExporter_TA]\nPacketSendRate=30\nPort=49123\n",
         {"PacketSendRate -1 -> 30"}},
        {"lone CR line ends are lines, and added lines end so",
         "[TAGame.MatchStatsExporter_TA]\rPacketSendRate=0\r[Other]\rPort=1\r",
         "[TAGame.MatchStatsExporter_TA]\rPacketSendRate=30\rPort=49123\r[Other]\rPort=1\r",
         {"PacketSendRate 0 -> 30", "Port=49123 added"}},
    };
    for (const EditCase& c : cases) {
        // Both encodings must give the same list of changes in plain text; only the file's bytes
        // differ.
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (wide ? " (UTF-16)" : ""));
            std::string error;
            const auto edit = switchStreamOn(wide ? utf16(c.before) : c.before, 49123, error);
            // An empty result ends the test here with its reason, because edit is dereferenced on
            // the next lines.
            ASSERT_TRUE(edit) << error;
            EXPECT_EQ(edit->bytes, wide ? utf16(c.after) : c.after);
            EXPECT_EQ(edit->changes, c.changes);
        }
    }

    // This case stays out of the table, whose rows are also converted to UTF-16, where a UTF-8
    // mark would have no meaning.
    std::string error;
    const auto marked = switchStreamOn("\xEF\xBB\xBF" + kOff, 49123, error);
    ASSERT_TRUE(marked) << error;
    EXPECT_EQ(marked->bytes, "\xEF\xBB\xBF" + kOn) << "a UTF-8 byte-order mark stays";
}

TEST(SwitchStreamOn, RefusesWhatItCannotKeepWithThePlaceAndReason) {
    // The whole value must be a finite number: "inf" and "30 fps" are refused, although common
    // number parsers would accept the first and read 30 from the second. Lines are counted from 1,
    // in UTF-16 text as well. A UTF-16 text has an even number of bytes, so one more "x" makes it
    // odd. Without its mark, UTF-16 is taken for 8-bit text and fails at its first NUL, at offset
    // 1. The last row is one byte above the largest size.
    const struct {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"[TAGame.MatchStatsExporter_TA]\r\nPort=49123\r\nPacketSendRate=fast\r\n",
         "line 3: PacketSendRate is \"fast\", not a number"},
        {utf16("[TAGame.MatchStatsExporter_TA]\nPacketSendRate=inf\n"),
         "line 2: PacketSendRate is \"inf\", not a number"},
        {"[TAGame.MatchStatsExporter_TA]\nPacketSendRate=30 fps\n",
         "line 2: PacketSendRate is \"30 fps\", not a number"},
        {utf16(kOff) + "x", "UTF-16 text of an odd number of bytes"},
        {utf16(kOff).substr(2), "byte 1: a NUL byte"},
        {"\xFE\xFF", "UTF-16 big-endian"},
        {std::string(recorder::kLargestSettingFile + 1, ';'), "larger than 1024 KiB"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(switchStreamOn(c.bytes, 49123, error)) << c.error;
        // Found at position 0 means the error starts with the expected text; what follows it is
        // left open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// The game's install folder and the user's Documents as a player has them, in a fresh folder.
class EnableStatsApi : public ::testing::Test {
protected:
    fs::path game() const { return dir.path() / "game"; }
    // enableStatsApi is handed only the install folder and has to find this path below it by
    // itself.
    fs::path settingFile() const { return game() / "TAGame" / "Config" / "DefaultStatsAPI.ini"; }
    // The path comes from the recorder's own function, so these tests follow it if the place below
    // Documents changes. The file name alone is also written out in some expected messages.
    fs::path userFile() const { return recorder::userSettingFile(dir.path() / "Documents"); }
    void install(const std::string& bytes) { put(settingFile(), bytes); }
    // Creates the folders first, since the file's folder may not exist yet. Folders already there
    // are left alone, and an existing file gets the new bytes.
    static void put(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        writeFile(file, bytes);
    }
    // Returns the exit code: 0 when the stream is on afterwards, 1 when the request was refused or
    // failed. A test can pass its own replace function to make that single step fail.
    int run(const recorder::FileReplace& replace = system::replaceFile) {
        // Without this, a second run in the same test would be compared with the text of both.
        out.str("");
        err.str("");
        // The settings are the install folders to look in, whether the game must be found there,
        // and the Documents folder. With true, a missing install file is an error even when
        // Documents exists.
        return recorder::enableStatsApi({{game()}, true, dir.path() / "Documents"}, 49123, out, err,
                                        replace);
    }

    // googletest builds a new fixture object for each test, so neither files nor output carry over
    // from one test to the next.
    TempDir dir;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(EnableStatsApi, KeepsTheOldFileAsBakAndSaysToRestartTheGame) {
    const fs::path config = settingFile().parent_path();
    // Documents is not created in this test, so no user's file is made and the output speaks of
    // the install folder's file alone.
    install(utf16(kOff));
    // With .bak taken, the new backup must go to .bak2. Overwriting the earlier one would lose the
    // oldest copy of the settings.
    writeFile(config / "DefaultStatsAPI.ini.bak", "an earlier backup\n");
    EXPECT_EQ(run(), 0) << err.str();
    EXPECT_EQ(readFile(settingFile()), utf16(kOn));
    EXPECT_EQ(readFile(config / "DefaultStatsAPI.ini.bak"), "an earlier backup\n");
    EXPECT_EQ(readFile(config / "DefaultStatsAPI.ini.bak2"), utf16(kOff));
    EXPECT_EQ(out.str(), settingFile().string() + ": PacketSendRate 0 -> 30; the old file is " +
                             (config / "DefaultStatsAPI.ini.bak2").string() +
                             "\nRestart the game: it reads these settings only when it starts.\n");
    EXPECT_EQ(err.str(), "");

    // The second run finds the rate at 30 and writes nothing: no further backup appears in the
    // listing, and no line asks for a restart.
    EXPECT_EQ(run(), 0) << "on already";
    EXPECT_EQ(out.str(), settingFile().string() + ": the stream is on already, at port 49123\n");
    EXPECT_EQ(listTree(config),
              (std::vector<std::string>{"DefaultStatsAPI.ini", "DefaultStatsAPI.ini.bak",
                                        "DefaultStatsAPI.ini.bak2"}));
}

TEST_F(EnableStatsApi, AFileNotFoundOrNotReadChangesNothing) {
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(err.str(), "scorvane-recorder: the game's setting file is not found (looked for " +
                             settingFile().string() + "); nothing changed\n");
    // Neither the install folder nor Documents is created by a run that finds nothing to edit.
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{});

    // A key without a value is refused as "not a number" instead of being read as 0, which would
    // count as off and be replaced by 30.
    const std::string broken = "[TAGame.MatchStatsExporter_TA]\nPacketSendRate=\n";
    install(broken);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(err.str(), "scorvane-recorder: " + settingFile().string() +
                             ": line 2: PacketSendRate is \"\", not a number\n"
                             "scorvane-recorder: nothing changed\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(readFile(settingFile()), broken);
    EXPECT_EQ(listTree(settingFile().parent_path()),
              std::vector<std::string>{"DefaultStatsAPI.ini"});
}

// The user's own file is edited beside the install folder's.
TEST_F(EnableStatsApi, EditsTheUsersFileToo) {
    install(kOff);
    // The two files differ in encoding on purpose: each must come back in its own, with the same
    // change.
    put(userFile(), utf16(kOff));
    EXPECT_EQ(run(), 0) << err.str();
    EXPECT_EQ(readFile(settingFile()), kOn);
    EXPECT_EQ(readFile(userFile()), utf16(kOn));
    // Searched for, not compared whole, because out also holds the line about the install folder's
    // file.
    EXPECT_NE(out.str().find(userFile().string() + ": PacketSendRate 0 -> 30"), std::string::npos)
        << out.str();
}

// Whatever is wrong with one file, none is changed, and each wrong one is named with why.
TEST_F(EnableStatsApi, ChangesNoFileWhenOneCannotBeEdited) {
    // The link's target and the expected message both use this text. Nothing is ever created at
    // the path.
    const std::string missingTarget = (dir.path() / "elsewhere.ini").string();
    const struct {
        const char* name;
        // Run inside the loop, after the folders have been put back to their starting state, so
        // that no row sees what an earlier one left.
        std::function<void()> setUp;
        std::string says; // after "scorvane-recorder: "
    } cases[] = {
        {"the user's file is bad",
         [this] { put(userFile(), "[TAGame.MatchStatsExporter_TA]\nPacketSendRate=x\n"); },
         "TAStatsAPI.ini: line 2: PacketSendRate is \"x\", not a number\n"
         "scorvane-recorder: nothing changed\n"},
        {"a folder at the user's file's name", [this] { fs::create_directories(userFile()); },
         "TAStatsAPI.ini: a folder, not the setting file\nscorvane-recorder: nothing changed\n"},
        {"a link to nothing at the user's file's name",
         [&] {
             // A link can only be made in a folder that exists, and the loop has just removed
             // Documents.
             fs::create_directories(userFile().parent_path());
             fs::create_symlink(missingTarget, userFile());
         },
         "TAStatsAPI.ini: a link to " + missingTarget +
             ", which is not there\nscorvane-recorder: nothing changed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Documents goes first, with whatever the row before put there, then the install file is
        // written anew, so each row differs from a good state only by its own setup.
        fs::remove_all(dir.path() / "Documents");
        install(kOff);
        // Only the setup is inside the try. A system that does not let this user create links
        // skips the row, while an exception thrown by run still fails the test.
        try {
            c.setUp();
        } catch (const fs::filesystem_error&) {
            continue; // no links here
        }
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(out.str(), "");
        // The expected text begins at the file name, because the message puts the full path
        // between the program's name and it.
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        // This file could have been edited without trouble. It stays off because all files are
        // checked before the first one is replaced.
        EXPECT_EQ(readFile(settingFile()), kOff);
        // Not even a backup may be left beside it.
        EXPECT_EQ(listTree(settingFile().parent_path()),
                  std::vector<std::string>{"DefaultStatsAPI.ini"});
    }
}

// A step that fails leaves the file as it was, and nothing beside it.
TEST_F(EnableStatsApi, AFailedReplaceOrNoFreeBackupNameLeavesTheFileAsItWas) {
    install(kOff);
    // Takes the same two paths as the real replace, touches neither file and reports a refusal, as
    // a system would for a protected folder.
    const auto failing = [](const fs::path&, const fs::path&) -> system::Result<void> {
        return system::Failure{std::make_error_code(std::errc::permission_denied),
                               "Access is denied."};
    };
    EXPECT_EQ(run(failing), 1);
    // The system's own text is put in as it is, with its full stop, which is why ".;" stands in
    // the expected line.
    EXPECT_EQ(err.str(), "scorvane-recorder: " + settingFile().string() +
                             ": cannot be replaced: Access is denied.; it is as it was (a folder "
                             "below Program Files needs the rights of an administrator)\n");
    EXPECT_EQ(readFile(settingFile()), kOff);
    // The listing holds the setting file alone, so what was written beside it for the failed
    // replace has been removed again.
    EXPECT_EQ(listTree(settingFile().parent_path()),
              std::vector<std::string>{"DefaultStatsAPI.ini"});

    // Takes every backup name. The first is .bak and the second .bak2, so there is no .bak1 in the
    // series, and the last is .bak99, as the message says.
    for (int copy = 1; copy <= recorder::kMostBackups; ++copy) {
        writeFile(settingFile().string() + (copy == 1 ? ".bak" : ".bak" + std::to_string(copy)),
                  "");
    }
    // This run uses the real replace, so the lack of a free name is all that can stop it. It must
    // stop before the setting file is touched.
    EXPECT_EQ(run(), 1);
    EXPECT_NE(err.str().find("no free name for its backup (.bak to .bak99 are taken)"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(readFile(settingFile()), kOff);
}

// An install folder below Program Files cannot be written without an administrator: the user's
// file, made when missing, switches the stream on, and the install folder's file is left as it
// is, without a failure.
TEST_F(EnableStatsApi, SwitchesTheStreamOnInTheUsersFileWhenTheInstallFolderIsReadOnly) {
    // The install folder's file alone cannot be replaced, as below Program Files.
    const auto readOnly = [this](const fs::path& from, const fs::path& to) -> system::Result<void> {
        // The refusal depends on the target path alone, so the user's file still goes through the
        // real replace.
        if (to == settingFile()) {
            return system::Failure{std::make_error_code(std::errc::permission_denied),
                                   "Access is denied."};
        }
        return system::replaceFile(from, to);
    };
    const struct {
        const char* name;
        std::optional<std::string> userBefore; // nothing: no user's file
        // The encoding is part of this: a file made from nothing is 8-bit text with CR LF, the
        // same bytes as kOn, while an existing UTF-16 file stays UTF-16.
        std::string userAfter;
        std::string userSays; // after the user's file's name
    } cases[] = {
        {"no user's file", std::nullopt, kOn, ": made, with PacketSendRate=30 and Port=49123\n"},
        {"a user's file switched off", utf16(kOff), utf16(kOn),
         ": PacketSendRate 0 -> 30; the old file is " + userFile().string() + ".bak\n"},
        {"a user's file switched on", kOn, kOn, ": the stream is on already, at port 49123\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the temporary folder itself with all its content; the next line creates it again
        // on the way to Documents.
        fs::remove_all(dir.path());
        // The folder has to be there for the user's file to be made. In the tests above without
        // Documents, none appears.
        fs::create_directories(dir.path() / "Documents");
        install(kOff);
        if (c.userBefore) {
            put(userFile(), *c.userBefore);
        }
        // The exit code is 0 and err stays empty although one replace was refused, because the
        // user's file is enough to switch the stream on.
        EXPECT_EQ(run(readOnly), 0) << err.str();
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(readFile(userFile()), c.userAfter);
        EXPECT_EQ(readFile(settingFile()), kOff);
        EXPECT_EQ(listTree(settingFile().parent_path()),
                  std::vector<std::string>{"DefaultStatsAPI.ini"});
        const std::string said = out.str();
        // At position 0, so the user's file is told first. The line about the install folder's
        // file counts on that order when it says "the user's file above".
        EXPECT_EQ(said.find(userFile().string() + c.userSays), 0) << said;
        EXPECT_NE(said.find(settingFile().string() +
                            ": left as it is (cannot be replaced: Access is denied.; writing "
                            "there needs an administrator); the user's file above switches the "
                            "stream on\n"),
                  std::string::npos)
            << said;
    }

    // Without the game in its default folders, the user's file alone is enough; a folder
    // named by --game-folder must hold the game.
    fs::remove_all(dir.path());
    fs::create_directories(dir.path() / "Documents");
    // run asks for the game to be found, so this fails although Documents is there, and the user's
    // file must not be made on the way.
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(err.str().find("scorvane-recorder: the game's setting file is not found"), 0)
        << err.str();
    EXPECT_FALSE(fs::exists(userFile()));
    // The next call does not go through run, so the text of the failed run is cleared here.
    out.str("");
    err.str("");
    // The same folders, with the game no longer required: the user's file is made and the exit
    // code turns to 0.
    EXPECT_EQ(
        recorder::enableStatsApi({{game()}, false, dir.path() / "Documents"}, 49123, out, err), 0)
        << err.str();
    EXPECT_EQ(readFile(userFile()), kOn);
    EXPECT_EQ(out.str(), userFile().string() +
                             ": made, with PacketSendRate=30 and Port=49123\n"
                             "Restart the game: it reads these settings only when it starts.\n");

    // A writable install folder is switched on beside the user's file.
    fs::remove_all(dir.path());
    // The user's file is missing and the install folder can be written: one is made, the other
    // edited, and both end as kOn.
    fs::create_directories(dir.path() / "Documents");
    install(kOff);
    EXPECT_EQ(run(), 0) << err.str();
    EXPECT_EQ(readFile(userFile()), kOn);
    EXPECT_EQ(readFile(settingFile()), kOn);
}

// Each line of a refusal names the program that gives it.
TEST_F(EnableStatsApi, NamesTheProgramItRunsIn) {
    // Without a Documents folder in the settings there is no user's file to fall back on, so the
    // missing install file decides the result.
    EXPECT_EQ(recorder::enableStatsApi({{game()}, true, std::nullopt}, 49123, out, err,
                                       system::replaceFile, "scorvane"),
              1);
    EXPECT_EQ(err.str().find("scorvane: the game's setting file is not found"), 0) << err.str();

    install(kOff);
    std::ostringstream said;
    // The check writes to its own stream, so its hint is not mixed with the refusal already in
    // err.
    recorder::StreamSwitchCheck check({{game()}, true, std::nullopt}, said, "scorvane");
    check.check();
    EXPECT_NE(said.str().find("close the game and run scorvane --enable-stats-api"),
              std::string::npos)
        << said.str();
}

// The tray hears at every look whether the stream is off, though the line is said once, and
// hears it on again once it is switched on.
TEST_F(EnableStatsApi, TheSwitchCheckTellsEachLookWhetherTheStreamIsOff) {
    install(kOff);
    std::ostringstream said;
    // One entry for each look, true when the stream was found off.
    std::vector<bool> found;
    recorder::StreamSwitchCheck check({{game()}, true, std::nullopt}, said, "scorvane",
                                      [&](bool off) { found.push_back(off); });
    check.check();
    check.check();
    // Two looks have found the stream off by now, yet the hint may stand in the output only once.
    EXPECT_EQ(occurrences(said.str(), "--enable-stats-api"), 1u) << said.str();
    EXPECT_EQ(recorder::enableStatsApi({{game()}, true, std::nullopt}, 49123, out, err), 0)
        << err.str();
    // The file changed between the looks, so this one has to read it again to answer false.
    check.check();
    EXPECT_EQ(found, (std::vector<bool>{true, true, false}));
}

// --game-folder naming the file itself is told plainly.
TEST_F(EnableStatsApi, AGameFolderThatIsTheSettingFile) {
    install(kOff);
    out.str("");
    err.str("");
    // The path given is the very file that would be edited. It is still refused, with a message of
    // its own in place of "not found".
    EXPECT_EQ(recorder::enableStatsApi({{settingFile()}, true, std::nullopt}, 49123, out, err), 1);
    EXPECT_EQ(err.str(), "scorvane-recorder: --game-folder " + settingFile().string() +
                             " is a file; give the folder the game is installed in, the one "
                             "holding TAGame; nothing changed\n");
    EXPECT_EQ(readFile(settingFile()), kOff);
}

#if !defined(_WIN32)
// A setting file that is a link stays one: the file it names is edited, its backup beside it.
TEST_F(EnableStatsApi, ALinkStaysALink) {
    // The target has another name and another folder than the link, so the checks can tell which
    // of the two paths was used.
    put(dir.path() / "real" / "stats.ini", kOff);
    fs::create_directories(settingFile().parent_path());
    fs::create_symlink(dir.path() / "real" / "stats.ini", settingFile());
    EXPECT_EQ(run(), 0) << err.str();
    // Replacing at the link's own path would put a plain file there and leave the real one
    // unchanged.
    EXPECT_TRUE(fs::is_symlink(settingFile()));
    EXPECT_EQ(readFile(dir.path() / "real" / "stats.ini"), kOn);
    // The backup takes its name from the target, stats.ini, not from the link.
    EXPECT_EQ(readFile(dir.path() / "real" / "stats.ini.bak"), kOff);
}
#endif

} // namespace
} // namespace scorvane::test
