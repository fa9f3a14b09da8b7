/*
 * Starts a headless Chromium as a child process and exchanges NUL-ended JSON messages with it over
 * two pipes. A reader thread splits the incoming bytes into messages, keeps replies and events in
 * separate lists under one mutex, and wakes whoever waits. Commands are written by the calling
 * thread, which then sleeps until the reply with its id arrives, the browser's output ends or the
 * time runs out. The reader must therefore be running before the first command, and it is joined
 * before the object goes.
 */
#include "DevTools.h"

#include "Chromium.h"

#if !defined(_WIN32)
# include <csignal>
# include <cstdlib>
# include <fcntl.h>
# include <spawn.h>
# include <sys/wait.h>
# include <unistd.h>
extern char** environ;
#endif

#include <filesystem>

namespace scorvane::test {

namespace {

constexpr auto kCallLimit = std::chrono::seconds(60);

} // namespace

std::unique_ptr<Browser> Browser::start(int width, int height) {
#if defined(_WIN32)
    (void)width;
    (void)height;
    return nullptr;
#else
    const auto chromium = findChromium();
    if (!chromium) {
        return nullptr;
    }
    // From here each early return destroys this object, and the destructor undoes what has been
    // set so far: the defaults of -1 and the empty profile path tell it what to skip.
    std::unique_ptr<Browser> browser(new Browser());
    char profile[] = "/tmp/scorvane-chromium-XXXXXX";
    if (::mkdtemp(profile) == nullptr) {
        return nullptr;
    }
    browser->profile_ = profile;
    int toBrowser[2];
    int fromBrowser[2];
    // Close-on-exec keeps the child from inheriting our ends. If it held a copy of the write end
    // of its own input, closing ours would never show it an end of file.
    if (::pipe2(toBrowser, O_CLOEXEC) != 0 || ::pipe2(fromBrowser, O_CLOEXEC) != 0) {
        return nullptr;
    }
    std::vector<std::string> arguments = headlessChromium(*chromium, browser->profile_);
    arguments.insert(arguments.end(),
                     {"--remote-debugging-pipe",
                      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                      "about:blank"});
    // These pointers reach into the strings of arguments, so that vector must not change until the
    // spawn is done.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A duplicated descriptor does not carry the close-on-exec flag, so 3 and 4 stay open in the
    // browser while the originals close.
    posix_spawn_file_actions_adddup2(&actions, toBrowser[0], 3);
    posix_spawn_file_actions_adddup2(&actions, fromBrowser[1], 4);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toBrowser[0]);
    ::close(fromBrowser[1]);
    if (spawned != 0) {
        ::close(toBrowser[1]);
        ::close(fromBrowser[0]);
        return nullptr;
    }
    browser->pid_ = pid;
    browser->toBrowser_ = toBrowser[1];
    browser->fromBrowser_ = fromBrowser[0];
    // Started once fromBrowser_ is set, and before the first call, which relies on it for the
    // reply. The raw pointer stays good when the unique_ptr is handed to the caller, as the object
    // itself does not move.
    browser->reader_ = std::thread([b = browser.get()] { b->read(); });

    // A page of its own, attached flat: its commands and events carry its session id.
    const auto target = browser->call("Target.createTarget", {{"url", "about:blank"}});
    if (!target) {
        return nullptr;
    }
    const auto attached = browser->call("Target.attachToTarget",
                                        {{"targetId", (*target)["targetId"]}, {"flatten", true}});
    if (!attached) {
        return nullptr;
    }
    // The two Target commands above went out without a session id, to the browser itself; from
    // here send() adds this one, so commands reach the page.
    browser->sessionId_ = (*attached)["sessionId"];
    for (const char* domain : {"Page.enable", "Runtime.enable", "Network.enable", "Log.enable"}) {
        if (!browser->call(domain)) {
            return nullptr;
        }
    }
    if (!browser->call(
            "Emulation.setDeviceMetricsOverride",
            {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}})) {
        return nullptr;
    }
    return browser;
#endif
}

Browser::~Browser() {
#if !defined(_WIN32)
    if (toBrowser_ >= 0) {
        ::close(toBrowser_); // the browser ends when its pipe closes
    }
    if (pid_ > 0) {
        int status = 0;
        // A browser that does not go when its pipe closes is ended.
        for (int waited = 0; ::waitpid(pid_, &status, WNOHANG) == 0; ++waited) {
            // 100 waits of 50 ms give the browser about five seconds; after the kill, the blocking
            // waitpid collects it so that no zombie stays.
            if (waited == 100) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The reader leaves its loop at the pipe's end of file, so it is joined after the browser has
    // gone and before the descriptor it reads is closed.
    if (reader_.joinable()) {
        reader_.join();
    }
    if (fromBrowser_ >= 0) {
        ::close(fromBrowser_);
    }
    if (!profile_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
    }
#endif
}

bool Browser::send(nlohmann::json message) {
#if defined(_WIN32)
    (void)message;
    return false;
#else
    if (!sessionId_.empty()) {
        message["sessionId"] = sessionId_;
    }
    std::string text = message.dump();
    text.push_back('\0');
    // A pipe may take only part of the text in one write, so the rest is sent from where the last
    // one stopped.
    for (std::size_t at = 0; at < text.size();) {
        const auto written = ::write(toBrowser_, text.data() + at, text.size() - at);
        if (written <= 0) {
            return false;
        }
        at += static_cast<std::size_t>(written);
    }
    return true;
#endif
}

void Browser::read() {
#if !defined(_WIN32)
    // Holds the bytes after the last NUL between reads: a chunk with one whole message and half of
    // the next yields the first and leaves the half here.
    std::string pending;
    char chunk[65536];
    for (;;) {
        const auto got = ::read(fromBrowser_, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        for (auto end = pending.find('\0'); end != std::string::npos; end = pending.find('\0')) {
            auto message = nlohmann::json::parse(pending.substr(0, end), nullptr, false);
            pending.erase(0, end + 1);
            const std::lock_guard lock(mutex_);
            if (message.contains("id")) {
                replies_.push_back(std::move(message));
            } else {
                events_.push_back(std::move(message));
            }
            arrived_.notify_all();
        }
    }
    const std::lock_guard lock(mutex_);
    ended_ = true;
    arrived_.notify_all();
#endif
}

std::optional<nlohmann::json> Browser::call(const std::string& method,
                                            const nlohmann::json& params) {
    const int id = nextId_++;
    if (!send({{"id", id}, {"method", method}, {"params", params}})) {
        return std::nullopt;
    }
    // A reply that came before this lock is not lost: it is already in replies_, and wait_for
    // checks the condition before it sleeps.
    std::unique_lock lock(mutex_);
    std::optional<nlohmann::json> reply;
    arrived_.wait_for(lock, kCallLimit, [&] {
        for (auto& candidate : replies_) {
            if (candidate["id"] == id) {
                reply = candidate;
                return true;
            }
        }
        return ended_;
    });
    if (!reply || reply->contains("error")) {
        return std::nullopt;
    }
    return (*reply)["result"];
}

std::optional<nlohmann::json> Browser::evaluate(const std::string& expression) {
    const auto result =
        call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    if (!result || result->contains("exceptionDetails")) {
        return std::nullopt;
    }
    // An expression such as undefined has no value field and gives a JSON null, unlike one that
    // throws, which gives nothing.
    return (*result)["result"].value("value", nlohmann::json());
}

std::vector<nlohmann::json> Browser::events() const {
    const std::lock_guard lock(mutex_);
    return events_;
}

bool Browser::waitForEvent(const std::function<bool(const nlohmann::json&)>& matches,
                           std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // Starts at the first event kept, so one that came before this call also matches; later
    // wake-ups go on from here and test no event twice. The matcher runs with the mutex held and
    // must not call back into this object's locking methods.
    std::size_t seen = 0;
    return arrived_.wait_for(lock, limit, [&] {
        for (; seen < events_.size(); ++seen) {
            if (matches(events_[seen])) {
                return true;
            }
        }
        return ended_;
    }) && !ended_;
}

} // namespace scorvane::test
