/*
 * Makes blocking HTTP requests over Boost.Beast for tests that talk to a server on this machine.
 * One path sends a single request on a fresh connection and copies the answer, or the reason there
 * was none, into a plain reply. The other keeps a connection open, gathers its bytes in a pending
 * string and cuts that into Server-Sent Events as the caller asks for them. Both connect and write
 * synchronously, then read asynchronously and run the io_context until the read's handler has been
 * called, so a caller sees ordinary blocking calls that still end at their timeout.
 */
#include "HttpClient.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace scorvane::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string hostOf(std::uint16_t port) {
    return "127.0.0.1:" + std::to_string(port);
}

} // namespace

HttpReply httpRequest(std::uint16_t port, const HttpRequest& request,
                      std::chrono::seconds timeout) {
    HttpReply reply;
    asio::io_context io;
    beast::tcp_stream stream(io);
    beast::error_code error;
    stream.expires_after(timeout);
    // make_address takes a numeric IP only and throws on a name such as localhost, while a failed
    // connection comes back through error.
    stream.connect(tcp::endpoint(asio::ip::make_address(request.address), port), error);
    if (error) {
        reply.error = "connect: " + error.message();
        return reply;
    }
    http::request<http::string_body> message(http::string_to_verb(request.method), request.target,
                                             request.version);
    // Beast gives verb::unknown for a method it has no constant for; the method's own text is then
    // put in the request line.
    if (message.method() == http::verb::unknown) {
        message.method_string(request.method);
    }
    if (request.host) {
        message.set(http::field::host, *request.host);
    } else if (request.defaultHost) {
        message.set(http::field::host, hostOf(port));
    }
    // insert keeps a field that is already there, where set would replace it. That is how a
    // request can carry two Host fields.
    for (const auto& [name, value] : request.fields) {
        message.insert(name, value);
    }
    message.body() = request.body;
    // prepare_payload adds Content-Length. Without a body it is not called, so a POST or PUT with
    // nothing to send goes out without that field.
    if (!request.body.empty()) {
        message.prepare_payload();
    }
    // The whole request is given to the system at once, as a browser does; the server may
    // answer and close before all of it is taken.
    http::write(stream, message, error);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raises the limit on the answer's body to 64 MiB; a longer one ends the read with an error.
    parser.body_limit(64 * 1024 * 1024);
    // An answer to HEAD may give a Content-Length with no body after it. Without skip the parser
    // would wait for those bytes.
    parser.skip(request.method == "HEAD");
    // Asio's timeouts hold for asynchronous reads alone.
    http::async_read(stream, buffer, parser,
                     [&](beast::error_code failure, std::size_t) { error = failure; });
    io.run();
    // The read's result has replaced the write's by now, so a failed write does not matter if an
    // answer came. Once the head is complete the status is reported even when the body was cut
    // short, and reply.error stays empty.
    if (error && !parser.is_header_done()) {
        reply.error = "read: " + error.message();
        return reply;
    }
    const auto& response = parser.get();
    reply.status = response.result_int();
    reply.contentType = std::string(response[http::field::content_type]);
    // Taken from the field, not from the body's size, so it is also known for HEAD. It stays empty
    // when the answer has no such field.
    if (const auto length = response.find(http::field::content_length); length != response.end()) {
        reply.contentLength = std::stoul(std::string(length->value()));
    }
    reply.body = response.body();
    return reply;
}

HttpReply httpGet(std::uint16_t port, const std::string& target) {
    HttpRequest request;
    request.target = target;
    return httpRequest(port, request);
}

// Kept out of the header so that users of EventClient need no Boost includes.
struct EventClient::State {
    // Declared before the stream, which refers to it: it must be built first and destroyed last.
    asio::io_context io;
    beast::tcp_stream stream{io};
    beast::flat_buffer buffer;
    http::response_parser<http::empty_body> parser;
    std::string pending; // read, not yet an event
    // Changed as next() cuts events out of pending, not as bytes arrive, so it never runs ahead of
    // what the caller has been given.
    std::string lastId;
    std::vector<std::string> named;
    bool ended = false;
};

// A failure does not throw: it marks the client as ended, after which next() returns nothing and
// status() is 0 unless a head was read.
EventClient::EventClient(std::uint16_t port, const std::string& target,
                         const std::optional<std::string>& lastId)
    : state_(std::make_unique<State>()) {
    beast::error_code error;
    state_->stream.expires_after(std::chrono::seconds(30));
    state_->stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
    if (error) {
        state_->ended = true;
        return;
    }
    http::request<http::empty_body> request(http::verb::get, target, 11);
    request.set(http::field::host, hostOf(port));
    request.set(http::field::accept, "text/event-stream");
    if (lastId) {
        request.set("Last-Event-ID", *lastId);
    }
    http::write(state_->stream, request, error);
    // Reads the head alone, because the body of an event stream has no end to wait for. The read
    // may still take in bytes past the head.
    http::async_read_header(state_->stream, state_->buffer, state_->parser,
                            [&](beast::error_code failure, std::size_t) { error = failure; });
    state_->io.run();
    if (error) {
        state_->ended = true;
        return;
    }
    // What came with the head is the stream's start.
    const auto rest = state_->buffer.data();
    state_->pending.assign(static_cast<const char*>(rest.data()), rest.size());
    state_->buffer.consume(rest.size());
}

// Defined here, where State is complete, as unique_ptr needs to delete it.
EventClient::~EventClient() = default;

unsigned EventClient::status() const {
    return state_->parser.is_header_done() ? state_->parser.get().result_int() : 0;
}

std::string EventClient::contentType() const {
    return std::string(state_->parser.get()[http::field::content_type]);
}

std::string EventClient::lastId() const {
    return state_->lastId;
}

const std::vector<std::string>& EventClient::named() const {
    return state_->named;
}

// Returns buffered events before it reads more, so several events that came in one read are handed
// out over several calls. Named events met on the way are stored in named() and the search goes
// on. The timeout is set once per call, not per read, and running into it ends the client for
// good.
std::optional<std::string> EventClient::next(std::chrono::seconds timeout) {
    state_->stream.expires_after(timeout);
    for (;;) {
        // An event ends at an empty line; one without data lines (the retry) is passed over.
        for (auto end = state_->pending.find("\n\n"); end != std::string::npos;
             end = state_->pending.find("\n\n")) {
            // Keeps the last line's own newline, so each line in event ends in one and the find
            // below cannot fail. For "id: 7\ndata: a\ndata: b\n\n" the event is all but the final
            // newline, and its data becomes "a\nb".
            const auto event = state_->pending.substr(0, end + 1);
            state_->pending.erase(0, end + 2);
            std::string data;
            std::string name;
            bool any = false;
            for (std::size_t at = 0; at < event.size();) {
                const auto lineEnd = event.find('\n', at);
                const auto line = event.substr(at, lineEnd - at);
                if (line.rfind("data: ", 0) == 0) {
                    data += (any ? "\n" : "") + line.substr(6);
                    // Tells an event with an empty data line, which is returned as an empty
                    // string, from one with no data line at all.
                    any = true;
                } else if (line.rfind("id: ", 0) == 0) {
                    state_->lastId = line.substr(4);
                } else if (line.rfind("event: ", 0) == 0) {
                    name = line.substr(7);
                }
                at = lineEnd + 1;
            }
            if (any && !name.empty()) {
                state_->named.push_back(name + ": " + data);
            } else if (any) {
                return data;
            }
        }
        if (state_->ended) {
            return std::nullopt;
        }
        // Asio's timeouts hold for asynchronous reads alone.
        char chunk[4096];
        beast::error_code error = asio::error::timed_out;
        std::size_t got = 0;
        state_->stream.async_read_some(asio::buffer(chunk),
                                       [&](beast::error_code failure, std::size_t bytes) {
                                           error = failure;
                                           got = bytes;
                                       });
        // The io_context stops when it runs out of work, as it did after the head and after each
        // earlier read. Without restart, run would return at once and the handler would not be
        // called.
        state_->io.restart();
        state_->io.run();
        if (error) {
            state_->ended = true;
            return std::nullopt;
        }
        // A read may end in the middle of an event; the part stays in pending until a later read
        // brings its empty line.
        state_->pending.append(chunk, got);
    }
}

} // namespace scorvane::test
