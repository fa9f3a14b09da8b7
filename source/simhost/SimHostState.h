#pragma once

// The host's objects behind the handles. Internal to the simulated host library.

#include "SimHost.h"

#include "host/ObjectWrapper.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace scorvane::sim::detail {

std::atomic<long>& liveHandleCount();

enum class Kind {
    CVarManager,
    CVar,
    GameAccess,
    Server,
    PlayerList,
    TeamList,
    Team,
    Player,
    Controller,
    Playlist,
    Text,
    Ratings,
};

// Anything a handle may refer to. Its address is registered for as long as it lives, so an
// operation on a handle that outlived its object (or never had one) fails with a HostError
// instead of reading freed memory.
class HostObject {
public:
    explicit HostObject(Kind kind);
    ~HostObject();
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    Kind kind() const { return kind_; }
    // The value a handle to this object carries.
    std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(this); }

private:
    Kind kind_;
};

// The simulated host is linked into its programs, never loaded later, so its thread-local data
// can sit in the static block and be reached without a call.
#if defined(__ELF__)
# define SCORVANE_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
# define SCORVANE_FAST_TLS
#endif

// A module asks many questions of the same few objects in a row. The last object found of each
// kind is remembered, and trusted only while no object has gone since: an address can name
// another object only after the first is gone. This keeps the lock and the table out of most
// questions, as a real host has neither.
struct Remembered {
    std::uintptr_t address = 0;
    std::uint64_t removals = 0;
    HostObject* object = nullptr;
};
inline constexpr std::size_t kKinds = static_cast<std::size_t>(Kind::Ratings) + 1;
extern SCORVANE_FAST_TLS thread_local std::array<Remembered, kKinds> remembered;
// Objects gone so far; changed under the registry's lock.
extern std::atomic<std::uint64_t> removals;

// The registry's answer, remembered in last.
HostObject* lookUp(std::uintptr_t address, Kind kind, Remembered& last);

// nullptr unless a live object of that kind sits at the address.
inline HostObject* findObject(std::uintptr_t address, Kind kind) {
    Remembered& last = remembered[static_cast<std::size_t>(kind)];
    if (last.object != nullptr && last.address == address &&
        last.removals == removals.load(std::memory_order_acquire)) {
        return last.object;
    }
    return lookUp(address, kind, last);
}

template <Kind K> struct Object : HostObject {
    static constexpr Kind kind = K;
    Object() : HostObject(K) {}
};

[[noreturn]] void fail(const std::string& message);

// The object a handle refers to; HostError naming the operation when there is none.
template <class T> T& resolve(const ObjectWrapper& handle, const char* operation) {
    if (handle.memory_address == 0) {
        fail(std::string(operation) + " called on a null handle");
    }
    HostObject* object = findObject(handle.memory_address, T::kind);
    if (object == nullptr) {
        fail(std::string(operation) + " called on a handle to no live host object of its kind");
    }
    return static_cast<T&>(*object);
}

struct Text : Object<Kind::Text> {
    explicit Text(std::string value) : text(std::move(value)) {}
    std::string text;
};

struct CVar : Object<Kind::CVar> {
    explicit CVar(std::string initial) : value(std::move(initial)) {}
    std::string value;
};

struct PlayerObject : Object<Kind::Player> {
    explicit PlayerObject(const Player& player) : data(player), name(player.name) {}
    Player data;
    Text name;
};

struct TeamObject : Object<Kind::Team> {
    TeamObject(std::uint8_t teamNumber, std::int32_t teamScore)
        : number(teamNumber), score(teamScore) {}
    std::uint8_t number;
    std::int32_t score;
};

struct PlaylistObject : Object<Kind::Playlist> {
    explicit PlaylistObject(const Playlist& playlist)
        : title(playlist.title), ranked(playlist.ranked) {}
    Text title;
    std::uint32_t ranked;
};

struct GameObject;

struct PlayerList : Object<Kind::PlayerList> {
    explicit PlayerList(GameObject& owner) : game(owner) {}
    GameObject& game;
};

struct TeamList : Object<Kind::TeamList> {
    explicit TeamList(GameObject& owner) : game(owner) {}
    GameObject& game;
};

struct Controller : Object<Kind::Controller> {
    explicit Controller(GameObject& owner) : game(owner) {}
    GameObject& game;
};

// The current online game. Every handle into it stays valid until the game is replaced.
struct GameObject : Object<Kind::Server> {
    explicit GameObject(Match current);

    // A handle target for players[index] that survives later changes to the player list:
    // a copy owned by the game, reused while the player it copies is unchanged.
    PlayerObject& player(std::size_t index);

    Match match;
    PlayerList playerList{*this};
    TeamList teamList{*this};
    Controller controller{*this};
    std::vector<std::unique_ptr<TeamObject>> teams;
    std::unique_ptr<TeamObject> winner;
    std::unique_ptr<PlaylistObject> playlist;

private:
    std::vector<std::unique_ptr<PlayerObject>> copies_;
    std::vector<PlayerObject*> latestCopy_; // by index into match.players
};

struct CVarManagerObject : Object<Kind::CVarManager> {
    explicit CVarManagerObject(Host::State& owner) : state(owner) {}
    Host::State& state;
};

struct GameAccess : Object<Kind::GameAccess> {
    explicit GameAccess(Host::State& owner) : state(owner) {}
    Host::State& state;
};

struct Ratings : Object<Kind::Ratings> {
    explicit Ratings(Host::State& owner) : state(owner) {}
    Host::State& state;
};

// Whether a settings value reads as a number other than 0.
bool readsAsNonZero(const std::string& value);

} // namespace scorvane::sim::detail

namespace scorvane::sim {

struct Host::State {
    detail::CVarManagerObject manager{*this};
    detail::GameAccess access{*this};
    detail::Ratings ratings{*this};

    std::vector<std::string> console;
    std::function<void(const std::string&)> sink;

    std::map<std::string, std::unique_ptr<detail::CVar>> cvars;
    std::map<std::string, std::string> restored;
    std::vector<CvarRegistration> registrations;

    std::map<std::string, std::vector<std::function<void(std::string)>>> hooks;

    std::unique_ptr<detail::GameObject> game; // null: no online game
};

} // namespace scorvane::sim
