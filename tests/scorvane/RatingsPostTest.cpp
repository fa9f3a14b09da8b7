/*
 * Sends hand-built HTTP requests to a real local server and checks the replies and ratings.csv on
 * disk. The fixture starts the server over a temporary folder with a fixed clock and token, and
 * fromThePage() builds requests with the headers the server accepts. The refusal test spoils a
 * good request and looks for the status, a piece of the reason and no file. Accepted writes append
 * lines, and taking a rating back is a further line, not a deletion.
 */
#include "scorvane/RatingsPosts.h"
#include "serving/Server.h"

#include "Files.h"
#include "HttpClient.h"
#include "LineEnds.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;

// Fourteen digits, YYYYMMDDhhmmss, written to the file as 20261218T210512; with the clock fixed,
// whole lines can be compared.
constexpr MatchTime kNow = 20261218210512;
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// The server with the rating routes on a save folder, and requests as the page's script sends
// them.
class RatingsPost : public ::testing::Test {
protected:
    void SetUp() override { serve(folder_.path()); }

    // Replaces the running server when called again, and own() and send() follow it to its new
    // port, which the system picks because 0 is asked for. A failed ASSERT leaves just this
    // function; after SetUp gtest then skips the test body.
    void serve(const fs::path& folder) {
        server_ = std::make_unique<serving::Server>(
            serving::Routes{{"/", [] {
                                 return serving::Page{"text/html; charset=utf-8", "<p>season</p>"};
                             }}});
        server_->acceptPosts(program::ratingsPosts(
            folder, kToken,
            [] {
                return std::vector<std::string>{"Ranked Doubles 2v2", "Duel"};
            },
            [] { return kNow; }));
        const auto failure = server_->listen({"127.0.0.1", 0});
        ASSERT_FALSE(failure) << failure->reason;
    }

    std::string own() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }

    HttpRequest fromThePage(std::string body, std::string target = "/ratings") const {
        HttpRequest request;
        request.method = "POST";
        request.target = std::move(target);
        // Origin must name the port in use now, so it is built on each call and not kept from
        // SetUp.
        request.fields = {{"Origin", own()},
                          {"Sec-Fetch-Site", "same-origin"},
                          {"X-Scorvane-Token", kToken},
                          {"Content-Type", "application/x-www-form-urlencoded"}};
        request.body = std::move(body);
        return request;
    }

    HttpReply send(const HttpRequest& request) { return httpRequest(server_->port(), request); }

    fs::path ratings() const { return folder_.path() / "ratings.csv"; }

    // Declared before the server and so destroyed after it: the folder outlives the routes that
    // write into it.
    TempDir folder_;
    std::unique_ptr<serving::Server> server_;
};

// Removes what stands under the name before adding, so a changed header is sent once; an empty
// optional leaves it out altogether. The comparison is case-sensitive, so names must be spelt as
// in fromThePage().
void setField(HttpRequest& request, const std::string& name, std::optional<std::string> value) {
    std::erase_if(request.fields, [&](const auto& field) { return field.first == name; });
    if (value) {
        request.fields.emplace_back(name, *value);
    }
}

TEST_F(RatingsPost, RefusesEveryWriteNotFromThePageOrNotARatingAndWritesNothing) {
    const std::string good = "mode=Ranked+Doubles+2v2&mmr=1043.5";
    const auto json = [](std::string body) {
        return [body](HttpRequest& request) {
            setField(request, "Content-Type", "application/json");
            request.body = body;
        };
    };
    // Each change is applied to a fresh copy of the good request, so status and reason belong to
    // that change. Over 1 KiB is reached with 34 + 5 + 1024 = 1063 bytes.
    const struct {
        const char* name;
        std::function<void(HttpRequest&)> change;
        unsigned status;
        const char* reason;
    } cases[] = {
        {"no token", [](HttpRequest& r) { setField(r, "X-Scorvane-Token", {}); }, 403, "token"},
        {"another token", [](HttpRequest& r) { setField(r, "X-Scorvane-Token", "0123"); }, 403,
         "token"},
        {"no Origin", [](HttpRequest& r) { setField(r, "Origin", {}); }, 403, "Origin"},
        {"a page on another local port",
         [](HttpRequest& r) { setField(r, "Origin", "http://127.0.0.1:1"); }, 403,
         "http://127.0.0.1:1"},
        {"a page elsewhere", [](HttpRequest& r) { setField(r, "Origin", "https://example.com"); },
         403, "example.com"},
        {"cross-site", [](HttpRequest& r) { setField(r, "Sec-Fetch-Site", "cross-site"); }, 403,
         "cross-site"},
        {"same-site", [](HttpRequest& r) { setField(r, "Sec-Fetch-Site", "same-site"); }, 403,
         "same-site"},
        {"over 1 KiB", [&](HttpRequest& r) { r.body = good + "&pad=" + std::string(1024, 'x'); },
         400, "at most 1024 bytes"},
        {"plain text", [](HttpRequest& r) { setField(r, "Content-Type", "text/plain"); }, 400,
         "text/plain"},
        {"an unknown mode", [](HttpRequest& r) { r.body = "mode=Hoops&mmr=1043.5"; }, 400,
         "not a game mode"},
        {"1e9", [](HttpRequest& r) { r.body = "mode=Duel&mmr=1e9"; }, 400, "0 to 3000"},
        {"nan", [](HttpRequest& r) { r.body = "mode=Duel&mmr=nan"; }, 400, "0 to 3000"},
        {"negative", [](HttpRequest& r) { r.body = "mode=Duel&mmr=-12"; }, 400, "0 to 3000"},
        {"three decimals", [](HttpRequest& r) { r.body = "mode=Duel&mmr=1043.125"; }, 400,
         "0 to 3000"},
        {"above 3000", [](HttpRequest& r) { r.body = "mode=Duel&mmr=3000.01"; }, 400, "0 to 3000"},
        {"no rating", [](HttpRequest& r) { r.body = "mode=Duel"; }, 400, "needs"},
        {"a field twice", [](HttpRequest& r) { r.body = "mode=Duel&mmr=1000&mmr=2000"; }, 400,
         "not a form"},
        {"a broken escape", [](HttpRequest& r) { r.body = "mode=Du%Gel&mmr=1000"; }, 400,
         "not a form"},
        {"JSON 1e9", json(R"({"mode": "Duel", "mmr": 1e9})"), 400, "0 to 3000"},
        {"JSON NaN", json(R"({"mode": "Duel", "mmr": NaN})"), 400, "not a form"},
        {"JSON negative", json(R"({"mode": "Duel", "mmr": -1})"), 400, "0 to 3000"},
        {"JSON not an object", json(R"(["Duel", 1000])"), 400, "not a form"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = fromThePage(good);
        c.change(request);
        const auto reply = send(request);
        EXPECT_EQ(reply.status, c.status) << reply.error;
        EXPECT_NE(reply.body.find(c.reason), std::string::npos) << reply.body;
        EXPECT_FALSE(fs::exists(ratings()));
    }
}

TEST_F(RatingsPost, OnlyThePostRoutesTakeAWrite) {
    auto get = fromThePage("");
    get.method = "GET";
    // GET on /ratings is answered like an unknown page, while PUT on it and POST on the page at /
    // are refused for their method.
    EXPECT_EQ(send(get).status, 404u) << "/ratings is no page";
    auto put = fromThePage("mode=Duel&mmr=1000");
    put.method = "PUT";
    EXPECT_EQ(send(put).status, 405u);
    EXPECT_EQ(send(fromThePage("mode=Duel&mmr=1000", "/")).status, 405u)
        << "the pages stay GET and HEAD";
    EXPECT_FALSE(fs::exists(ratings()));
}

TEST_F(RatingsPost, ThePagesWriteIsOneLineAndATakingBackAnother) {
    // 1043.50 is sent and 1043.5 written: the rating loses its trailing zero, and the taking back
    // below uses the short form.
    auto written = send(fromThePage("mode=Ranked+Doubles+2v2&mmr=1043.50"));
    ASSERT_EQ(written.status, 200u) << written.body;
    EXPECT_EQ(written.body, "20261218T210512,Ranked Doubles 2v2,1043.5,typed\n");
    EXPECT_EQ(lineEndsChecked(readFile(ratings())), "Timestamp,Game mode,MMR,Source\n"
                                                    "20261218T210512,Ranked Doubles 2v2,1043.5,"
                                                    "typed\n");

    auto asJson = fromThePage(R"({"mode": "Duel", "mmr": 987})");
    // The charset after the media type must not stop the body from being read as JSON.
    setField(asJson, "Content-Type", "application/json; charset=utf-8");
    setField(asJson, "Sec-Fetch-Site", {}); // not every browser sends it
    EXPECT_EQ(send(asJson).status, 200u);

    // A taking back names stamp, mode and rating together. Both ratings bear the same stamp here,
    // so mode and rating decide which is meant; %20 must decode to the same space as + did.
    const std::string back = "stamp=20261218T210512&mode=Ranked%20Doubles%202v2&mmr=1043.5";
    EXPECT_EQ(send(fromThePage(back, "/ratings/taken-back")).status, 200u);
    // The first request used up the one rating that matched, so the repeat finds nothing standing
    // and must not add a line.
    const auto again = send(fromThePage(back, "/ratings/taken-back"));
    EXPECT_EQ(again.status, 400u);
    EXPECT_NE(again.body.find("no such checkpoint stands"), std::string::npos);
    EXPECT_EQ(lineEndsChecked(readFile(ratings())), "Timestamp,Game mode,MMR,Source\n"
                                                    "20261218T210512,Ranked Doubles 2v2,1043.5,"
                                                    "typed\n"
                                                    "20261218T210512,Duel,987,typed\n"
                                                    "20261218T210512,Ranked Doubles 2v2,1043.5,"
                                                    "taken back\n");
}

TEST_F(RatingsPost, AFolderThatCannotBeWrittenIsSaidPlainly) {
    writeFile(folder_.path() / "stats", "a file where the save folder should be");
    // The folder path is a regular file, so ratings.csv cannot be created beneath it; the server
    // still starts, and the failure shows at the write.
    serve(folder_.path() / "stats");
    const auto reply = send(fromThePage("mode=Duel&mmr=1000"));
    EXPECT_EQ(reply.status, 500u);
    EXPECT_NE(reply.body.find("cannot write"), std::string::npos) << reply.body;
}

} // namespace
} // namespace scorvane::test
