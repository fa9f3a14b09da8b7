// The local server's routing: any bytes go through Boost.Beast's request parser, as the server
// reads them, and each request head it accepts is routed. No crash; a page or the event
// stream only for this machine's own Host, GET or HEAD, and a path the routes name.
#include "serving/Routing.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

using namespace scorvane::serving;
namespace beast = boost::beast;
namespace http = beast::http;

constexpr std::uint16_t kPort = 49180;

void check(bool holds, const char* what) {
    if (!holds) {
        std::cerr << "check failed: " << what << '\n';
        std::abort();
    }
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

const Routes& routes() {
    static const Routes table = {{"/",
                                  [] {
                                      return Page{"text/html", "season"};
                                  }},
                                 {"/overlay",
                                  [] {
                                      return Page{"text/html", "overlay"};
                                  }},
                                 {"/season.json", [] {
                                      return Page{"application/json", "{}"};
                                  }}};
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static const auto hosts = localHosts(kPort);

    std::string error;
    if (const auto endpoint = parseEndpoint(input, error)) {
        check(input.ends_with(":" + std::to_string(endpoint->port)), "the port read is the text's");
    } else {
        check(!error.empty(), "a refused endpoint says why");
    }

    http::request_parser<http::string_body> parser;
    parser.header_limit(16 * 1024);
    parser.body_limit(16 * 1024);
    parser.eager(true);
    beast::error_code failure;
    std::size_t used = 0;
    while (used < input.size() && !parser.is_header_done()) {
        const auto took =
            parser.put(boost::asio::buffer(input.data() + used, input.size() - used), failure);
        if (failure || took == 0) {
            break;
        }
        used += took;
    }
    if (!parser.is_header_done()) {
        return 0;
    }
    const auto& request = parser.get();
    const auto hostField = request.find(http::field::host);
    const auto method = request.method_string();
    const auto target = request.target();
    const RequestHead head{
        std::string_view(method.data(), method.size()),
        std::string_view(target.data(), target.size()),
        hostField == request.end()
            ? std::nullopt
            : std::optional(std::string_view(hostField->value().data(), hostField->value().size())),
        request.count(http::field::host) > 1};
    const auto verdict = route(head, hosts, routes());
    if (verdict == Verdict::badRequest) {
        check(head.repeatedHost, "400 only for a request with two Host fields");
        return 0;
    }
    check(!head.repeatedHost, "a request with two Host fields never passes");
    if (verdict == Verdict::wrongHost) {
        return 0;
    }
    const auto host = lower(*head.host);
    check(host == "127.0.0.1:49180" || host == "localhost:49180" || host == "[::1]:49180",
          "only this machine's own names pass the Host check");
    if (verdict == Verdict::wrongMethod) {
        check(head.method != "GET" && head.method != "HEAD", "GET and HEAD are allowed");
        return 0;
    }
    check(head.method == "GET" || head.method == "HEAD", "only GET and HEAD pass");
    const auto path = targetPath(head.target);
    check(path.find('?') == std::string_view::npos, "the query is not part of the path");
    if (verdict == Verdict::page) {
        check(routes().count(std::string(path)) == 1, "a page only for a path the routes name");
        check(!routes().at(std::string(path))().body->empty(), "the route answers");
    } else if (verdict == Verdict::events) {
        check(path == kEventsPath, "the stream only on its own path");
    } else {
        check(path != kEventsPath && routes().count(std::string(path)) == 0,
              "404 only for a path nobody serves");
    }
    return 0;
}
