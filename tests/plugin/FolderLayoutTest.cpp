#include "PluginFixture.h"

#include "Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

const std::string kWritten = "CSV file successfully written";

class FolderLayout : public PluginFixture {
protected:
    void turnOn(bool on = true) { host.setSetting("scorvane_save_structure", on ? "1" : "0"); }

    // The one .csv file whose name ends in `suffix`, relative to the save folder.
    std::string fileEndingIn(const std::string& suffix) {
        std::string found;
        for (const auto& file : csvFiles()) {
            if (file.size() >= suffix.size() &&
                file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
                EXPECT_TRUE(found.empty()) << "two files end in " << suffix;
                found = file;
            }
        }
        EXPECT_FALSE(found.empty()) << "no file ends in " << suffix;
        return found;
    }
};

TEST_F(FolderLayout, EachFolderIsMadeWhenFirstNeededAndAnnouncedOnce) {
    load();
    turnOn();

    const auto firstLines = endMatch(alphaMatch());
    const auto first = fileEndingIn("_Alpha_Ranked_WIN_3-1.csv");
    const auto date = dateOf(stampOf(first));
    EXPECT_EQ(first.substr(0, 24), date + "/Alpha_Ranked/") << "date folder from the stamp";
    EXPECT_EQ(firstLines, (std::vector<std::string>{
                              savePath() + date + "/ directory created",
                              savePath() + date + "/Alpha_Ranked/ directory created",
                              kWritten,
                          }));

    auto unranked = alphaMatch(); // same title, not ranked: a folder of its own
    unranked.playlist = sim::Playlist{"Alpha", 0};
    EXPECT_EQ(endMatch(unranked), (std::vector<std::string>{
                                      savePath() + date + "/Alpha/ directory created", kWritten}));
    EXPECT_EQ(fileEndingIn("_Alpha_WIN_3-1.csv").substr(0, 17), date + "/Alpha/");

    auto again = alphaMatch(); // both folders known: nothing but the success line
    again.teamScores = {5, 0};
    EXPECT_EQ(endMatch(again), std::vector<std::string>{kWritten});
    EXPECT_EQ(fileEndingIn("_Alpha_Ranked_WIN_5-0.csv").substr(0, 24), date + "/Alpha_Ranked/");
}

TEST_F(FolderLayout, TheSettingIsReadAfreshAtEveryMatchEnd) {
    load();
    auto match = alphaMatch();
    const struct {
        bool on;
        int ownScore;
    } steps[] = {{false, 1}, {true, 2}, {false, 3}, {true, 4}};
    for (const auto& step : steps) {
        turnOn(step.on);
        match.teamScores = {step.ownScore, 0};
        endMatch(match);
        const auto file =
            fileEndingIn("_Alpha_Ranked_WIN_" + std::to_string(step.ownScore) + "-0.csv");
        const bool inFolders = file.find('/') != std::string::npos;
        EXPECT_EQ(inFolders, step.on) << file;
    }
    EXPECT_EQ(csvFiles().size(), 4u) << "earlier files stay where they are";
}

// Save paths that each put the dated folders somewhere of their own.
struct Layout {
    const char* name;
    std::string typed;  // the save path, after the fresh folder's path unless currentFolder
    bool currentFolder; // the empty save path, with the fresh folder as the current one
    sim::Playlist playlist;
    std::string mode; // as the folder and file name show it
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

const Layout kLayouts[] = {
    // Without its slash the save path is the start of each dated folder's name.
    {"WithoutSlash", "/stats", false, {"Alpha", 1}, "Alpha_Ranked"},
    {"EmptyInTheCurrentFolder", "", true, {"Alpha", 1}, "Alpha_Ranked"},
};

class FolderLayouts : public FolderLayout, public ::testing::WithParamInterface<Layout> {
    const CurrentFolder inTheFreshFolder_{dir.path()};
};

TEST_P(FolderLayouts, MakeTheDateAndModeFoldersWhereThePathLeads) {
    const Layout& layout = GetParam();
    const std::string typed =
        layout.currentFolder ? "" : dir.path().generic_string() + layout.typed;
    load(typed);
    turnOn();
    auto match = alphaMatch();
    match.playlist = layout.playlist;
    const auto lines = endMatch(match);

    const auto file = fileEndingIn("_" + layout.mode + "_WIN_3-1.csv");
    const auto stamp = stampOf(file);
    const auto date = dateOf(stamp);
    // The save path as a prefix of the names below the fresh folder: "stats", or nothing.
    const std::string prefix = layout.typed.empty() ? "" : layout.typed.substr(1);
    const auto dated = prefix + date + "/";
    const auto modeFolder = dated + layout.mode + "/";
    std::vector<std::string> tree = {dated, modeFolder,
                                     modeFolder + stamp + "_" + layout.mode + "_WIN_3-1.csv"};
    if (prefix == "stats") {
        tree.insert(tree.begin(), "stats/"); // made at load, and left empty
    }
    EXPECT_EQ(listTree(dir.path()), tree);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         typed + date + "/ directory created",
                         typed + date + "/" + layout.mode + "/ directory created",
                         kWritten,
                     }));
    const auto column = layout.playlist.title + (layout.playlist.ranked != 0 ? "_Ranked" : "");
    EXPECT_NE(readFile(dir.path() / file).find("," + column + ","), std::string::npos)
        << "the column keeps the title";
}

INSTANTIATE_TEST_SUITE_P(SavePaths, FolderLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FolderLayout, EveryTitleGetsAFolderOfItsOwnAndKeepsItsFileName) {
    // Windows refuses some characters and drops a name's trailing dots and spaces; "." and ".."
    // name folders that are there already.
    const struct {
        std::string title;
        std::string folder;
        std::string inFileName;
    } cases[] = {
        {"Hoops: 2v2/Beta?", "Hoops_ 2v2_Beta_", "Hoops_ 2v2_Beta_"},
        {"..", "__", ".."},
        {".", "_", "."},
        {"Doubles.", "Doubles_", "Doubles."},
        {"Snow Day ", "Snow Day_", "Snow Day "},
    };
    load();
    turnOn();
    for (const auto& c : cases) {
        clearSaveFolder();
        auto match = alphaMatch();
        match.playlist = sim::Playlist{c.title, 0};
        const auto lines = endMatch(match);
        const auto file = fileEndingIn("_" + c.inFileName + "_WIN_3-1.csv");
        const auto name = file.substr(file.rfind('/') + 1);
        const auto date = dateOf(stampOf(name));
        EXPECT_EQ(file, date + "/" + c.folder + "/" + name);
        ASSERT_EQ(lines.size(), 3u) << c.title;
        EXPECT_EQ(lines[1], savePath() + date + "/" + c.folder + "/ directory created");
        EXPECT_NE(readFile(dir.path() / file).find("," + c.title + ","), std::string::npos)
            << "the column keeps the title";
    }
}

} // namespace
} // namespace scorvane::test
