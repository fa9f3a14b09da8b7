#pragma once

#include "Routing.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::serving {

struct Limits {
    // A request's head and body together.
    std::size_t requestBytes = 16 * 1024;
    // Open connections; past it the oldest idle one is closed to make room.
    std::size_t connections = 256;
    // A connection that sends no request for this long is closed.
    std::chrono::seconds idle{30};
    // The latest events kept for the stream, by count and by their bytes together: a client
    // that reads at once gets every one of a burst this large, and a client that comes back
    // with Last-Event-ID gets what it missed while they are kept. A client further behind is
    // dropped, so that a publish never waits and a stuck client holds no more than this.
    std::size_t keptEvents = 10000;
    std::size_t keptEventBytes = 32 * 1024 * 1024;
};

struct ListenFailure {
    bool addressInUse = false;
    std::string reason; // in the system's words
};

// A small HTTP server for this machine's browser and OBS, on a thread and an io_context of its
// own (and this machine's addresses on the network when listening on all of them): the routes'
// pages answered from memory, and the published events as Server-Sent Events
// on /events, each with an id; the latest are kept for a client that comes back with
// Last-Event-ID. It refuses a request with two Host fields (400), for another Host (421),
// another method than GET and HEAD (405) but a POST to a post route, another path (404) and
// one over the size limit (413, 431). A loopback Host is taken from a client on this machine alone;
// listening on a network address, this machine's own addresses on the port are taken from anyone.
class Server {
public:
    // This machine's own addresses, not loopback, as text; by default read from the system.
    using OwnAddresses = std::function<std::vector<std::string>()>;

    explicit Server(Routes routes, Limits limits = {}, OwnAddresses ownAddresses = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The routes that take POST (see refusePost), before listen; none by default.
    void acceptPosts(PostRoutes posts);
    // Binds and starts serving. Port 0 takes any free port. A failure is returned, the address
    // in use among them, and nothing is served.
    std::optional<ListenFailure> listen(const Endpoint& endpoint);
    // The port listened on; 0 before listen succeeds.
    std::uint16_t port() const;
    // The addresses another machine reaches the pages by, once listening: this machine's own
    // on the network when listening on every address of a family, the one listened on when
    // that is not a loopback one, else none.
    const std::vector<std::string>& networkAddresses() const;
    // Why this machine's addresses could not be read when they were needed, in the system's
    // words; empty otherwise.
    const std::string& addressProblem() const;
    // Sends text as one event to every client of the stream; never waits. Line ends in text
    // make more data lines of the same event. Each event has an id, rising by one from a
    // number taken from the clock at construction, so that a client of an earlier run of the
    // program is told apart: its Last-Event-ID gets every event still kept.
    void publish(const std::string& text);
    // The same as an event of that name, which a page's onmessage does not get: a page listens
    // for it by name. A name with a line end is not sent.
    void publish(const std::string& name, const std::string& text);
    // How many connections are open, for the tests and the benchmark.
    std::size_t connections() const;
    // Closes every connection and ends the thread; also done by the destructor.
    void stop();

    // What the connections share, defined where they are.
    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace scorvane::serving
