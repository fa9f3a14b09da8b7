// The rating form in headless Chromium: the page itself writes one line; a page served on
// another local port cannot write at all.
#include "scorvane-report/views/RatingForm.h"
#include "scorvane/RatingsPosts.h"
#include "serving/Server.h"

#include "DevTools.h"
#include "Files.h"
#include "LineEnds.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace scorvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Upper bound for one awaited() call and not a pause: a condition that holds at once costs
// nothing, one that stays null gives up after 30 seconds.
constexpr auto kLimit = 30s;

std::string page(const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>t</title>"
           "</head>\n<body>\n" +
           body + "</body>\n</html>\n";
}

// The page is captured by value, so the route still has its text after the caller's string is
// gone. The server is returned before it listens, which lets a caller add post routes first.
std::unique_ptr<serving::Server> serve(const std::string& html) {
    auto server = std::make_unique<serving::Server>(
        serving::Routes{{"/", [html] {
                             return serving::Page{"text/html; charset=utf-8", html};
                         }}});
    return server;
}

// Polls the page, up to the limit, until the expression gives something other than null.
std::optional<nlohmann::json> awaited(Browser& browser, const std::string& expression) {
    const auto until = std::chrono::steady_clock::now() + kLimit;
    while (std::chrono::steady_clock::now() < until) {
        // A failed evaluation and a JSON null both mean not yet, so callers write expressions that
        // give null until their condition holds; false would end the wait at once.
        if (const auto value = browser.evaluate(expression); value && !value->is_null()) {
            return value;
        }
    }
    return std::nullopt;
}

TEST(RatingsPage, ThePageWritesOneLineAndAPageOnAnotherPortNone) {
    const auto browser = Browser::start(1000, 600);
    if (!browser) {
        GTEST_SKIP() << "chromium is not installed here (on Linux: apt-get install chromium)";
    }
    TempDir folder;
    const auto ratings = folder.path() / "ratings.csv";
    const std::string token = program::runToken();
    // Form and post route must get the same token, and the route's list of modes must hold the one
    // submitted below.
    auto own = serve(page(report::renderRatingForm({"Duel", "Ranked Doubles 2v2"}, token)));
    own->acceptPosts(program::ratingsPosts(folder.path(), token, [] {
        return std::vector<std::string>{"Duel", "Ranked Doubles 2v2"};
    }));
    ASSERT_FALSE(own->listen({"127.0.0.1", 0}));
    const auto target = "http://127.0.0.1:" + std::to_string(own->port());

    // Another page on this machine, even one that learnt the token, sends what it can.
    auto other = serve(page("<p>elsewhere</p>"));
    ASSERT_FALSE(other->listen({"127.0.0.1", 0}));
    // The other page's own policy would stop its requests in the browser; the server is what
    // is tested here.
    ASSERT_TRUE(browser->call("Page.setBypassCSP", {{"enabled", true}}));
    ASSERT_TRUE(browser->call(
        "Page.navigate", {{"url", "http://127.0.0.1:" + std::to_string(other->port()) + "/"}}));
    // The new page may not be there yet when the call returns; waiting for its paragraph keeps the
    // script from running in the previous document.
    ASSERT_TRUE(awaited(*browser, "document.querySelector('p') ? true : null"));
    // Three requests: a plain form post in no-cors mode, one whose own header makes the browser
    // ask with a preflight first, and JSON sent as text/plain, which needs none. allSettled sets
    // window.done whether they resolve or are rejected.
    ASSERT_TRUE(browser->evaluate(
        "window.done = null; (function () {"
        "  var body = 'mode=Duel&mmr=1000';"
        "  var form = { 'Content-Type': 'application/x-www-form-urlencoded' };"
        "  var tokened = { 'Content-Type': 'application/x-www-form-urlencoded',"
        "                  'X-Scorvane-Token': '" +
        token +
        "' };"
        "  var tries = ["
        "    fetch('" +
        target +
        "/ratings', { method: 'POST', mode: 'no-cors', headers: form, body: body }),"
        "    fetch('" +
        target +
        "/ratings', { method: 'POST', headers: tokened, body: body }),"
        "    fetch('" +
        target +
        "/ratings', { method: 'POST', headers: { 'Content-Type': 'text/plain' },"
        "                                 body: '{\"mode\":\"Duel\",\"mmr\":1000}' })];"
        "  Promise.allSettled(tries).then(function () { window.done = true; });"
        "})()"));
    ASSERT_TRUE(awaited(*browser, "window.done"));
    EXPECT_FALSE(fs::exists(ratings)) << readFile(ratings);

    // From here the page is tried under its own policy again, as in a user's browser.
    ASSERT_TRUE(browser->call("Page.setBypassCSP", {{"enabled", false}}));
    ASSERT_TRUE(browser->call("Page.navigate", {{"url", target + "/"}}));
    ASSERT_TRUE(awaited(*browser, "document.getElementById('rating-form') ? true : null"));
    // requestSubmit() validates and fires the submit event as a click on the button does; submit()
    // would skip both.
    ASSERT_TRUE(browser->evaluate("var f = document.getElementById('rating-form');"
                                  "f.elements.mode.value = 'Ranked Doubles 2v2';"
                                  "f.elements.mmr.value = '1043.5';"
                                  "f.requestSubmit(); true"));
    // An empty answer turns into null, so the polling goes on until some text has arrived.
    const auto answer =
        awaited(*browser, "document.querySelector('.rating-answer').textContent || null");
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->get<std::string>().find(",Ranked Doubles 2v2,1043.5,typed"),
              std::string::npos)
        << *answer;
    const auto lines = lineEndsChecked(readFile(ratings));
    EXPECT_TRUE(lines.starts_with("Timestamp,Game mode,MMR,Source\n")) << lines;
    // Two line ends are the header and the submitted rating, so a line from the other page would
    // show here too.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
}

} // namespace
} // namespace scorvane::test
