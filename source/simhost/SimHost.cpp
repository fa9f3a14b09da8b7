/*
 * Keeps the simulated host's state and the table of live objects that handles are checked against.
 * A handle carries only an address; lookUp searches for it in a mutex-guarded registry, which
 * HostObject's constructor fills and its destructor empties. Each destruction also raises the
 * removals count, which makes the lookups remembered by every thread go stale. GameObject turns a
 * Match into objects that handles can point to, and Host's own methods work on State directly,
 * without a lock.
 */
#include "SimHost.h"

#include "SimHostState.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace scorvane::sim {

namespace detail {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, HostObject*> objects;
};

Registry& registry() {
    // Never destroyed: handles and host objects may still go away during static destruction.
    static auto* instance = new Registry;
    return *instance;
}

// Compares every field of Player, so a field added there must be added here too, or player() goes
// on handing out an outdated copy.
bool sameFigures(const Player& a, const Player& b) {
    return a.id == b.id && a.name == b.name && a.team == b.team && a.score == b.score &&
           a.goals == b.goals && a.assists == b.assists && a.saves == b.saves &&
           a.shots == b.shots && a.damage == b.damage && a.mvp == b.mvp && a.mmr == b.mmr;
}

} // namespace

std::atomic<long>& liveHandleCount() {
    static std::atomic<long> count{0};
    return count;
}

HostObject::HostObject(Kind kind) : kind_(kind) {
    auto& r = registry();
    const std::lock_guard lock(r.mutex);
    r.objects[address()] = this;
}

HostObject::~HostObject() {
    auto& r = registry();
    const std::lock_guard lock(r.mutex);
    r.objects.erase(address());
    // Raised while the lock is held, so lookUp stores an object together with the count that
    // belongs to it. An entry remembered at count 4 stops matching once this makes it 5, even if a
    // new object takes the same address.
    removals.fetch_add(1, std::memory_order_release);
}

// Constant-initialized: there before any object.
constinit std::atomic<std::uint64_t> removals{0};
// One slot per kind in each thread, so findObject reads it without a lock; a fresh slot holds a
// null object and never matches.
SCORVANE_FAST_TLS thread_local std::array<Remembered, kKinds> remembered;

HostObject* lookUp(std::uintptr_t address, Kind kind, Remembered& last) {
    auto& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto found = r.objects.find(address);
    // A live object of another kind counts as none, because resolve casts the result to the kind
    // it asked for.
    if (found == r.objects.end() || found->second->kind() != kind) {
        return nullptr;
    }
    // Relaxed order is enough here: the count changes only under the lock this function holds.
    last = {address, removals.load(std::memory_order_relaxed), found->second};
    return found->second;
}

void fail(const std::string& message) {
    throw HostError(message);
}

// The trimmed text must be one number from end to end: " 0.5 " is true, while "0", "abc", "1x",
// "nan" and blank text are false.
bool readsAsNonZero(const std::string& value) {
    const auto first = value.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) {
        return false;
    }
    const auto last = value.find_last_not_of(" \t\r\n\f\v");
    const char* begin = value.data() + first;
    const char* end = value.data() + last + 1;
    // from_chars takes no leading '+', a typed setting may have one.
    if (*begin == '+' && end - begin > 1 && begin[1] != '-') {
        // "+5" is read as "5", but "+-5" keeps its plus and is refused below instead of passing as
        // -5.
        ++begin;
    }
    double number = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    // On a range error stop still lies past the whole number, so "1e999" gets through to the next
    // check.
    if (stop != end) {
        return false;
    }
    if (error == std::errc::result_out_of_range) {
        return true; // beyond a double either way, but not zero
    }
    return error == std::errc{} && !std::isnan(number) && number != 0.0;
}

GameObject::GameObject(Match current) : match(std::move(current)) {
    for (std::size_t number = 0; number < match.teamScores.size(); ++number) {
        teams.push_back(std::make_unique<TeamObject>(static_cast<std::uint8_t>(number),
                                                     match.teamScores[number]));
    }
    if (match.winningTeam) {
        const std::size_t number = *match.winningTeam;
        // A winner outside teamScores gets score 0: with scores {3, 1} and winning team 5, the
        // winner is team 5 with 0.
        const std::int32_t score =
            number < match.teamScores.size() ? match.teamScores[number] : std::int32_t{0};
        winner = std::make_unique<TeamObject>(*match.winningTeam, score);
    }
    if (match.playlist) {
        playlist = std::make_unique<PlaylistObject>(*match.playlist);
    }
}

PlayerObject& GameObject::player(std::size_t index) {
    // at() throws std::out_of_range for a bad index before the cache below grows.
    const Player& current = match.players.at(index);
    if (latestCopy_.size() <= index) {
        latestCopy_.resize(index + 1, nullptr);
    }
    PlayerObject*& latest = latestCopy_[index];
    // Only onPlayerCount changes the list; without it a copy, once made, stays current.
    const bool upToDate =
        latest != nullptr && (!match.onPlayerCount || sameFigures(latest->data, current));
    if (!upToDate) {
        // The earlier copy stays in copies_, so handles to it keep working and show the old
        // figures.
        copies_.push_back(std::make_unique<PlayerObject>(current));
        latest = copies_.back().get();
    }
    return *latest;
}

} // namespace detail

Host::Host() : state_(std::make_unique<State>()) {}

Host::~Host() = default;

std::shared_ptr<CVarManagerWrapper> Host::cvarManager() {
    // The handle does not keep the host alive: the object it points to is part of State and leaves
    // the registry with it.
    return std::make_shared<CVarManagerWrapper>(state_->manager.address());
}

std::shared_ptr<GameWrapper> Host::gameWrapper() {
    return std::make_shared<GameWrapper>(state_->access.address());
}

const std::vector<std::string>& Host::console() const {
    return state_->console;
}

void Host::setConsoleSink(std::function<void(const std::string&)> sink) {
    state_->sink = std::move(sink);
}

void Host::clearConsole() {
    state_->console.clear();
}

void Host::restoreSetting(const std::string& name, const std::string& value) {
    state_->restored[name] = value;
}

bool Host::setSetting(const std::string& name, const std::string& value) {
    const auto found = state_->cvars.find(name);
    if (found == state_->cvars.end()) {
        return false;
    }
    // Changed in place, so the CVar keeps its address and handles to it see the new value.
    found->second->value = value;
    return true;
}

std::optional<std::string> Host::setting(const std::string& name) const {
    const auto found = state_->cvars.find(name);
    if (found == state_->cvars.end()) {
        return std::nullopt;
    }
    return found->second->value;
}

const std::vector<CvarRegistration>& Host::registrations() const {
    return state_->registrations;
}

bool Host::isHooked(const std::string& eventName) const {
    const auto found = state_->hooks.find(eventName);
    return found != state_->hooks.end() && !found->second.empty();
}

void Host::fireEvent(const std::string& eventName, const std::string& argument) {
    const auto found = state_->hooks.find(eventName);
    if (found == state_->hooks.end()) {
        return;
    }
    // A callback may unhook (or hook) while it runs; the list it was called from stays put.
    const auto callbacks = found->second;
    // A callback unhooked during this loop is still called this time, and one hooked during it
    // waits for the next event. An exception from a callback skips the rest.
    for (const auto& callback : callbacks) {
        callback(argument);
    }
}

void Host::setOnlineGame(std::optional<Match> match) {
    // The new game is made before the old one goes, so it never takes over the old one's
    // addresses and a handle kept from the old game fails rather than reading the new one.
    std::unique_ptr<detail::GameObject> next;
    if (match) {
        next = std::make_unique<detail::GameObject>(std::move(*match));
    }
    // The old game and its objects go here; with nullopt, next is null and no game remains.
    state_->game = std::move(next);
}

long Host::liveHandles() {
    return detail::liveHandleCount().load();
}

} // namespace scorvane::sim
