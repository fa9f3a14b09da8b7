#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scorvane::serving {

// What a path answers with, from memory: a handler runs on the server's thread and must not
// wait on disk or on a lock held long. The body is shared, not copied: a long career's season
// is megabytes, sent as it was made for every request until the season changes.
struct Page {
    Page() = default;
    Page(std::string type, std::string text)
        : contentType(std::move(type)), body(std::make_shared<const std::string>(std::move(text))) {
    }
    Page(std::string type, std::shared_ptr<const std::string> text)
        : contentType(std::move(type)), body(std::move(text)) {}

    // A request the route cannot answer, with the reason: 400, the reason as plain text.
    static Page refusal(std::string reason);

    std::string contentType;
    std::shared_ptr<const std::string> body;
    unsigned status = 200;
};

// What a path answers with: a page from its target's query (the text after '?', undecoded),
// or the same page whatever the query.
class Handler {
public:
    Handler() = default;
    template <class Answer>
    requires std::is_invocable_r_v<Page, Answer&, std::string_view> Handler(Answer answer)
        : answer_(std::move(answer)) {}
    template <class Answer>
    requires std::is_invocable_r_v<Page, Answer&> Handler(Answer answer)
        : answer_([answer = std::move(answer)](std::string_view) mutable { return answer(); }) {}

    Page operator()(std::string_view query = {}) const { return answer_(query); }

private:
    std::function<Page(std::string_view)> answer_;
};
using Routes = std::map<std::string, Handler, std::less<>>;

// A write from the server's own page, handed to its route once the server has found that it
// came from there: the body, at most kLargestPostBody bytes, of one of kPostTypes.
struct PostRequest {
    std::string_view contentType; // as sent, parameters and all
    std::string_view body;
};
// What a write is answered with, in words for the page: 200 for done, 400 for a refusal.
struct PostAnswer {
    unsigned status = 200;
    std::string text;
};
using PostHandler = std::function<PostAnswer(const PostRequest&)>;
// The routes that take POST, the only ones that change anything, and the token this run's
// pages carry: a page elsewhere cannot read it, so it cannot send it.
struct PostRoutes {
    std::string token;
    std::map<std::string, PostHandler, std::less<>> handlers;
};

inline constexpr std::size_t kLargestPostBody = 1024;
// The field the page's script sends the token in.
inline constexpr std::string_view kTokenField = "X-Scorvane-Token";

// What a POST's head tells of where it came from.
struct PostHead {
    std::string_view host; // the Host the route took
    std::optional<std::string_view> origin;
    std::optional<std::string_view> fetchSite; // Sec-Fetch-Site, which not every browser sends
    std::optional<std::string_view> token;
    std::optional<std::string_view> contentType;
    std::size_t bodyBytes = 0;
};
struct PostRefusal {
    unsigned status = 403; // 403 for not from the page itself, 400 for a body not taken
    std::string reason;
};
// Nothing for a write from the page itself: its Origin the page's own address (http:// and
// the Host), Sec-Fetch-Site same-origin where sent, this run's token, and a body of at most
// kLargestPostBody bytes, form-encoded or JSON. Else why not.
std::optional<PostRefusal> refusePost(const PostHead& head, std::string_view token);

// The path whose answer is the stream of published events.
inline constexpr std::string_view kEventsPath = "/events";

// A request's head, as far as routing looks at it; host is absent when the request has none.
struct RequestHead {
    std::string_view method;
    std::string_view target;
    std::optional<std::string_view> host;
    // More than one Host field: which one counts is a guess, and guessing differently from a
    // proxy in front is how a request gets past a check.
    bool repeatedHost = false;
    // The client is on this machine: its address is a loopback one or one of this machine's.
    bool fromThisMachine = true;
};

enum class Verdict {
    badRequest,  // 400, two Host fields
    page,        // 200 with the route's page
    events,      // 200, the event stream
    wrongHost,   // 421
    wrongMethod, // 405
    notFound,    // 404
    post,        // a POST to one of the post routes, to be checked with refusePost
};

// The Host values a request may name the server by; another one is a page elsewhere reaching
// in through a name that leads here (DNS rebinding).
struct HostValues {
    // The loopback names, which only a client on this machine means.
    std::vector<std::string> local;
    // This machine's own addresses, which another machine on the network names it by.
    std::vector<std::string> network;
};

// The Host values a browser on this machine sends for the port.
HostValues localHosts(std::uint16_t port);
// The Host values that name NAME (an address or a host name) on the port.
std::vector<std::string> hostValues(const std::string& name, std::uint16_t port);
// An address as a Host names it: an IPv6 address in brackets.
std::string hostName(const std::string& address);

// Decides a request in this order: one Host, that Host, method, path. The query is not part
// of the path.
Verdict route(const RequestHead& request, const HostValues& hosts, const Routes& routes);

// A POST: one Host, that Host, then a path of the post routes (else, as route() decides).
Verdict routePost(const RequestHead& request, const HostValues& hosts, const Routes& routes,
                  const PostRoutes& posts);

// The path of a target: up to '?' or '#'.
std::string_view targetPath(std::string_view target);
// The query of a target: after the first '?' up to '#', undecoded; empty without one.
std::string_view targetQuery(std::string_view target);

// The longest value a query field may have, once decoded.
inline constexpr std::size_t kLongestQueryValue = 256;

struct QueryField {
    std::string name;
    std::string value;
};

// A query's fields NAME=VALUE joined by '&', each percent-decoded ('+' a space), in the order
// given. Strict, as a query is typed by anyone: only the names given, each at most once, every
// field with its '=', every '%' with two hex digits after it, each name and value UTF-8 and
// the value at most kLongestQueryValue bytes. Nothing, with the reason, otherwise.
std::optional<std::vector<QueryField>>
parseQuery(std::string_view query, const std::vector<std::string_view>& names, std::string& error);

struct Endpoint {
    std::string address;
    std::uint16_t port = 0;
};

// ADDR:PORT, with an IPv6 address in brackets; "localhost" is 127.0.0.1. Nothing, with the
// reason, when it is not one.
std::optional<Endpoint> parseEndpoint(std::string_view text, std::string& error);

} // namespace scorvane::serving
