#pragma once

#include "ScenarioReader.h"

#include <iosfwd>
#include <string>

namespace scorvane::tool {

// scorvane-host's exit statuses.
enum ExitStatus : int {
    ranToEnd = 0,
    moduleNotLoadable = 1,
    badUsageOrScenario = 2,
    pluginFailed = 3,
};

// Loads the module into a fresh simulated host holding the scenario's settings, plays the
// steps in order and unloads it. Every line the plug-in logs goes to console, the host's own
// messages to messages. scenarioName names the scenario in messages.
ExitStatus playScenario(const Scenario& scenario, const std::string& scenarioName,
                        const std::string& pluginPath, std::ostream& console,
                        std::ostream& messages);

} // namespace scorvane::tool
