// The local server's routing: any bytes go through Boost.Beast's request parser, as the server
// reads them, and each request head it accepts is routed. No crash; a page or the event
// stream only for this machine's own Host, GET or HEAD, and a path the routes name. The match
// list's and the season rows' routes read the query strictly: a refusal says why, and an
// answer is JSON. A POST to a write's route passes only from the page itself, with the token.
#include "scorvane-report/views/MatchList.h"
#include "scorvane-report/views/Page.h"
#include "serving/Routing.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace scorvane::serving;
namespace beast = boost::beast;
namespace http = beast::http;

// The Host check further down spells this port out in its literals, so the two must change
// together.
constexpr std::uint16_t kPort = 49180;
constexpr std::string_view kToken = "00112233445566778899aabbccddeeff";

// Aborting is what makes libFuzzer keep the input as a crash; unlike assert, this also works in a
// build with NDEBUG.
void check(bool holds, const char* what) {
    if (!holds) {
        std::cerr << "check failed: " << what << '\n';
        std::abort();
    }
}

// Folds A to Z by hand, so the locale plays no part and every other byte stays as it is.
std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// A season of two matches in one second and one other, for the match list to page through.
const scorvane::report::Season& season() {
    // Built on the first call and kept for the whole run: the match index is made from this same
    // object, so it must not change afterwards.
    static const auto kept = [] {
        constexpr std::string_view kHeader = "Timestamp,Game mode,Team,Player,Score,Goals,Assists,"
                                             "Saves,Shots,Damage,MVP,Team Score,Win,MMR\n";
        scorvane::report::Season made;
        // The nan rating has no form as a JSON number, so a list that printed it bare would fail
        // the parse in matchList.
        made.add("season/a.csv", std::string(kHeader) +
                                     "20261215T203000,Duel,0,Nova7,300,1,0,2,3,0,1,1,1,900\n"
                                     "20261215T203000,Duel,1,Quill,200,0,0,1,1,0,0,0,0,nan\n");
        // Same second as the match before, told apart by one rating and one player. The quoted
        // name reads as <b>"Q, whose quote mark has to be escaped in the JSON.
        made.add("season/b.csv", std::string(kHeader) +
                                     "20261215T203000,Duel,0,Nova7,300,1,0,2,3,0,1,1,1,910\n"
                                     "20261215T203000,Duel,1,\"<b>\"\"Q\",2,0,0,1,1,0,0,0,0,1\n");
        made.add("season/c.csv", std::string(kHeader) +
                                     "20261214T100000,Rumble,0,Nova7,300,1,0,2,3,0,1,0,0,900\n"
                                     "20261214T100000,Rumble,1,Zed,200,0,0,1,1,0,0,1,1,nan\n");
        return made;
    }();
    return kept;
}

// Reads the query in two stages, first the split into known names, then the meaning of the values;
// a refusal at either stage becomes a page that must carry the reason.
Page matchList(std::string_view query) {
    using namespace scorvane::report;
    static const auto index = indexMatches(season());
    std::string error;
    const auto fields = parseQuery(query, {"before", "mode", "name", "limit"}, error);
    if (!fields) {
        check(!error.empty(), "a refused query says why");
        return Page::refusal(error);
    }
    for (std::size_t at = 0; at < fields->size(); ++at) {
        check((*fields)[at].value.size() <= kLongestQueryValue, "a value within its bound");
        // Each name is held against those before it: three fields give the pairs 1-0, 2-0 and 2-1.
        for (std::size_t before = 0; before < at; ++before) {
            check((*fields)[before].name != (*fields)[at].name, "no parameter twice");
        }
    }
    // Keeps an absent parameter (nullopt) apart from one given with an empty value. The first hit
    // is enough, as the loop above has ruled out repeats. The views point into fields, which must
    // outlive them.
    const auto field = [&](std::string_view name) -> std::optional<std::string_view> {
        for (const auto& each : *fields) {
            if (each.name == name) {
                return each.value;
            }
        }
        return std::nullopt;
    };
    const auto wanted =
        readMatchListQuery(field("before"), field("mode"), field("name"), field("limit"), error);
    if (!wanted) {
        check(!error.empty(), "a refused query says why");
        return Page::refusal(error);
    }
    check(wanted->limit >= 1 && wanted->limit <= kMostMatchesPerPage, "the limit within bounds");
    auto text = renderMatchList(season(), index, std::string("Nova7"), "season", *wanted);
    // With false as the last argument a parse error gives a discarded value instead of an
    // exception, so it is reported by the check below. The parse must come before text is moved
    // into the page.
    const auto answer = nlohmann::json::parse(text, nullptr, false);
    check(!answer.is_discarded(), "the list is JSON");
    check(answer["matches"].size() <= wanted->limit, "no more matches than asked for");
    return Page{"application/json", std::move(text)};
}

// The rows of the season's days from row from on, as the page asks: the number taken is the
// text's own, absent 0.
Page seasonRows(std::string_view query) {
    std::string error;
    const auto fields = parseQuery(query, {"from"}, error);
    // Stays empty both when the split refuses the query and when the number is refused, so one
    // branch below answers for both, with error from whichever stage failed.
    std::optional<std::size_t> from;
    if (fields) {
        from = scorvane::report::readRowsFrom(
            fields->empty() ? std::nullopt : std::optional<std::string_view>(fields->front().value),
            error);
    }
    if (!from) {
        check(!error.empty(), "a refused query says why");
        return Page::refusal(error);
    }
    // Writing the number back catches loose spellings: if "07" were taken as 7, "7" would differ
    // from the text. Reading fields is fine here, since from is set only when fields is.
    check(fields->empty() ? *from == 0 : fields->front().value == std::to_string(*from),
          "the row taken is the one written");
    // A fixed body: this route exercises the reading of the query, not the rendering of rows.
    return Page{"application/json", R"({"rows":[],"next":null})"};
}

const PostRoutes& posts() {
    static const PostRoutes table{std::string(kToken),
                                  {{"/ratings", [](const PostRequest&) { return PostAnswer{}; }}}};
    return table;
}

// Must name the same routes that take a query in the table below; a path missing here may not
// answer 400.
bool isQueried(std::string_view path) {
    return path == "/matches.json" || path == "/season/days.json";
}

// Handlers come with and without a query parameter, yet all are called with the query. Each fixed
// body is non-empty because the fuzz target checks that a route answers.
const Routes& routes() {
    static const Routes table = {{"/matches.json", matchList},
                                 {"/season/days.json", seasonRows},
                                 {"/",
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
    // The same input is first tried as an endpoint text, then as a request. Leading zeros must be
    // refused: a text ending in ":080" read as port 80 does not end in ":80".
    if (const auto endpoint = parseEndpoint(input, error)) {
        check(input.ends_with(":" + std::to_string(endpoint->port)), "the port read is the text's");
    } else {
        check(!error.empty(), "a refused endpoint says why");
    }

    http::request_parser<http::string_body> parser;
    parser.header_limit(16 * 1024);
    parser.body_limit(16 * 1024);
    // Lets one put go on from the header into the body instead of stopping between them.
    parser.eager(true);
    beast::error_code failure;
    std::size_t used = 0;
    // The whole request, as the server reads a POST's body too.
    while (used < input.size() && !parser.is_done()) {
        const auto took =
            parser.put(boost::asio::buffer(input.data() + used, input.size() - used), failure);
        // A put that takes nothing would repeat forever with the same bytes, so it ends the loop
        // just as an error does.
        if (failure || took == 0) {
            break;
        }
        used += took;
    }
    // Asks for the header alone: a request whose body is cut short is still routed, with the body
    // bytes read so far.
    if (!parser.is_header_done()) {
        return 0;
    }
    const auto& request = parser.get();
    const auto hostField = request.find(http::field::host);
    const auto method = request.method_string();
    const auto target = request.target();
    // The views point into the parser's message, so the parser must outlive head. An absent Host
    // is nullopt, not an empty text, and a second Host field is told by the count, as find gives
    // one field.
    const RequestHead head{
        std::string_view(method.data(), method.size()),
        std::string_view(target.data(), target.size()),
        hostField == request.end()
            ? std::nullopt
            : std::optional(std::string_view(hostField->value().data(), hostField->value().size())),
        request.count(http::field::host) > 1};
    const auto verdict = routePost(head, hosts, routes(), posts());
    if (verdict == Verdict::badRequest) {
        check(head.repeatedHost, "400 only for a request with two Host fields");
        return 0;
    }
    check(!head.repeatedHost, "a request with two Host fields never passes");
    if (verdict == Verdict::wrongHost) {
        return 0;
    }
    // Needs a Host to be present, so it must stay below the wrongHost return. Lower case lets
    // "LocalHost:49180" match.
    const auto host = lower(*head.host);
    check(host == "127.0.0.1:49180" || host == "localhost:49180" || host == "[::1]:49180",
          "only this machine's own names pass the Host check");
    if (verdict == Verdict::post) {
        check(head.method == "POST" && posts().handlers.contains(targetPath(head.target)),
              "a write only by POST to a write's route");
        const auto field = [&request](beast::string_view name) -> std::optional<std::string_view> {
            const auto found = request.find(name);
            return found == request.end() ? std::nullopt
                                          : std::optional(std::string_view(found->value().data(),
                                                                           found->value().size()));
        };
        const PostHead post{*head.host,
                            field("Origin"),
                            field("Sec-Fetch-Site"),
                            field(beast::string_view(kTokenField.data(), kTokenField.size())),
                            field("Content-Type"),
                            request.body().size()};
        // Once refusePost lets a write through, the checks below work out its conditions again
        // from the header fields themselves.
        if (const auto refusal = refusePost(post, kToken)) {
            check(refusal->status == 403 || refusal->status == 400, "refused with 403 or 400");
            check(!refusal->reason.empty(), "a refused write says why");
            return 0;
        }
        check(post.origin && lower(*post.origin) == "http://" + host, "only the page's own Origin");
        // Unlike Origin, this field may be absent; a value that is present has to match.
        check(!post.fetchSite || lower(*post.fetchSite) == "same-origin",
              "only a same-origin fetch, where told");
        check(post.token == kToken, "only with this run's token");
        check(post.bodyBytes <= kLargestPostBody, "a body within its bound");
        auto type = lower(post.contentType.value_or(""));
        // The parameters are cut before the blanks are trimmed: "Application/JSON ; charset=utf-8"
        // becomes "application/json " and then loses its last space. Without a semicolon the whole
        // text stays.
        type = type.substr(0, type.find(';'));
        type.erase(0, type.find_first_not_of(" \t"));
        // For a text of blanks alone the line above has erased everything; npos + 1 is then 0, and
        // erasing from 0 in an empty string is allowed.
        type.erase(type.find_last_not_of(" \t") + 1);
        check(type == "application/x-www-form-urlencoded" || type == "application/json",
              "a form or JSON");
        return 0;
    }
    if (verdict == Verdict::wrongMethod) {
        check(head.method != "GET" && head.method != "HEAD", "GET and HEAD are allowed");
        return 0;
    }
    check(head.method == "GET" || head.method == "HEAD", "only GET and HEAD pass");
    const auto path = targetPath(head.target);
    check(path.find('?') == std::string_view::npos, "the query is not part of the path");
    if (verdict == Verdict::page) {
        // Has to come before the lookup below, where at would throw for an unknown path.
        check(routes().count(std::string(path)) == 1, "a page only for a path the routes name");
        const auto page = routes().at(std::string(path))(targetQuery(head.target));
        check(!page.body->empty(), "the route answers");
        check(page.status == 200 || (page.status == 400 && isQueried(path)),
              "only the routes that read a query refuse one");
    } else if (verdict == Verdict::events) {
        check(path == kEventsPath, "the stream only on its own path");
    } else {
        // Every verdict not handled above ends here, so a newly added one would be held to the 404
        // rule. The event stream's path needs its own test, as it is not in the routes table.
        check(path != kEventsPath && routes().count(std::string(path)) == 0,
              "404 only for a path nobody serves");
    }
    return 0;
}
