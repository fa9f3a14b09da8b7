#include "StatsApiSettings.h"

#include "Files.h"
#include "TempDir.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

using recorder::switchStreamOn;
namespace fs = std::filesystem;

std::string utf16(const std::string& text) {
    return utf16WithMark(text);
}

const std::string kOff = "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=0\r\nPort=49123\r\n";
const std::string kOn = "[TAGame.MatchStatsExporter_TA]\r\nPacketSendRate=30\r\nPort=49123\r\n";

struct EditCase {
    const char* name;
    std::string before;
    std::string after;
    std::vector<std::string> changes;
};

// Each case is also run in UTF-16: the same text in the other encoding.
TEST(SwitchStreamOn, ChangesOnlyTheTwoValuesAndKeepsEveryOtherByte) {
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
    };
    for (const EditCase& c : cases) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (wide ? " (UTF-16)" : ""));
            std::string error;
            const auto edit = switchStreamOn(wide ? utf16(c.before) : c.before, 49123, error);
            ASSERT_TRUE(edit) << error;
            EXPECT_EQ(edit->bytes, wide ? utf16(c.after) : c.after);
            EXPECT_EQ(edit->changes, c.changes);
        }
    }

    std::string error;
    const auto marked = switchStreamOn("\xEF\xBB\xBF" + kOff, 49123, error);
    ASSERT_TRUE(marked) << error;
    EXPECT_EQ(marked->bytes, "\xEF\xBB\xBF" + kOn) << "a UTF-8 byte-order mark stays";
}

TEST(SwitchStreamOn, RefusesWhatItCannotKeepWithThePlaceAndReason) {
    const struct {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"[TAGame.MatchStatsExporter_TA]\r\nPort=49123\r\nPacketSendRate=fast\r\n",
         "line 3: PacketSendRate is \"fast\", not a whole number"},
        {utf16("[TAGame.MatchStatsExporter_TA]\nPacketSendRate=-1\n"),
         "line 2: PacketSendRate is \"-1\", not a whole number"},
        {utf16(kOff) + "x", "UTF-16 text of an odd number of bytes"},
        {utf16(kOff).substr(2), "byte 1: a NUL byte"},
        {"\xFE\xFF", "UTF-16 big-endian"},
        {std::string(recorder::kLargestSettingFile + 1, ';'), "larger than 1024 KiB"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(switchStreamOn(c.bytes, 49123, error)) << c.error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// The game's install folder as a player has it, in a fresh folder.
class EnableStatsApi : public ::testing::Test {
protected:
    fs::path settingFile() const {
        return dir.path() / "TAGame" / "Config" / "DefaultStatsAPI.ini";
    }
    void install(const std::string& bytes) {
        fs::create_directories(settingFile().parent_path());
        writeFile(settingFile(), bytes);
    }
    int run() {
        out.str("");
        err.str("");
        return recorder::enableStatsApi(dir.path(), 49123, out, err);
    }

    TempDir dir;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(EnableStatsApi, KeepsTheOldFileAsBakAndSaysToRestartTheGame) {
    const fs::path config = settingFile().parent_path();
    install(utf16(kOff));
    writeFile(config / "DefaultStatsAPI.ini.bak", "an earlier backup\n");
    EXPECT_EQ(run(), 0) << err.str();
    EXPECT_EQ(readFile(settingFile()), utf16(kOn));
    EXPECT_EQ(readFile(config / "DefaultStatsAPI.ini.bak"), "an earlier backup\n");
    EXPECT_EQ(readFile(config / "DefaultStatsAPI.ini.bak2"), utf16(kOff));
    EXPECT_EQ(out.str(), settingFile().string() + ": PacketSendRate 0 -> 30; the old file is " +
                             (config / "DefaultStatsAPI.ini.bak2").string() +
                             "\nRestart the game: it reads these settings only when it starts.\n");
    EXPECT_EQ(err.str(), "");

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
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{});

    const std::string broken = "[TAGame.MatchStatsExporter_TA]\nPacketSendRate=\n";
    install(broken);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(err.str(), "scorvane-recorder: " + settingFile().string() +
                             ": line 2: PacketSendRate is \"\", not a whole number\n"
                             "scorvane-recorder: nothing changed\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(readFile(settingFile()), broken);
    EXPECT_EQ(listTree(settingFile().parent_path()),
              std::vector<std::string>{"DefaultStatsAPI.ini"});
}

} // namespace
} // namespace scorvane::test
