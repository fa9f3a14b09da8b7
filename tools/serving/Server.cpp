#include "Server.h"

#include "system/Network.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <deque>
#include <list>
#include <thread>
#include <utility>
#include <vector>

namespace scorvane::serving {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// The pages load nothing from any other address, whatever a name in them holds; a script may
// reach only this server.
constexpr const char* kPolicy = "default-src 'none'; style-src 'unsafe-inline'; "
                                "script-src 'unsafe-inline'; connect-src 'self'; img-src data:; "
                                "base-uri 'none'; form-action 'none'";

// How long and how much of a client's unread request is taken after the last answer.
constexpr auto kLinger = std::chrono::seconds(2);
constexpr std::size_t kMostDrained = 256 * 1024;

// A browser that loses the stream tries again this soon.
constexpr const char* kStreamStart = "retry: 1000\n\n";

// Events go out to a client in writes of about this many bytes, so that a client that reads
// at once catches up with a burst in a few writes rather than one per event.
constexpr std::size_t kBatchBytes = 256 * 1024;

std::string_view view(beast::string_view text) {
    return {text.data(), text.size()};
}

std::string eventText(std::uint64_t id, const std::string& name, const std::string& text) {
    std::string out = "id: " + std::to_string(id) + "\n";
    if (!name.empty()) {
        out += "event: " + name + "\n";
    }
    for (std::size_t at = 0;;) {
        const auto end = text.find('\n', at);
        auto line = std::string_view(text).substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        out += "data: ";
        out += line;
        out += '\n';
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    out += '\n';
    return out;
}

class Session;

// The first id of a run: the clock's microseconds, so that a later run's ids are larger than
// an earlier run's as long as the clock does not go back.
std::uint64_t firstEventId() {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return static_cast<std::uint64_t>(std::max<std::int64_t>(now.count(), 1));
}

struct KeptEvent {
    std::uint64_t id;
    std::shared_ptr<const std::string> text;
};

} // namespace

struct Server::State {
    State(Routes r, Limits l)
        : routes(std::move(r)), limits(l), firstId(firstEventId()), nextId(firstId) {}

    void accept();
    void makeRoom();
    void remove(std::list<std::shared_ptr<Session>>::iterator place) {
        sessions.erase(place);
        open = sessions.size();
    }

    // The events kept for the stream; touched on the server's thread alone.
    void keep(const std::string& name, const std::string& text) {
        auto event = std::make_shared<const std::string>(eventText(nextId, name, text));
        keptBytes += event->size();
        kept.push_back({nextId++, std::move(event)});
        while (kept.size() > limits.keptEvents ||
               (kept.size() > 1 && keptBytes > limits.keptEventBytes)) {
            keptBytes -= kept.front().text->size();
            kept.pop_front();
        }
    }
    std::uint64_t firstKept() const { return kept.empty() ? nextId : kept.front().id; }

    Routes routes;
    PostRoutes posts;
    Limits limits;
    Server::OwnAddresses ownAddresses;
    HostValues hosts;
    std::vector<asio::ip::address> thisMachine; // besides the loopback addresses
    std::vector<std::string> networkAddresses;
    std::string addressProblem;
    const std::uint64_t firstId; // of this run
    std::uint64_t nextId;
    std::deque<KeptEvent> kept;
    std::size_t keptBytes = 0;
    // Oldest first. Declared before the io_context, so a session it still holds when it goes
    // finds these alive.
    std::list<std::shared_ptr<Session>> sessions;
    std::atomic<std::uint16_t> port{0};
    std::atomic<std::size_t> open{0};
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer pause{io};
    std::thread thread;
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    using Clock = std::chrono::steady_clock;

    Session(tcp::socket socket, Server::State& state)
        : stream_(std::move(socket)), buffer_(2 * state.limits.requestBytes), state_(state) {}

    void start() { readRequest(); }

    bool idle() const { return idle_; }
    Clock::time_point idleSince() const { return idleSince_; }
    bool streaming() const { return streaming_; }

    void close() {
        if (closed_) {
            return;
        }
        closed_ = true;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
        state_.remove(place);
    }

    // A new event is kept: sent when the client has taken what came before it.
    void follow() {
        if (next_ < state_.firstKept()) {
            close(); // too slow to follow: dropped rather than waited for
            return;
        }
        if (!writing_) {
            writeNext();
        }
    }

    std::list<std::shared_ptr<Session>>::iterator place;

private:
    void readRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(state_.limits.requestBytes));
        parser_->body_limit(state_.limits.requestBytes);
        idle_ = true;
        idleSince_ = Clock::now();
        stream_.expires_after(state_.limits.idle);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                self->onHead(error, bytes);
            });
    }

    void onHead(beast::error_code error, std::size_t bytes) {
        idle_ = false;
        if (error) {
            refuseOrClose(error);
            return;
        }
        if (parser_->is_done()) {
            answer();
            return;
        }
        if (bytes >= state_.limits.requestBytes) {
            refuse(http::status::payload_too_large, "the request is over the size limit");
            return;
        }
        // Beast holds a declared length to the body limit only when the head is read: the
        // limit set now would not count the head, so head and body are summed here.
        if (const auto length = parser_->content_length();
            length && *length > state_.limits.requestBytes - bytes) {
            refuse(http::status::payload_too_large, "the request is over the size limit");
            return;
        }
        parser_->body_limit(state_.limits.requestBytes - bytes);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code failure, std::size_t) {
                             if (failure) {
                                 self->refuseOrClose(failure);
                             } else {
                                 self->answer();
                             }
                         });
    }

    void refuseOrClose(beast::error_code error) {
        if (error == http::error::header_limit || error == http::error::buffer_overflow) {
            refuse(http::status::request_header_fields_too_large,
                   "the request's head is over the size limit");
        } else if (error == http::error::body_limit) {
            refuse(http::status::payload_too_large, "the request is over the size limit");
        } else if (error == http::error::end_of_stream || error == http::error::partial_message ||
                   error.category() != http::make_error_code(http::error::bad_target).category()) {
            close(); // closed, timed out or cut off: nobody to answer
        } else {
            refuse(http::status::bad_request, "not an HTTP request");
        }
    }

    void refuse(http::status status, const std::string& why) {
        respond(status, "text/plain; charset=utf-8", why + "\n", false, false);
    }

    void answer() {
        const auto& request = parser_->get();
        const auto hostField = request.find(http::field::host);
        const RequestHead head{view(request.method_string()), view(request.target()),
                               hostField == request.end() ? std::nullopt
                                                          : std::optional(view(hostField->value())),
                               request.count(http::field::host) > 1, fromThisMachine()};
        const bool headOnly = request.method() == http::verb::head;
        const bool keepAlive = request.keep_alive();
        switch (routePost(head, state_.hosts, state_.routes, state_.posts)) {
        case Verdict::post:
            answerPost(head);
            return;
        case Verdict::badRequest:
            refuse(http::status::bad_request, "a request names one Host");
            return;
        case Verdict::wrongHost:
            respond(http::status::misdirected_request, "text/plain; charset=utf-8",
                    "this server answers only this machine's own addresses\n", headOnly, keepAlive);
            return;
        case Verdict::wrongMethod:
            respond(http::status::method_not_allowed, "text/plain; charset=utf-8",
                    "only GET and HEAD\n", false, keepAlive);
            return;
        case Verdict::notFound:
            respond(http::status::not_found, "text/plain; charset=utf-8", "no such page\n",
                    headOnly, keepAlive);
            return;
        case Verdict::events:
            if (headOnly) {
                respond(http::status::ok, "text/event-stream", "", true, keepAlive);
            } else {
                const auto last = request.find("Last-Event-ID");
                startStream(last == request.end() ? std::nullopt
                                                  : std::optional(view(last->value())));
            }
            return;
        case Verdict::page:
            break;
        }
        Page page;
        try {
            page = state_.routes.find(targetPath(head.target))->second(targetQuery(head.target));
        } catch (const std::exception&) {
            respond(http::status::internal_server_error, "text/plain; charset=utf-8",
                    "the page could not be made\n", false, false);
            return;
        }
        respond(static_cast<http::status>(page.status), page.contentType,
                page.body ? std::move(page.body) : std::make_shared<const std::string>(), headOnly,
                keepAlive);
    }

    // A write: taken only from the server's own page, and answered in words.
    void answerPost(const RequestHead& head) {
        const auto& request = parser_->get();
        const auto field = [&](std::string_view name) -> std::optional<std::string_view> {
            const auto found = request.find(beast::string_view(name.data(), name.size()));
            return found == request.end() ? std::nullopt : std::optional(view(found->value()));
        };
        const PostHead post{head.host.value_or(""), field("Origin"),       field("Sec-Fetch-Site"),
                            field(kTokenField),     field("Content-Type"), request.body().size()};
        if (const auto refusal = refusePost(post, state_.posts.token)) {
            respond(static_cast<http::status>(refusal->status), "text/plain; charset=utf-8",
                    refusal->reason + "\n", false, false);
            return;
        }
        PostAnswer answer;
        try {
            answer = state_.posts.handlers.find(targetPath(head.target))
                         ->second({*post.contentType, request.body()});
        } catch (const std::exception&) {
            answer = {500, "the write could not be made"};
        }
        respond(static_cast<http::status>(answer.status), "text/plain; charset=utf-8",
                answer.text + "\n", false, request.keep_alive());
    }

    bool fromThisMachine() {
        beast::error_code error;
        auto peer = stream_.socket().remote_endpoint(error).address();
        if (error) {
            return false;
        }
        if (peer.is_v6() && peer.to_v6().is_v4_mapped()) {
            peer = asio::ip::make_address_v4(asio::ip::v4_mapped, peer.to_v6());
        }
        return peer.is_loopback() || std::find(state_.thisMachine.begin(), state_.thisMachine.end(),
                                               peer) != state_.thisMachine.end();
    }

    template <class Message> void setFields(Message& message, const std::string& contentType) {
        message.set(http::field::content_type, contentType);
        message.set(http::field::cache_control, "no-store");
        message.set("Content-Security-Policy", kPolicy);
        message.set("X-Content-Type-Options", "nosniff");
    }

    void respond(http::status status, const std::string& contentType, std::string body,
                 bool headOnly, bool keepAlive) {
        respond(status, contentType, std::make_shared<const std::string>(std::move(body)), headOnly,
                keepAlive);
    }

    // The body is sent from the text it points into, never copied; a HEAD's answer has the
    // length its GET's body would have.
    void respond(http::status status, const std::string& contentType,
                 std::shared_ptr<const std::string> body, bool headOnly, bool keepAlive) {
        if (headOnly) {
            auto response = std::make_shared<http::response<http::empty_body>>(status, 11);
            setFields(*response, contentType);
            response->content_length(body->size());
            response->keep_alive(keepAlive);
            write(response, keepAlive);
        } else {
            auto response =
                std::make_shared<http::response<http::span_body<const char>>>(status, 11);
            setFields(*response, contentType);
            if (status == http::status::method_not_allowed) {
                response->set(http::field::allow, "GET, HEAD");
            }
            response->body() = {body->data(), body->size()};
            response->prepare_payload();
            response->keep_alive(keepAlive);
            write(response, keepAlive, std::move(body));
        }
    }

    // The text a body points into is held until the answer is sent.
    template <class Response>
    void write(const std::shared_ptr<Response>& response, bool keepAlive,
               std::shared_ptr<const std::string> text = {}) {
        stream_.expires_after(state_.limits.idle);
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response, keepAlive,
                           text = std::move(text)](beast::error_code error, std::size_t) {
                              if (error) {
                                  self->close();
                              } else if (!keepAlive) {
                                  self->finish();
                              } else {
                                  self->readRequest();
                              }
                          });
    }

    // A client without Last-Event-ID starts with the next event; one with an id of this run
    // after that id; one with any other id (an earlier run's, or none read) with the first
    // event of this run. What is no longer kept is told as an event named "missed" whose data
    // is how many events it lacks.
    void startStream(std::optional<std::string_view> lastEventId) {
        next_ = state_.nextId;
        if (lastEventId) {
            std::uint64_t last = 0;
            const auto* end = lastEventId->data() + lastEventId->size();
            const auto [at, failure] = std::from_chars(lastEventId->data(), end, last);
            const bool ofThisRun = failure == std::errc() && at == end && last >= state_.firstId &&
                                   last < state_.nextId;
            next_ = ofThisRun ? last + 1 : state_.firstId;
        }
        std::string start = kStreamStart;
        if (const auto first = state_.firstKept(); next_ < first) {
            start += "event: missed\ndata: " + std::to_string(first - next_) + "\n\n";
            next_ = first;
        }
        streaming_ = true;
        writing_ = true;
        auto response = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
        setFields(*response, "text/event-stream");
        // The stream's end is the connection's end.
        response->keep_alive(false);
        auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*response);
        start_ = std::make_shared<const std::string>(std::move(start));
        stream_.expires_after(state_.limits.idle);
        http::async_write_header(stream_, *serializer,
                                 [self = shared_from_this(), response,
                                  serializer](beast::error_code error, std::size_t) {
                                     self->writing_ = false;
                                     if (error) {
                                         self->close();
                                         return;
                                     }
                                     self->writeNext();
                                     self->watchForClose();
                                 });
    }

    // The last answer is out. Closing with the client's bytes still unread (the rest of a
    // refused request) resets the connection, and the client may lose the answer: the sending
    // side is shut, and what still comes is read and dropped until the client closes, for a
    // short time and a few bytes at most.
    void finish() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kLinger);
        drain(0);
    }

    void drain(std::size_t drained) {
        stream_.async_read_some(
            asio::buffer(discard_),
            [self = shared_from_this(), drained](beast::error_code error, std::size_t bytes) {
                if (error || drained + bytes > kMostDrained) {
                    self->close();
                } else {
                    self->drain(drained + bytes);
                }
            });
    }

    // A stream's client sends nothing more; reading tells when it goes.
    void watchForClose() {
        stream_.expires_never();
        stream_.async_read_some(asio::buffer(discard_),
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    if (error) {
                                        self->close();
                                    } else {
                                        self->watchForClose();
                                    }
                                });
    }

    // Sends what the client has not had yet, from the kept events, in one write of a few
    // events' texts as they are kept, never copied.
    void writeNext() {
        if (closed_ || writing_) {
            return;
        }
        std::vector<std::shared_ptr<const std::string>> batch;
        if (start_) {
            batch.push_back(std::exchange(start_, nullptr));
        }
        const auto first = state_.firstKept();
        if (next_ < first) {
            close();
            return;
        }
        std::size_t bytes = 0;
        for (auto at = static_cast<std::size_t>(next_ - first);
             at < state_.kept.size() && bytes < kBatchBytes; ++at, ++next_) {
            batch.push_back(state_.kept[at].text);
            bytes += batch.back()->size();
        }
        if (batch.empty()) {
            return;
        }
        std::vector<asio::const_buffer> buffers;
        buffers.reserve(batch.size());
        for (const auto& text : batch) {
            buffers.emplace_back(asio::buffer(*text));
        }
        writing_ = true;
        stream_.expires_after(state_.limits.idle);
        asio::async_write(stream_, buffers,
                          [self = shared_from_this(),
                           batch = std::move(batch)](beast::error_code error, std::size_t) {
                              self->writing_ = false;
                              if (error) {
                                  self->close();
                                  return;
                              }
                              self->writeNext();
                          });
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    Server::State& state_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool idle_ = false;
    Clock::time_point idleSince_;
    bool closed_ = false;
    bool streaming_ = false;
    bool writing_ = false;
    std::shared_ptr<const std::string> start_; // the stream's first lines, until sent
    std::uint64_t next_ = 0;                   // the id of the next event to send
    std::array<char, 512> discard_{};
};

} // namespace

void Server::State::makeRoom() {
    while (!sessions.empty() && sessions.size() >= limits.connections) {
        // The connection idle longest goes first; with none idle, the oldest.
        auto victim = sessions.front();
        for (const auto& session : sessions) {
            if (session->idle() &&
                (!victim->idle() || session->idleSince() < victim->idleSince())) {
                victim = session;
            }
        }
        victim->close();
    }
}

void Server::State::accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open()) {
            return;
        }
        if (error) {
            // Out of descriptors, say: try again shortly rather than spin.
            pause.expires_after(std::chrono::milliseconds(100));
            pause.async_wait([this](beast::error_code waited) {
                if (!waited) {
                    accept();
                }
            });
            return;
        }
        makeRoom();
        auto session = std::make_shared<Session>(std::move(socket), *this);
        session->place = sessions.insert(sessions.end(), session);
        open = sessions.size();
        session->start();
        accept();
    });
}

Server::Server(Routes routes, Limits limits, OwnAddresses ownAddresses)
    : state_(std::make_unique<State>(std::move(routes), limits)) {
    state_->ownAddresses = std::move(ownAddresses);
}

Server::~Server() {
    stop();
}

void Server::acceptPosts(PostRoutes posts) {
    state_->posts = std::move(posts);
}

std::optional<ListenFailure> Server::listen(const Endpoint& endpoint) {
    beast::error_code error;
    const auto address = asio::ip::make_address(endpoint.address, error);
    if (error) {
        return ListenFailure{false, endpoint.address + " is not an IP address"};
    }
    auto& acceptor = state_->acceptor;
    const tcp::endpoint where(address, endpoint.port);
    const auto failed = [&]() {
        beast::error_code ignored;
        acceptor.close(ignored);
        return ListenFailure{error == asio::error::address_in_use, error.message()};
    };
    acceptor.open(where.protocol(), error);
    if (error) {
        return failed();
    }
    if (system::kReuseListeningAddress) {
        acceptor.set_option(asio::socket_base::reuse_address(true), error);
    }
    if (address.is_v6() && address.is_unspecified()) {
        // [::] takes IPv4 too, as it does by default on Linux but not on Windows: the address
        // shown is 127.0.0.1.
        acceptor.set_option(asio::ip::v6_only(false), error);
    }
    acceptor.bind(where, error);
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        return failed();
    }
    const auto port = acceptor.local_endpoint(error).port();
    state_->port = port;
    state_->hosts = localHosts(port);
    // On a loopback address every client is on this machine: its addresses are not needed.
    std::vector<std::string> own;
    if (!address.is_loopback()) {
        if (state_->ownAddresses) {
            own = state_->ownAddresses();
        } else if (auto read = system::ownAddresses()) {
            own = std::move(*read);
        } else {
            state_->addressProblem = read.error();
        }
    }
    for (const auto& text : own) {
        beast::error_code unread;
        const auto ownAddress = asio::ip::make_address(text, unread);
        if (unread) {
            continue;
        }
        state_->thisMachine.push_back(ownAddress);
        // [::] takes IPv4 too (above); 0.0.0.0 takes IPv4 alone.
        if (address.is_unspecified() && (address.is_v6() || ownAddress.is_v4())) {
            state_->networkAddresses.push_back(ownAddress.to_string());
        }
    }
    if (!address.is_unspecified() && !address.is_loopback()) {
        // Named on purpose with --listen: its own address is asked for by that name.
        state_->networkAddresses = {address.to_string()};
    }
    for (const auto& reachable : state_->networkAddresses) {
        const auto values = hostValues(hostName(reachable), port);
        state_->hosts.network.insert(state_->hosts.network.end(), values.begin(), values.end());
    }
    state_->accept();
    state_->thread = std::thread([state = state_.get()] { state->io.run(); });
    return std::nullopt;
}

std::uint16_t Server::port() const {
    return state_->port;
}

const std::vector<std::string>& Server::networkAddresses() const {
    return state_->networkAddresses;
}

const std::string& Server::addressProblem() const {
    return state_->addressProblem;
}

std::size_t Server::connections() const {
    return state_->open;
}

void Server::publish(const std::string& text) {
    publish(std::string(), text);
}

void Server::publish(const std::string& name, const std::string& text) {
    if (!state_ || !state_->thread.joinable()) {
        return; // not serving: nobody to tell, and nothing should pile up
    }
    // A line end in the name would end the field and start another.
    if (name.find_first_of("\r\n") != std::string::npos) {
        return;
    }
    asio::post(state_->io, [state = state_.get(), name, text] {
        state->keep(name, text);
        std::vector<std::shared_ptr<Session>> clients;
        for (const auto& session : state->sessions) {
            if (session->streaming()) {
                clients.push_back(session);
            }
        }
        for (const auto& client : clients) {
            client->follow();
        }
    });
}

void Server::stop() {
    if (!state_ || !state_->thread.joinable()) {
        return;
    }
    asio::post(state_->io, [state = state_.get()] {
        beast::error_code ignored;
        state->acceptor.close(ignored);
        state->pause.cancel();
        const std::vector<std::shared_ptr<Session>> all(state->sessions.begin(),
                                                        state->sessions.end());
        for (const auto& session : all) {
            session->close();
        }
    });
    state_->thread.join();
}

} // namespace scorvane::serving
