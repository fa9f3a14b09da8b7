#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::test {

struct HttpRequest {
    // Where the request goes, on the port given with it.
    std::string address = "127.0.0.1";
    std::string method = "GET";
    std::string target = "/";
    // Nothing sends no Host field; by default 127.0.0.1:PORT.
    std::optional<std::string> host;
    bool defaultHost = true;
    // Added after Host, each as it is, a second Host among them.
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;
    int version = 11;
};

struct HttpReply {
    unsigned status = 0; // 0 when no answer came
    std::string contentType;
    std::optional<std::size_t> contentLength;
    std::string body;
    std::string error; // why there was no answer
};

// One request on a connection of its own to the request's address and port, through
// Boost.Beast; gives up after timeout.
HttpReply httpRequest(std::uint16_t port, const HttpRequest& request,
                      std::chrono::seconds timeout = std::chrono::seconds(30));
HttpReply httpGet(std::uint16_t port, const std::string& target);

// A client of a Server-Sent Events stream.
class EventClient {
public:
    // Connects and reads the answer's head; status() tells how it went. A last id is sent as
    // Last-Event-ID, as a browser does when it connects again.
    explicit EventClient(std::uint16_t port, const std::string& target = "/events",
                         const std::optional<std::string>& lastId = std::nullopt);
    ~EventClient();
    unsigned status() const;
    std::string contentType() const;
    // The data of the next event without a name, as a page's onmessage gets it, or nothing
    // when the stream ended or timeout passed.
    std::optional<std::string> next(std::chrono::seconds timeout = std::chrono::seconds(30));
    // The id of the last event read, as a browser keeps it.
    std::string lastId() const;
    // The named events read so far, "name: data" each.
    const std::vector<std::string>& named() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace scorvane::test
