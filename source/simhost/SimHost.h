#pragma once

#include "SimGame.h"

#include "host/CVarManagerWrapper.h"
#include "host/GameWrapper.h"
#include "host/HostExport.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace scorvane::sim {

// Raised by a host operation used wrongly (on a null handle, with an index outside a list):
// the simulated host is stricter than a real one, so a module's mistakes show.
class SCORVANE_HOST_API HostError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The arguments of one registerCvar call, as the module passed them.
struct CvarRegistration {
    std::string name;
    std::string defaultValue;
    std::string description;
    bool searchable = false;
    bool hasMin = false;
    float min = 0.0f;
    bool hasMax = false;
    float max = 0.0f;
    bool saveToConfig = false;
};

// The simulated mod host: console, settings variables, event hooks and the game. A module
// reaches it only through the handle classes; tests and tools drive it through this class.
class SCORVANE_HOST_API Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The two handles a loader hands to a plug-in.
    std::shared_ptr<CVarManagerWrapper> cvarManager();
    std::shared_ptr<GameWrapper> gameWrapper();

    // Console: every line a module logged, in order; the sink, if set, sees each as it comes.
    const std::vector<std::string>& console() const;
    void setConsoleSink(std::function<void(const std::string&)> sink);
    // Forgets the lines kept so far, so a long session's console does not weigh on its memory.
    void clearConsole();

    // Settings. A restored value is taken by a variable registered later under that name.
    void restoreSetting(const std::string& name, const std::string& value);
    // As typed on the console: false (and nothing changed) when no such variable is registered.
    bool setSetting(const std::string& name, const std::string& value);
    std::optional<std::string> setting(const std::string& name) const;
    const std::vector<CvarRegistration>& registrations() const;

    // Hooks.
    bool isHooked(const std::string& eventName) const;
    // Calls every callback hooked to the event with the given argument.
    void fireEvent(const std::string& eventName, const std::string& argument);

    // The online game; nullopt: no online game.
    void setOnlineGame(std::optional<Match> match);

    // Host handles alive in this process, of every class.
    static long liveHandles();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace scorvane::sim
