// scorvane-host: loads the plug-in module into the simulated host and plays a scenario file
// against it. See docs/simulated-host.md for the command line and the scenario format.

#include "ScenarioPlayer.h"
#include "ScenarioReader.h"
#include "platform/CommandLine.h"
#include "system/KnownFolders.h"
#include "system/SharedLibrary.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace scorvane::tool;

namespace {

// Used both for the default module path and for the --plugin help text, so the two cannot
// disagree.
const std::string moduleFileName =
    std::string("ScorvanePlugin") + scorvane::system::kSharedLibrarySuffix;

const std::string synopsis = "usage: scorvane-host [-C DIR] [--plugin PATH] SCENARIO.json\n";

const std::string description =
    "Loads the plug-in module into the simulated host and plays a scenario file\nagainst it.";

const std::string footer =
    "A relative SCENARIO.json or PATH is looked for in DIR, then in the folder started in.\n"
    "Exit status: 0 the scenario ran to its end, 1 the module cannot be loaded,\n"
    "2 bad usage or a bad scenario file, 3 the plug-in failed during the scenario.";

struct Arguments {
    std::optional<std::string> directory;
    std::optional<std::string> plugin;
    std::string scenario;
};

// Nothing, with the exit status set, when the program is to stop here.
std::optional<Arguments> parseArguments(const std::vector<std::string>& args, int& status) {
    // Usage errors return the command line's own status, which run() passes on as the exit status.
    // The two numbers must therefore stay equal, or the footer's promise about status 2 would
    // break.
    static_assert(scorvane::platform::kBadUsage == badUsageOrScenario);
    scorvane::platform::CommandLine commandLine("scorvane-host", description, synopsis, footer);
    auto& app = commandLine.app();
    Arguments result;
    // A list, though one file is wanted, so that a second name can be refused below with a message
    // that quotes both.
    std::vector<std::string> scenarios;
    app.add_option("-C", result.directory,
                   "change into DIR first; it plays the game's working folder,\n"
                   "so relative save paths resolve against it")
        ->type_name("DIR");
    app.add_option("--plugin", result.plugin,
                   "the module to load (default: " + moduleFileName + "\nnext to this program)")
        ->type_name("PATH");
    app.add_option("SCENARIO.json", scenarios)->group("");
    if (!commandLine.parse(args, status)) {
        return std::nullopt;
    }
    for (const auto& [option, value] :
         {std::pair{"-C", &result.directory}, std::pair{"--plugin", &result.plugin}}) {
        // An option that was not given is nullopt and passes; one given with an empty value is
        // refused here, before the empty path can reach the folder change or the loader.
        if (*value && (*value)->empty()) {
            status = commandLine.usageError(std::string(option) + " needs a non-empty value");
            return std::nullopt;
        }
    }
    if (scenarios.empty()) {
        status = commandLine.usageError("no scenario file given");
        return std::nullopt;
    }
    if (scenarios.size() > 1) {
        status = commandLine.usageError("one scenario file at a time: \"" + scenarios[0] +
                                        "\" and \"" + scenarios[1] + "\" given");
        return std::nullopt;
    }
    if (scenarios.front().empty()) {
        status = commandLine.usageError("the scenario file name is empty");
        return std::nullopt;
    }
    result.scenario = scenarios.front();
    return result;
}

// The folder this program's own file is in.
fs::path programFolder(const char* argv0) {
    auto folder = scorvane::system::programFolder(argv0);
    // Becomes an exception, which main() reports with the status for a module that cannot be
    // loaded.
    if (!folder) {
        throw std::runtime_error("cannot find the program's own file: " + folder.error());
    }
    return *folder;
}

// A relative name the user typed: in -C's folder if it is there, else in the folder the
// program was started in, where the user most likely meant it.
std::string resolve(const std::string& name, const fs::path& startFolder, bool changedFolder) {
    const fs::path path(name);
    std::error_code error;
    // Without -C both folders are the same, so there is nothing to choose. With it, the working
    // folder has already changed and exists() looks in DIR. A lookup that fails with an error
    // counts as not found.
    if (!changedFolder || path.is_absolute() || fs::exists(path, error)) {
        return name;
    }
    const fs::path fromStart = startFolder / path;
    if (fs::exists(fromStart, error)) {
        return fromStart.string();
    }
    // Found in neither place: the name goes back as typed, and whoever opens it reports the
    // failure.
    return name;
}

int run(int argc, char** argv) {
    int status = ranToEnd;
    const auto parsed =
        parseArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), status);
    if (!parsed) {
        return status;
    }
    const Arguments& args = *parsed;
    // Before the folder changes: argv[0] may be relative to it.
    const fs::path startFolder = fs::current_path();
    const fs::path ownFolder = programFolder(argc > 0 ? argv[0] : "scorvane-host");

    if (args.directory) {
        std::error_code error;
        // From here on relative paths resolve against DIR, also for the plug-in once it runs in
        // this process. startFolder keeps the old folder for resolve().
        fs::current_path(*args.directory, error);
        if (error) {
            std::cerr << "scorvane-host: cannot change into \"" << *args.directory
                      << "\": " << error.message() << '\n';
            return badUsageOrScenario;
        }
    }
    const bool changedFolder = args.directory.has_value();

    Scenario scenario;
    // Only scenario faults become status 2 here; other exceptions go on to main(). The file is
    // read completely before the module is touched, so a bad scenario never gets the plug-in
    // loaded.
    try {
        scenario =
            loadScenarioFile(resolve(args.scenario, startFolder, changedFolder), args.scenario);
    } catch (const ScenarioError& error) {
        std::cerr << "scorvane-host: " << error.what() << '\n';
        return badUsageOrScenario;
    }

    // The default is tied to the program's own folder and does not go through resolve(), so -C has
    // no influence on it.
    std::string plugin = (ownFolder / moduleFileName).string();
    if (args.plugin) {
        plugin = resolve(*args.plugin, startFolder, changedFolder);
        // A bare file name would send the loader searching the system's library folders.
        if (!fs::path(plugin).has_parent_path()) {
            // Only a name that resolve() returned unchanged can get here, since one found through
            // startFolder carries that folder. My.dll becomes My.dll in the current folder, which
            // is DIR if -C was given.
            plugin = (fs::path(".") / plugin).string();
        }
    }
    return playScenario(scenario, args.scenario, plugin, std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    // Last stop for exceptions that run() does not handle, such as a current folder that cannot be
    // determined. They end with status 1, so that status can also mean a failure before the module
    // was tried.
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "scorvane-host: " << error.what() << '\n';
        return moduleNotLoadable;
    }
}
