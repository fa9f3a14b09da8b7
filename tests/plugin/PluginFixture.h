#pragma once

#include "TempDir.h"
#include "simhost/ModuleLoader.h"
#include "simhost/SimHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::test {

inline constexpr const char* kMatchEnded = "Function TAGame.GameEvent_Soccar_TA.OnMatchEnded";

// What a line of the file ends with: text-mode output on Windows writes CR LF.
#if defined(_WIN32)
inline constexpr const char* kEol = "\r\n";
#else
inline constexpr const char* kEol = "\n";
#endif

inline const std::string kHeader =
    "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,Team Score,"
    "Win,MMR";

// The module loaded into a simulated host whose save folder is a fresh folder.
class PluginFixture : public ::testing::Test {
protected:
    // Loads the module; savePath defaults to "<fresh folder>/".
    void load(std::optional<std::string> savePath = std::nullopt);

    // Fires the match-ended event with the match as the online game (nullopt: none) and
    // returns the console lines it produced.
    std::vector<std::string> endMatch(std::optional<sim::Match> match,
                                      const std::string& argument = kMatchEnded);

    // The save folder with its trailing "/".
    std::string savePath() const { return dir.path().generic_string() + "/"; }

    // Empties the save folder, so a match can be recorded again under the same name.
    void clearSaveFolder();

    // Every .csv file below the save folder, relative to it.
    std::vector<std::string> csvFiles() const;

    TempDir dir;
    sim::Host host;
    std::unique_ptr<sim::LoadedPlugin> plugin;
};

// The ranked doubles match used across tests: Nova7 (team 0) beats Quill (team 1) 3-1.
sim::Match alphaMatch();

// "YYYYMMDDThhmmss" at the start of a file name, checked for shape; empty if it has none.
std::string stampOf(const std::string& fileName);

// "YYYY-MM-DD", the date folder of a "YYYYMMDDThhmmss" stamp.
std::string dateOf(const std::string& stamp);

} // namespace scorvane::test
