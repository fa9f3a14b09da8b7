#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace scorvane::test {

// Headless Chromium driven through its DevTools protocol over --remote-debugging-pipe: JSON
// messages ending in a NUL byte, written to the browser's descriptor 3 and read from its 4.
// One page, attached as a flat session; every event the browser sends is kept.
class Browser {
public:
    // Nothing where Chromium is not installed (or on Windows, where the tests do not look).
    static std::unique_ptr<Browser> start(int width, int height);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // A command to the page; its result, or nothing after the time limit or on an error.
    std::optional<nlohmann::json> call(const std::string& method,
                                       const nlohmann::json& params = nlohmann::json::object());
    // The value of a JavaScript expression in the page.
    std::optional<nlohmann::json> evaluate(const std::string& expression);
    // Every event so far, in order.
    std::vector<nlohmann::json> events() const;
    // Waits, up to limit, for an event that matches.
    bool waitForEvent(const std::function<bool(const nlohmann::json&)>& matches,
                      std::chrono::milliseconds limit);

private:
    Browser() = default;
    bool send(nlohmann::json message);
    void read();

    int pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    std::string profile_;
    std::string sessionId_;
    int nextId_ = 1;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<nlohmann::json> events_;
    std::vector<nlohmann::json> replies_;
    bool ended_ = false;
    std::thread reader_;
};

} // namespace scorvane::test
