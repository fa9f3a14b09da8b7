/*
 * Tests the page server over real sockets, together with the functions it is built on: query
 * parsing, the Host check and endpoint parsing. Most tests start a server on a port the system
 * picks, send requests through httpRequest or EventClient, and compare status, fields and body.
 * Many then ask for the front page again, to show that a refusal or a dropped client left the
 * server working. Stream tests connect their client before they publish, since a client without a
 * last id gets only later events. The parsing tests call their functions directly and need no
 * server.
 */
#include "serving/Server.h"
#include "HttpClient.h"
#include "system/Network.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace scorvane::test {
namespace {

using namespace serving;
namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// The routes the tests share. The first two handlers take no query; the third takes it and shows
// how it was parsed.
Routes pages() {
    return {{"/",
             [] {
                 return Page{"text/html; charset=utf-8", "<p>season</p>"};
             }},
            {"/season.json",
             [] {
                 return Page{"application/json", "{}"};
             }},
            // Its query's fields, one a line, or the reason they are refused.
            {"/fields", [](std::string_view query) {
                 std::string error;
                 // Only a and b are accepted, so a field named c serves as the unknown one in the
                 // tests.
                 const auto fields = parseQuery(query, {"a", "b"}, error);
                 if (!fields) {
                     return Page::refusal(error);
                 }
                 std::string text;
                 // Fields are written in the order parseQuery returns them, which lets a test see
                 // that order.
                 for (const auto& field : *fields) {
                     text += field.name + "=" + field.value + "\n";
                 }
                 return Page{"text/plain", text};
             }}};
}

// Gives each test a running server of its own. A test that needs other limits calls start again,
// which replaces the server and changes port_, so clients must be made after that call.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { start(Limits{}); }

    void start(Limits limits) {
        server_ = std::make_unique<Server>(pages(), limits);
        // Port 0 lets the system choose a free port, so tests running side by side do not collide;
        // the real port is read back afterwards.
        const auto failure = server_->listen({"127.0.0.1", 0});
        ASSERT_FALSE(failure) << failure->reason;
        port_ = server_->port();
    }

    // Uses a new connection, so it shows that the server still accepts and answers, not merely
    // that an old connection lives on.
    void expectAnswering() {
        const auto reply = httpGet(port_, "/");
        EXPECT_EQ(reply.status, 200u) << reply.error;
        EXPECT_EQ(reply.body, "<p>season</p>");
    }

    // Waits, within a generous bound, for the server to hold at most this many connections.
    bool connectionsFallTo(std::size_t count) {
        // The server notices a closed connection some time after the client's side changes, so the
        // count is polled rather than checked once.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (server_->connections() > count) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::unique_ptr<Server> server_;
    std::uint16_t port_ = 0;
};

// Host names are compared without regard to case, and the IPv6 loopback address is accepted in
// brackets although the connection itself is over IPv4.
TEST_F(ServerTest, AnswersItsRoutesFromAnyLocalName) {
    for (const std::string host : {"127.0.0.1", "localhost", "LocalHost", "[::1]"}) {
        HttpRequest request;
        request.host = host + ":" + std::to_string(port_);
        const auto reply = httpRequest(port_, request);
        EXPECT_EQ(reply.status, 200u) << host << " " << reply.error;
        EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
        EXPECT_EQ(reply.body, "<p>season</p>");
    }
    // The query is no part of the path looked up, and a handler that takes no query ignores it.
    const auto query = httpGet(port_, "/season.json?x=1");
    EXPECT_EQ(query.status, 200u);
    EXPECT_EQ(query.body, "{}");
    // Splitting comes before decoding: %26 and %3D turn into '&' and '=' inside a's value instead
    // of starting a new field. The '+' becomes a space, %C3%AB becomes the two bytes of one
    // letter, and the fragment is cut off, or its c would be refused.
    const auto fields = httpGet(port_, "/fields?b=Zo%C3%AB+7&a=%26%3D#c=1");
    EXPECT_EQ(fields.status, 200u);
    EXPECT_EQ(fields.body, "b=Zo\xC3\xAB 7\na=&=\n");

    HttpRequest head;
    head.method = "HEAD";
    const auto headReply = httpRequest(port_, head);
    EXPECT_EQ(headReply.status, 200u);
    // HEAD reports the 13 bytes that GET would send, with none of them following.
    EXPECT_EQ(headReply.contentLength, std::string("<p>season</p>").size());
    EXPECT_EQ(headReply.body, "");
}

TEST_F(ServerTest, RefusesWhatIsNotForIt) {
    const auto port = std::to_string(port_);
    struct Case {
        const char* what;
        HttpRequest request;
        unsigned status;
    };
    const auto request = [](std::string method, std::string target) {
        HttpRequest r;
        r.method = std::move(method);
        r.target = std::move(target);
        return r;
    };
    // Turns defaultHost off, so that an empty host really sends no Host field instead of the usual
    // one.
    const auto withHost = [&](std::optional<std::string> host) {
        HttpRequest r;
        r.host = std::move(host);
        r.defaultHost = false;
        return r;
    };
    // The first value goes in as the request's host and the second as an extra field, which fixes
    // their order on the wire.
    const auto twoHosts = [&](const std::string& first, const std::string& second) {
        HttpRequest r = withHost(first);
        r.fields.emplace_back("Host", second);
        return r;
    };
    HttpRequest noHost = withHost(std::nullopt);
    // HTTP/1.0 does not require Host, so the request is well formed and its refusal comes from the
    // check on the name.
    noHost.version = 10;
    HttpRequest bigHead;
    // 17 KiB of filler is 17408 bytes, over the limit of 16384 before the rest of the head is
    // counted.
    bigHead.fields.emplace_back("X-Filler", std::string(17 * 1024, 'a'));
    HttpRequest bigBody = request("GET", "/");
    bigBody.body = std::string(17 * 1024, 'b');
    // Each under the limit, together over it.
    HttpRequest headAndBody = request("GET", "/");
    // 10 KiB twice is 20480 bytes, against 16384 allowed for the two together.
    headAndBody.fields.emplace_back("X-Filler", std::string(10 * 1024, 'a'));
    headAndBody.body = std::string(10 * 1024, 'b');
    // The statuses tell the reasons apart: 421 for a Host that is not this server's, 400 for a
    // repeated Host or a bad query, 405 for the method, 404 for the path, and 431 or 413 for size.
    const std::vector<Case> cases = {
        {"a name leading here from elsewhere", withHost("evil.example:" + port), 421},
        {"a name with no port", withHost("localhost"), 421},
        {"another port", withHost("127.0.0.1:1"), 421},
        {"this machine's name on the network", withHost("scorvane-pc:" + port), 421},
        {"no Host at all", noHost, 421},
        {"this machine's Host, then another", twoHosts("127.0.0.1:" + port, "evil.test"), 400},
        {"another Host, then this machine's", twoHosts("evil.test", "127.0.0.1:" + port), 400},
        {"this machine's Host twice", twoHosts("127.0.0.1:" + port, "127.0.0.1:" + port), 400},
        {"POST", request("POST", "/"), 405},
        {"PUT", request("PUT", "/season.json"), 405},
        {"DELETE on the stream", request("DELETE", "/events"), 405},
        {"OPTIONS", request("OPTIONS", "/"), 405},
        {"an unknown path", request("GET", "/nothing"), 404},
        {"a file's name", request("GET", "/../../etc/passwd"), 404},
        {"a route with a slash after it", request("GET", "/season.json/"), 404},
        {"a path that differs in case", request("GET", "/Season.json"), 404},
        {"a target that is no path", request("GET", "*"), 404},
        {"a query parameter the page does not take", request("GET", "/fields?c=1"), 400},
        {"a query parameter twice", request("GET", "/fields?a=1&b=2&a=1"), 400},
        {"a query field without '='", request("GET", "/fields?a"), 400},
        {"an empty query field", request("GET", "/fields?a=1&&b=2"), 400},
        {"a '%' without two hex digits", request("GET", "/fields?a=%4"), 400},
        {"a '%' with no hex digit", request("GET", "/fields?a=%zz"), 400},
        {"a value that is not UTF-8", request("GET", "/fields?a=%C3%28"), 400},
        {"a value over 256 bytes", request("GET", "/fields?a=" + std::string(257, 'x')), 400},
        {"a head over 16 KiB", bigHead, 431},
        {"a body over 16 KiB", bigBody, 413},
        {"a head and a body over 16 KiB together", headAndBody, 413},
    };
    for (const auto& c : cases) {
        const auto reply = httpRequest(port_, c.request);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.error;
        // Only query refusals are held to this; the repeated Host cases also give 400 but ask for
        // "/".
        if (c.status == 400 && c.request.target.starts_with("/fields")) {
            // The reason, a line of plain text that quotes nothing the query could hide in.
            EXPECT_EQ(reply.contentType, "text/plain; charset=utf-8") << c.what;
            EXPECT_GT(reply.body.size(), 10u) << c.what;
            // The bound also shows that the value of 257 bytes is not sent back whole.
            EXPECT_LT(reply.body.size(), 200u) << c.what << ": " << reply.body;
            EXPECT_EQ(reply.body.find_first_of("\r\x80"), std::string::npos) << c.what;
        }
        // Asked after each case, so a request that harms the server is caught at once and not
        // blamed on a later one.
        expectAnswering();
    }
}

TEST(QueryFields, DecodedStrictlyWithTheReasonForARefusal) {
    struct Case {
        const char* query;
        const char* fields; // name=value lines, or the start of the reason
        bool accepted;
    };
    // Names are decoded like values: %61 is a, so "a=1&%61=2" gives a twice. In "b=%2b+%2B%20" the
    // escaped signs stay '+' while the bare '+' and %20 become spaces. The bytes ed a0 80 would
    // encode a surrogate, which UTF-8 forbids. A newline in an unknown name is shown escaped
    // again, as %0A, which keeps the reason on one line.
    const Case cases[] = {
        {"", "", true},
        {"a=1", "a=1\n", true},
        {"a=&b=x", "a=\nb=x\n", true},
        {"b=%2b+%2B%20", "b=+ + \n", true},
        {"a=%e2%82%AC", "a=\u20ac\n", true},
        {"%61=1", "a=1\n", true},
        {"a=1&", "an empty field", false},
        {"&a=1", "an empty field", false},
        {"a", "the query field \"a\" has no '='", false},
        {"c=1", "unknown query parameter \"c\"; this page takes a, b", false},
        {"A=1", "unknown query parameter \"A\"", false},
        {"a=1&a=1", "the query parameter a is given twice", false},
        {"a=1&%61=2", "the query parameter a is given twice", false},
        {"a=%", "the query parameter a: a '%' is followed by two hex digits", false},
        {"a=%0", "the query parameter a: a '%' is followed by two hex digits", false},
        {"a=%g0", "the query parameter a: a '%' is followed by two hex digits", false},
        {"a=%ff", "the query parameter a: not UTF-8", false},
        {"a=%ed%a0%80", "the query parameter a: not UTF-8", false},
        {"%ff=1", "not UTF-8", false},
        {"x%0a=1", "unknown query parameter \"x%0A\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        std::string error;
        const auto fields = parseQuery(c.query, {"a", "b"}, error);
        // Stops the test on a mismatch, since the branch below would otherwise compare against the
        // wrong kind of expected text.
        ASSERT_EQ(fields.has_value(), c.accepted) << error;
        if (fields) {
            std::string text;
            for (const auto& field : *fields) {
                text += field.name + "=" + field.value + "\n";
            }
            EXPECT_EQ(text, c.fields);
        } else {
            // Compares the start only, so a row may leave out the end of a reason, as the one for
            // "A" leaves out the list of accepted names.
            EXPECT_TRUE(error.starts_with(c.fields)) << error;
        }
    }
    std::string error;
    // 256 bytes is the longest value accepted. The next line adds %41, which decodes to one more
    // byte, and is refused.
    EXPECT_TRUE(parseQuery("a=" + std::string(256, 'x'), {"a"}, error));
    EXPECT_FALSE(parseQuery("a=" + std::string(256, 'x') + "%41", {"a"}, error));
    EXPECT_EQ(error, "the query parameter a is over 256 bytes");
    // With no accepted names the reason says "none" in place of a list.
    EXPECT_FALSE(parseQuery("b=1", {}, error));
    EXPECT_EQ(error, "unknown query parameter \"b\"; this page takes none");
}

TEST(QueryFields, TheQueryOfATargetIsAfterItsFirstMarkAndBeforeAnyFragment) {
    // The second '?' belongs to the query, the '#' ends it, and the '?' after that is part of the
    // fragment. In the next line the only '?' follows the '#', so there is no query.
    EXPECT_EQ(targetQuery("/a?b=1?c#d?e"), "b=1?c");
    EXPECT_EQ(targetQuery("/a#b?c"), "");
    EXPECT_EQ(targetQuery("/a"), "");
    EXPECT_EQ(targetQuery("/a?"), "");
}

// The idle sockets send nothing and stay open on the client's side until the test ends, so any
// room for the request has to be made by the server.
TEST_F(ServerTest, IdleConnectionsMakeRoomForANewRequest) {
    asio::io_context io;
    // Declared after io, so the sockets are destroyed before the context they use.
    std::vector<tcp::socket> idle;
    for (int i = 0; i < 300; ++i) {
        idle.emplace_back(io).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
    }
    const auto asked = std::chrono::steady_clock::now();
    HttpRequest request;
    const auto reply = httpRequest(port_, request, std::chrono::seconds(10));
    EXPECT_EQ(reply.status, 200u) << reply.error;
    // At once: well before any idle connection would time out.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
    // Holds although the test itself still has 300 sockets open: the server has let go of those
    // beyond its limit.
    EXPECT_LE(server_->connections(), Limits{}.connections);
}

TEST_F(ServerTest, ClosesAConnectionThatStaysIdle) {
    // A limit of one second keeps the test short; the server started by SetUp is replaced.
    start(Limits{.idle = std::chrono::seconds(1)});
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
    char byte = 0;
    boost::system::error_code error;
    // Blocks until the server closes it.
    socket.read_some(asio::buffer(&byte, 1), error);
    // End of file means that the server closed the connection in an orderly way; a reset would
    // give another error.
    EXPECT_EQ(error, asio::error::eof);
    expectAnswering();
}

TEST_F(ServerTest, StreamsEachPublishedEvent) {
    EventClient client(port_);
    ASSERT_EQ(client.status(), 200u);
    EXPECT_EQ(client.contentType(), "text/event-stream");
    server_->publish(R"({"win":true})");
    // A newline cannot stand inside a data line, so this text needs several of them; the client
    // joins them again with a newline.
    server_->publish("two\nlines");
    EXPECT_EQ(client.next(), R"({"win":true})");
    EXPECT_EQ(client.next(), "two\nlines");
    expectAnswering();
}

// A named event reaches a page's listener for that name, never its onmessage.
TEST_F(ServerTest, StreamsANamedEventApartFromTheUnnamedOnes) {
    EventClient client(port_);
    ASSERT_EQ(client.status(), 200u);
    server_->publish("game", "connected");
    // A newline in the name would break the event's lines, so this event must not arrive. Its
    // absence shows below, where named() holds the game event alone.
    server_->publish("bad\nname", "dropped");
    server_->publish("after");
    // Must come before named() is looked at: the game event is stored only while next() reads past
    // it to the unnamed one.
    EXPECT_EQ(client.next(), "after");
    EXPECT_EQ(client.named(), std::vector<std::string>{"game: connected"});
}

// Published faster than any client could read them, all at once.
TEST_F(ServerTest, AClientThatReadsGetsEveryEventOfABurst) {
    // The whole burst is published before the first next(), so the server has to hold what the
    // connection has not yet taken. The sizes run from dozens of events to thousands.
    for (const int burst : {70, 100, 5000}) {
        SCOPED_TRACE(burst);
        EventClient client(port_);
        ASSERT_EQ(client.status(), 200u);
        for (int i = 0; i < burst; ++i) {
            server_->publish(R"({"match":)" + std::to_string(i) + "}");
        }
        for (int i = 0; i < burst; ++i) {
            const auto event = client.next();
            // The number in each event makes a lost, repeated or reordered one fail at its own
            // place.
            ASSERT_EQ(event, R"({"match":)" + std::to_string(i) + "}") << "event " << i;
        }
        // A gap would be announced by a named "missed" event, so an empty list means that the
        // server reported none.
        EXPECT_TRUE(client.named().empty());
    }
    expectAnswering();
}

TEST_F(ServerTest, AClientThatComesBackWithLastEventIdGetsWhatItMissed) {
    std::string lastId;
    {
        // The scope closes the first connection before the second client connects, as when a page
        // loses its stream and comes back.
        EventClient first(port_);
        ASSERT_EQ(first.status(), 200u);
        for (int i = 0; i < 100; ++i) {
            server_->publish("match " + std::to_string(i));
        }
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(first.next(), "match " + std::to_string(i));
        }
        // The id of "match 39". More events may already have reached the client, but the id moves
        // only with those next() has read, so the new stream must begin at "match 40".
        lastId = first.lastId();
        ASSERT_FALSE(lastId.empty());
    }
    EventClient again(port_, "/events", lastId);
    ASSERT_EQ(again.status(), 200u);
    for (int i = 40; i < 100; ++i) {
        ASSERT_EQ(again.next(), "match " + std::to_string(i));
    }
    // After the missed events the same stream goes on with new ones, with no gap or repeat between
    // them.
    server_->publish("match 100");
    EXPECT_EQ(again.next(), "match 100");
    EXPECT_TRUE(again.named().empty());

    // Without Last-Event-ID, only what comes next.
    EventClient fresh(port_);
    ASSERT_EQ(fresh.status(), 200u);
    server_->publish("match 101");
    EXPECT_EQ(fresh.next(), "match 101");
    EXPECT_EQ(again.next(), "match 101");
    // Both clients read "match 101" last and hold the same id for it: ids belong to events, not to
    // connections.
    EXPECT_EQ(fresh.lastId(), again.lastId());
}

// Past the kept events a client is told how many it lacks, then gets the rest.
TEST_F(ServerTest, AClientBehindTheKeptEventsIsToldWhatItMissed) {
    // Of the 30 events published below, only the last ten, "match 20" to "match 29", can still be
    // sent again.
    start(Limits{.keptEvents = 10});
    std::string fifth;
    {
        EventClient first(port_);
        ASSERT_EQ(first.status(), 200u);
        for (int i = 0; i < 5; ++i) {
            server_->publish("match " + std::to_string(i));
            // Reading after each publish leaves the client exactly at "match 4" when its id is
            // taken.
            ASSERT_EQ(first.next(), "match " + std::to_string(i));
        }
        fifth = first.lastId();
    }
    for (int i = 5; i < 30; ++i) {
        server_->publish("match " + std::to_string(i));
    }
    struct Case {
        const char* what;
        std::string lastId;
        const char* missed;
    };
    // An id this run never gave is an earlier run's: every event of this run is missing.
    const Case cases[] = {{"an id no longer kept", fifth, "missed: 15"},
                          {"an earlier run's id", "12", "missed: 20"},
                          {"no number", "x", "missed: 20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventClient again(port_, "/events", c.lastId);
        ASSERT_EQ(again.status(), 200u);
        // next() passes over the named "missed" event to reach this one, so named() is filled by
        // the time it is compared.
        EXPECT_EQ(again.next(), "match 20");
        EXPECT_EQ(again.named(), std::vector<std::string>{c.missed});
    }
}

TEST_F(ServerTest, DropsAStreamClientThatDoesNotRead) {
    // With only four events kept, a client that stops reading soon needs one that is gone.
    start(Limits{.keptEvents = 4});
    asio::io_context io;
    // A bare stream instead of EventClient, so that the test decides how little is read: one byte,
    // then nothing more.
    boost::beast::tcp_stream stuck(io);
    stuck.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
    http::request<http::empty_body> ask(http::verb::get, "/events", 11);
    ask.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
    http::write(stuck, ask);
    // The stream has begun once its first byte is here; a server that never begins it fails
    // the test in time rather than holding it.
    char first = 0;
    boost::beast::error_code begun;
    stuck.expires_after(std::chrono::seconds(30));
    // Read asynchronously because expires_after has no effect on a blocking read.
    asio::async_read(stuck, asio::buffer(&first, 1),
                     [&](boost::beast::error_code error, std::size_t) { begun = error; });
    io.run();
    ASSERT_FALSE(begun) << begun.message();
    EventClient reader(port_);
    ASSERT_EQ(reader.status(), 200u);

    // Far more than the socket's buffers hold: the stuck client falls behind and is dropped,
    // while the client that reads gets every event, none held up by the other.
    const std::string large(1024 * 1024, 'x');
    for (int i = 0; i < 64; ++i) {
        server_->publish(large);
        // The reader takes each event before the next is published, so it is never more than one
        // behind and stays within the four kept. The stuck client is left with up to 64 MiB
        // unread.
        const auto event = reader.next();
        // Compared inside a condition so that a failure does not print a megabyte of text.
        ASSERT_TRUE(event && *event == large) << "event " << i;
    }
    server_->publish("after");
    EXPECT_EQ(reader.next(), "after");
    // Checked before expectAnswering, which opens a connection of its own.
    EXPECT_TRUE(connectionsFallTo(1)); // the reader alone
    expectAnswering();
}

TEST(ServerListen, AnAddressInUseIsSaidNotThrown) {
    Server first(pages());
    // listen returns a failure or nothing, so false here means that it is listening.
    ASSERT_FALSE(first.listen({"127.0.0.1", 0}));
    Server second(pages());
    // Asks for the very port the first server was given, which makes the clash certain without a
    // fixed port number.
    const auto failure = second.listen({"127.0.0.1", first.port()});
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->addressInUse) << failure->reason;
    // The failed attempt must leave the first server's socket as it was.
    EXPECT_EQ(httpGet(first.port(), "/").status, 200u);
}

// Listening on the network, the pages answer to this machine's own addresses, which the test
// gives as a second loopback address standing in for this PC's address on the network.
TEST(ServerOnTheNetwork, AnswersThisMachinesAddressesAndNoOtherName) {
    // Takes the place of the lookup of this machine's addresses, so the result does not depend on
    // the network the test runs in.
    const auto standIn = [] { return std::vector<std::string>{"127.0.0.2"}; };
    Server server(pages(), {}, standIn);
    ASSERT_FALSE(server.listen({"0.0.0.0", 0}));
    EXPECT_EQ(server.networkAddresses(), std::vector<std::string>{"127.0.0.2"});
    const auto port = std::to_string(server.port());
    struct Case {
        const char* what;
        const char* to;
        std::string host;
        std::vector<std::string> moreHosts;
        unsigned status;
    };
    // An accepted address counts only with the server's own port. A second Host is refused with
    // 400 in either order, even when one of the two would do alone.
    const Case cases[] = {
        {"this PC's address", "127.0.0.1", "127.0.0.2:" + port, {}, 200},
        {"this PC's address, reached by it", "127.0.0.2", "127.0.0.2:" + port, {}, 200},
        {"a loopback name", "127.0.0.2", "localhost:" + port, {}, 200},
        {"an address not this PC's", "127.0.0.2", "127.0.0.3:" + port, {}, 421},
        {"this PC's address on another port", "127.0.0.2", "127.0.0.2:1", {}, 421},
        {"this PC's address without the port", "127.0.0.2", "127.0.0.2", {}, 421},
        {"a name for it", "127.0.0.2", "scorvane-pc:" + port, {}, 421},
        {"this PC's address, then another Host",
         "127.0.0.2",
         "127.0.0.2:" + port,
         {"evil.test"},
         400},
        {"another Host, then this PC's address",
         "127.0.0.2",
         "evil.test",
         {"127.0.0.2:" + port},
         400},
    };
    for (const auto& c : cases) {
        HttpRequest request;
        request.address = c.to;
        request.host = c.host;
        for (const auto& more : c.moreHosts) {
            request.fields.emplace_back("Host", more);
        }
        const auto reply = httpRequest(server.port(), request);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.error;
    }

    // Listening on this machine alone, its address on the network is some other server's.
    Server local(pages(), {}, standIn);
    ASSERT_FALSE(local.listen({"127.0.0.1", 0}));
    EXPECT_TRUE(local.networkAddresses().empty());
    HttpRequest request;
    request.host = "127.0.0.2:" + std::to_string(local.port());
    EXPECT_EQ(httpRequest(local.port(), request).status, 421u);
}

// A client on another machine naming the server by a loopback name is no browser led here by
// the name: it gets 421, and 200 for the address it reached. A real address of this machine
// left out of the stand-in list plays the other machine.
TEST(ServerOnTheNetwork, ALoopbackNameFromAnotherMachineIsRefused) {
    const auto own = system::ownAddresses();
    ASSERT_TRUE(own) << own.error();
    const auto other = std::find_if(own->begin(), own->end(), [](const std::string& address) {
        return address.find(':') == std::string::npos;
    });
    if (other == own->end()) {
        GTEST_SKIP() << "this machine has no IPv4 address besides loopback";
    }
    const auto standIn = [] { return std::vector<std::string>{"127.0.0.2"}; };
    Server server(pages(), {}, standIn);
    ASSERT_FALSE(server.listen({"0.0.0.0", 0}));
    const auto port = std::to_string(server.port());
    const std::pair<std::string, unsigned> cases[] = {
        {"127.0.0.1:" + port, 421},
        {"localhost:" + port, 421},
        {"[::1]:" + port, 421},
        {"127.0.0.2:" + port, 200},
    };
    for (const auto& [host, status] : cases) {
        HttpRequest request;
        request.address = *other;
        request.host = host;
        const auto reply = httpRequest(server.port(), request);
        EXPECT_EQ(reply.status, status) << host << ": " << reply.error;
    }
}

// Every IPv6 address takes IPv4 too: the network addresses are both families'.
TEST(ServerOnTheNetwork, EveryIPv6AddressAnswersBothFamilies) {
    Server server(pages(), {}, [] { return std::vector<std::string>{"127.0.0.2", "2001:db8::5"}; });
    // A machine may have IPv6 turned off, so failing to listen skips the test instead of failing
    // it.
    if (const auto failure = server.listen({"::", 0})) {
        GTEST_SKIP() << "no IPv6 on this machine: " << failure->reason;
    }
    EXPECT_EQ(server.networkAddresses(), (std::vector<std::string>{"127.0.0.2", "2001:db8::5"}));
    for (const auto& host : {"127.0.0.2", "[2001:db8::5]"}) {
        HttpRequest request;
        // The parentheses make a std::string first; host is a plain character pointer and could
        // not be added to ":" directly.
        request.host = host + (":" + std::to_string(server.port()));
        EXPECT_EQ(httpRequest(server.port(), request).status, 200u) << host;
    }
}

// A browser leaves out port 80 from Host; on any other port a bare name is somewhere else.
TEST(HostCheck, ANameWithoutAPortIsPort80Only) {
    const Routes routes = {{"/", [] { return Page{"text/plain", "x"}; }}};
    // Calls route directly with the names accepted for a port, so port 80 can be tried without
    // listening on it.
    const auto verdict = [&](std::uint16_t port, std::string_view host) {
        return route({"GET", "/", host}, localHosts(port), routes);
    };
    EXPECT_EQ(verdict(80, "localhost"), Verdict::page);
    EXPECT_EQ(verdict(80, "[::1]"), Verdict::page);
    EXPECT_EQ(verdict(80, "127.0.0.1:80"), Verdict::page);
    // The same name that passes on port 80 fails here, because a missing port is read as 80 and
    // not as the server's own. The next line gives 80 outright and fails on 8080 for the same
    // reason.
    EXPECT_EQ(verdict(49180, "localhost"), Verdict::wrongHost);
    EXPECT_EQ(verdict(8080, "127.0.0.1:80"), Verdict::wrongHost);
}

// Listening on every IPv6 address takes IPv4 too, on Windows as on Linux: the address the
// program shows for it is 127.0.0.1.
TEST(ServerListen, EveryIPv6AddressTakesIPv4Too) {
    Server server(pages());
    if (const auto failure = server.listen({"::", 0})) {
        GTEST_SKIP() << "no IPv6 on this machine: " << failure->reason;
    }
    EXPECT_EQ(httpGet(server.port(), "/").status, 200u);
}

TEST(Endpoints, ReadAsAddressAndPort) {
    struct Case {
        const char* text;
        std::optional<Endpoint> endpoint;
    };
    const Case cases[] = {
        {"127.0.0.1:49180", Endpoint{"127.0.0.1", 49180}},
        {"localhost:8080", Endpoint{"127.0.0.1", 8080}},
        {"[::1]:80", Endpoint{"::1", 80}},
        {"0.0.0.0:0", Endpoint{"0.0.0.0", 0}},
        {"127.0.0.1", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:-1", std::nullopt},
        {"127.0.0.1:049180", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"::1:80", std::nullopt},
        {"example.com:80", std::nullopt},
        {":49180", std::nullopt},
        {"", std::nullopt},
        {"[]:80", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto endpoint = parseEndpoint(c.text, error);
        // Must stop the test on a mismatch: the lines below read the expected endpoint, which is
        // empty for a refused text.
        ASSERT_EQ(endpoint.has_value(), c.endpoint.has_value()) << c.text;
        if (endpoint) {
            EXPECT_EQ(endpoint->address, c.endpoint->address) << c.text;
            EXPECT_EQ(endpoint->port, c.endpoint->port) << c.text;
        } else {
            // A whole sentence, whatever part is missing.
            EXPECT_FALSE(error.empty()) << c.text;
            // A trailing space would show a message that was put together with its last part
            // empty, as for a text with no port.
            EXPECT_NE(error.back(), ' ') << c.text << ": " << error;
        }
    }
}

} // namespace
} // namespace scorvane::test
