/*
 * Decides what a request is to get, from its head alone and without touching a socket. The Host is
 * checked first, then method and path, which gives a Verdict; refusePost judges a write's origin,
 * token, type and size separately. The rest takes targets, queries and ADDR:PORT texts apart.
 * Where parsing fails the result is empty and the reason is in error. The functions that return a
 * string_view point into their argument, which must outlive the result.
 */
#include "Routing.h"

#include "system/Unicode.h"

#include <algorithm>
#include <charconv>

namespace scorvane::serving {

namespace {

// Equal but for the case of ASCII letters, whatever the locale: "LocalHost" matches "localhost",
// while bytes outside A to Z must match exactly.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

bool isAddressText(std::string_view text, bool v6) {
    // all_of is true for empty text, so "[]:80" would otherwise pass with no address at all.
    if (text.empty()) {
        return false;
    }
    // Looks at the characters alone, not at how they are arranged; colons and hex letters count
    // only for an address that stood in brackets.
    return std::all_of(text.begin(), text.end(), [v6](char c) {
        return (c >= '0' && c <= '9') || c == '.' ||
               (v6 && (c == ':' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
}

// What a refusal quotes, nothing said as such rather than left blank.
std::string quoted(std::string_view text) {
    return text.empty() ? std::string("nothing") : "\"" + std::string(text) + "\"";
}

// What a refusal of a query quotes: cut short, and any byte outside printable ASCII as %XX, so
// that a hostile query shows nothing but itself.
std::string shown(std::string_view text) {
    // Counts bytes of the text before escaping, so 40 bytes that all need %XX come out as 120
    // characters.
    constexpr std::size_t kShown = 40;
    std::string out;
    for (const char c : text.substr(0, kShown)) {
        // A plain char may be negative, which would make the shift below index outside kHex. As
        // unsigned, a line feed, 0x0A, gives digits 0 and 10: "%0A".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return "\"" + out + (text.size() > kShown ? "...\"" : "\"");
}

// -1 stands for no hex digit, so callers test for it before they calculate with the result.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Nothing, with the reason, when the text is not percent-encoded UTF-8.
std::optional<std::string> percentDecoded(std::string_view text, std::string& error) {
    std::string out;
    out.reserve(text.size());
    // A single pass, so what an escape yields is not decoded again: "%2B" becomes a plus and stays
    // one, while a bare '+' becomes a space.
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '+') {
            out += ' ';
        } else if (text[at] != '%') {
            out += text[at];
        } else if (at + 2 < text.size() && hexDigit(text[at + 1]) >= 0 &&
                   hexDigit(text[at + 2]) >= 0) {
            // "%41" is 4 * 16 + 1 = 65, the letter A. The loop's own step passes the '%', the line
            // below the two digits.
            out += static_cast<char>(hexDigit(text[at + 1]) * 16 + hexDigit(text[at + 2]));
            at += 2;
        } else {
            error = "a '%' is followed by two hex digits, not " + shown(text.substr(at, 3));
            return std::nullopt;
        }
    }
    // Checked only after decoding, because one character may be spread over several escapes:
    // "%C3%A9" is two bytes that make sense only together.
    for (std::size_t at = 0; at < out.size();) {
        const auto length = system::utf8Length(out, at);
        if (length == 0) {
            error = "not UTF-8 text: " + shown(text);
            return std::nullopt;
        }
        at += length;
    }
    return out;
}

} // namespace

// The Host texts a browser may send for this name: port 49180 gives "localhost:49180" alone, port
// 80 both "localhost:80" and "localhost".
std::vector<std::string> hostValues(const std::string& name, std::uint16_t port) {
    std::vector<std::string> values = {name + ":" + std::to_string(port)};
    if (port == 80) {
        values.push_back(name); // a browser leaves out the port its scheme takes anyway
    }
    return values;
}

// Fills the local list alone; names for other machines are left to the caller. The IPv6 name has
// brackets, as in a Host header.
HostValues localHosts(std::uint16_t port) {
    HostValues hosts;
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) {
        const auto values = hostValues(name, port);
        hosts.local.insert(hosts.local.end(), values.begin(), values.end());
    }
    return hosts;
}

// Puts back the brackets parseEndpoint takes off, so that a port can follow: "::1" becomes
// "[::1]". An address that already has them would get a second pair.
std::string hostName(const std::string& address) {
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

std::string_view targetPath(std::string_view target) {
    // npos is the largest value, so min picks whichever mark comes first, and with neither the
    // whole target is the path.
    return target.substr(0, std::min(target.find('?'), target.find('#')));
}

std::string_view targetQuery(std::string_view target) {
    // The fragment goes first, so that a '?' inside it starts no query: "/a#b?c" has none.
    target = target.substr(0, target.find('#'));
    const auto mark = target.find('?');
    return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

Page Page::refusal(std::string reason) {
    Page page{"text/plain; charset=utf-8", std::move(reason) + "\n"};
    page.status = 400;
    return page;
}

// Splits at '&' and '=' before decoding, so an escaped separator stays part of its value:
// "mode=a%26b" is one field with the value "a&b". The first fault ends it, and no fields are
// returned then, not even those already read. An empty query is no fault and gives an empty list.
std::optional<std::vector<QueryField>>
parseQuery(std::string_view query, const std::vector<std::string_view>& names, std::string& error) {
    std::vector<QueryField> fields;
    if (query.empty()) {
        return fields;
    }
    while (true) {
        const auto end = query.find('&');
        const auto field = query.substr(0, end);
        const auto equals = field.find('=');
        if (equals == std::string_view::npos) {
            // A trailing or doubled '&' ends up here: after "a=1&" the loop runs once more on
            // empty text.
            error = field.empty() ? "an empty field in the query"
                                  : "the query field " + shown(field) + " has no '='";
            return std::nullopt;
        }
        // Decoded before it is looked up, so "m%6Fde" is known as mode and also counts as its
        // repeat.
        auto name = percentDecoded(field.substr(0, equals), error);
        if (!name) {
            return std::nullopt;
        }
        if (std::find(names.begin(), names.end(), *name) == names.end()) {
            std::string known;
            for (const auto& each : names) {
                known += (known.empty() ? "" : ", ") + std::string(each);
            }
            error = "unknown query parameter " + shown(*name) +
                    (names.empty() ? "; this page takes none" : "; this page takes " + known);
            return std::nullopt;
        }
        if (std::any_of(fields.begin(), fields.end(),
                        [&](const QueryField& seen) { return seen.name == *name; })) {
            // By now the name is one of names, so it can be quoted as it is, without shown.
            error = "the query parameter " + *name + " is given twice";
            return std::nullopt;
        }
        auto value = percentDecoded(field.substr(equals + 1), error);
        if (!value) {
            error = "the query parameter " + *name + ": " + error;
            return std::nullopt;
        }
        // The limit is on the decoded bytes: a value of escapes may be three times as long in the
        // query.
        if (value->size() > kLongestQueryValue) {
            error = "the query parameter " + *name + " is over " +
                    std::to_string(kLongestQueryValue) + " bytes";
            return std::nullopt;
        }
        fields.push_back({std::move(*name), std::move(*value)});
        if (end == std::string_view::npos) {
            return fields;
        }
        query = query.substr(end + 1);
    }
}

namespace {

// The Host checks every request passes first.
std::optional<Verdict> hostRefusal(const RequestHead& request, const HostValues& hosts) {
    // Two Host headers leave open which one is meant, so neither is looked at.
    if (request.repeatedHost) {
        return Verdict::badRequest;
    }
    // False for a request without a Host, which is therefore refused as wrongHost.
    const auto named = [&](const std::vector<std::string>& values) {
        return request.host && std::any_of(values.begin(), values.end(), [&](const auto& host) {
                   return sameText(host, *request.host);
               });
    };
    // A loopback name from another machine is no browser's: nothing there leads to us by it.
    if (!named(hosts.network) && !(request.fromThisMachine && named(hosts.local))) {
        return Verdict::wrongHost;
    }
    return std::nullopt;
}

// The media type of a Content-Type, without its parameters or the spaces around it.
std::string_view mediaType(std::string_view contentType) {
    auto type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) {
        type.remove_suffix(1);
    }
    // So " application/json ; charset=utf-8" is compared as "application/json".
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) {
        type.remove_prefix(1);
    }
    return type;
}

// Every byte looked at, so that the time taken tells nothing of how much matched.
bool sameToken(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Gathers every bit in which a pair of bytes differs; it stays 0 only when all pairs are
    // equal, and the loop has no early way out.
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return differ == 0;
}

} // namespace

// Verdict::post says only that the Host is accepted and a handler exists; origin, token and body
// are for refusePost. Everything else falls through to route, so a POST to a path without a
// handler is wrongMethod, not notFound.
Verdict routePost(const RequestHead& request, const HostValues& hosts, const Routes& routes,
                  const PostRoutes& posts) {
    if (const auto refused = hostRefusal(request, hosts)) {
        return *refused;
    }
    if (request.method == "POST" && posts.handlers.contains(targetPath(request.target))) {
        return Verdict::post;
    }
    return route(request, hosts, routes);
}

// Who is asking is settled first, with 403, and what is sent after that, with 400. Nothing
// returned means the head gives no reason to refuse.
std::optional<PostRefusal> refusePost(const PostHead& head, std::string_view token) {
    if (!head.origin) {
        return PostRefusal{403, "a write is taken only from the page itself: no Origin"};
    }
    // Compares the Origin with the request's own Host, so it proves something only once that Host
    // has passed hostRefusal. An https origin does not match.
    if (!sameText(*head.origin, "http://" + std::string(head.host))) {
        return PostRefusal{403, "a write is taken only from the page itself, not from " +
                                    quoted(*head.origin)};
    }
    // Not every browser sends this header, so its absence is no refusal; a value other than
    // same-origin is.
    if (head.fetchSite && !sameText(*head.fetchSite, "same-origin")) {
        return PostRefusal{403, "a write is taken only from the page itself: Sec-Fetch-Site " +
                                    quoted(*head.fetchSite)};
    }
    // sameToken finds two empty texts equal, so an empty token of our own must refuse every write
    // here.
    if (token.empty() || !head.token || !sameToken(*head.token, token)) {
        return PostRefusal{403, "a write is taken only from the page itself: without this "
                                "run's token (load the page again)"};
    }
    // A missing Content-Type becomes empty text, which matches neither type and is quoted as
    // nothing.
    const auto type = head.contentType ? mediaType(*head.contentType) : std::string_view{};
    if (!sameText(type, "application/x-www-form-urlencoded") &&
        !sameText(type, "application/json")) {
        return PostRefusal{400, "takes application/x-www-form-urlencoded or application/json, "
                                "not " +
                                    quoted(type)};
    }
    if (head.bodyBytes > kLargestPostBody) {
        return PostRefusal{400, "takes at most " + std::to_string(kLargestPostBody) +
                                    " bytes, not " + std::to_string(head.bodyBytes)};
    }
    return std::nullopt;
}

Verdict route(const RequestHead& request, const HostValues& hosts, const Routes& routes) {
    if (const auto refused = hostRefusal(request, hosts)) {
        return *refused;
    }
    // Judged before the path, so a DELETE is wrongMethod whether or not the page exists.
    if (request.method != "GET" && request.method != "HEAD") {
        return Verdict::wrongMethod;
    }
    const auto path = targetPath(request.target);
    // Comes before the table, so a route registered under kEventsPath would not be reached.
    if (path == kEventsPath) {
        return Verdict::events;
    }
    return routes.find(path) != routes.end() ? Verdict::page : Verdict::notFound;
}

std::optional<Endpoint> parseEndpoint(std::string_view text, std::string& error) {
    // The last colon, as an IPv6 address has its own: "[::1]:49180" splits into "[::1]" and
    // "49180".
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        error = "takes ADDR:PORT, such as 127.0.0.1:49180, not " + quoted(text);
        return std::nullopt;
    }
    if (colon == 0) {
        error = "needs an address before the port: 127.0.0.1" + std::string(text) +
                " for this machine alone, or 0.0.0.0" + std::string(text) +
                " for other machines on the network too";
        return std::nullopt;
    }
    auto address = text.substr(0, colon);
    const auto portText = text.substr(colon + 1);
    bool v6 = false;
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
        v6 = true;
    }
    // Wider than a port, so that 70000 is read whole and then refused by the range check.
    // from_chars stops at the first character that is no digit, so "80x" is caught by end.
    unsigned port = 0;
    const auto [end, failure] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // One spelling per port: a leading zero would let two texts name the same address.
    if (portText.empty() || failure != std::errc() || end != portText.data() + portText.size() ||
        port > 65535 || (portText.size() > 1 && portText.front() == '0')) {
        error = "the port is a number from 0 to 65535, not " + quoted(portText);
        return std::nullopt;
    }
    // Fixed to the IPv4 loopback address with no name lookup; other names are refused below.
    if (sameText(address, "localhost")) {
        return Endpoint{"127.0.0.1", static_cast<std::uint16_t>(port)};
    }
    // An IPv6 address needs its brackets: "::1:80" is refused, since its last group could be the
    // port or part of the address.
    if (!isAddressText(address, v6) || (!v6 && address.find(':') != std::string_view::npos)) {
        error =
            "the address is an IP address (127.0.0.1, or [::1] for IPv6), not " + quoted(address);
        return std::nullopt;
    }
    return Endpoint{std::string(address), static_cast<std::uint16_t>(port)};
}

} // namespace scorvane::serving
