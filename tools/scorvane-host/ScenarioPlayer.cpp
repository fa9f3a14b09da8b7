#include "ScenarioPlayer.h"

#include "simhost/ModuleLoader.h"
#include "simhost/SimHost.h"

#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace scorvane::tool {
namespace {

const std::string matchEnded = "Function TAGame.GameEvent_Soccar_TA.OnMatchEnded";

// What a plug-in threw, for a message.
std::string currentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

// As a console answers a name nobody registered: the value goes nowhere.
void reportUnknownSetting(std::ostream& messages, const std::string& at, const std::string& name) {
    messages << "scorvane-host: " << at << ": no setting variable named \"" << name
             << "\"; nothing changed\n";
}

void play(sim::Host& host, const MatchEndStep& step, const std::string&, std::ostream&) {
    host.setOnlineGame(step.match);
    host.fireEvent(matchEnded, matchEnded);
    host.setOnlineGame(std::nullopt);
}

void play(sim::Host& host, const SetStep& step, const std::string& at, std::ostream& messages) {
    for (const auto& [name, value] : step.values) {
        if (!host.setSetting(name, value)) {
            reportUnknownSetting(messages, at + ".set", name);
        }
    }
}

} // namespace

ExitStatus playScenario(const Scenario& scenario, const std::string& scenarioName,
                        const std::string& pluginPath, std::ostream& console,
                        std::ostream& messages) {
    sim::Host host;
    for (const auto& [name, value] : scenario.settings) {
        host.restoreSetting(name, value);
    }
    host.setConsoleSink([&console](const std::string& line) {
        console << line << '\n' << std::flush;
    });

    std::optional<sim::LoadedPlugin> plugin;
    try {
        plugin.emplace(pluginPath, host);
    } catch (const sim::LoadError& error) {
        // An onLoad failure lands here too: the loader reports it as a module that did not load.
        messages << "scorvane-host: " << error.what() << '\n';
        return moduleNotLoadable;
    } catch (...) {
        messages << "scorvane-host: " << pluginPath << ": " << currentException() << '\n';
        return moduleNotLoadable;
    }

    // A restored value waits for a variable of its name; once the plug-in has registered
    // its own, a value still waiting is most likely a misspelt name.
    for (const auto& [name, value] : scenario.settings) {
        if (!host.setting(name)) {
            reportUnknownSetting(messages, scenarioName + ": settings", name);
        }
    }

    ExitStatus status = ranToEnd;
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
        const std::string at = scenarioName + ": steps[" + std::to_string(i) + "]";
        try {
            std::visit([&](const auto& step) { play(host, step, at, messages); },
                       scenario.steps[i]);
        } catch (...) {
            // onUnload must not see the game the failed step left behind.
            host.setOnlineGame(std::nullopt);
            messages << "scorvane-host: " << at << ": the plug-in failed: " << currentException()
                     << '\n';
            status = pluginFailed;
            break;
        }
    }

    try {
        plugin->unload();
    } catch (...) {
        // The loader's message names the module and what failed (onUnload or deleteMe).
        messages << "scorvane-host: " << currentException() << '\n';
        status = pluginFailed;
    }
    return status;
}

} // namespace scorvane::tool
