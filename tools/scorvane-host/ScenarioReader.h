#pragma once

#include "simhost/SimGame.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace scorvane::tool {

// Setting names and values, in the order the file writes them.
using SettingValues = std::vector<std::pair<std::string, std::string>>;

// The host fires its match-ended event while this is the online game; nullopt: none.
struct MatchEndStep {
    std::optional<sim::Match> match;
};

// The user types these on the console, one after the other.
struct SetStep {
    SettingValues values;
};

using Step = std::variant<MatchEndStep, SetStep>;

struct Scenario {
    SettingValues settings; // held by the host before the plug-in loads
    std::vector<Step> steps;
};

// What a scenario may be: deeper nesting or a larger file is refused before it is parsed,
// so a hostile file costs neither time nor memory beyond these.
inline constexpr std::size_t kMaxScenarioDepth = 64;
inline constexpr std::size_t kMaxScenarioBytes = 16 * 1024 * 1024;

// What is wrong with a scenario file, as "FILE: LOCATION: FAULT" (LOCATION is a JSON path
// such as steps[2].match_end.players[1].team, "top level", or a line and column).
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// fileName only names the file in messages. Throws ScenarioError.
Scenario readScenario(const std::string& fileName, const std::string& jsonText);

// Throws ScenarioError, naming the file by path.
Scenario loadScenarioFile(const std::string& path);

// Reads the file at path but names it shownName in messages: the name the user typed, when
// the file was found somewhere else.
Scenario loadScenarioFile(const std::string& path, const std::string& shownName);

} // namespace scorvane::tool
