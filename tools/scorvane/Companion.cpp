/*
 * Runs the live session and its web pages on a thread of its own. The public calls only leave
 * notes under mutex_ (stopping_, chosen_, lookNow_, game_) and wake that thread, while the
 * session, the site and the server are locals of run(). run() first opens the pages, then tries
 * once a second until the folder can be read, then goes round publishing lines, waiting, and
 * polling the session. Its end is marked by finished_, on which stop() waits.
 */
#include "Companion.h"

#include "RatingsPosts.h"
#include "serving/Server.h"

#include "platform/Browser.h"
#include "platform/StopRequests.h"
#include "platform/Utf8.h"
#include "scorvane-report/views/SafeText.h"
#include "scorvane-report/watch/Watch.h"
#include "system/Unicode.h"

#include <filesystem>
#include <ostream>
#include <system_error>
#include <utility>

namespace scorvane::program {

namespace {

// The watch looks at the folder this often besides when a match is written: the plug-in's
// files and another recorder's come unannounced.
constexpr auto kPollEvery = std::chrono::milliseconds(250);

std::string addressOf(const serving::Endpoint& listen, std::uint16_t port) {
    const bool any = listen.address == "0.0.0.0" || listen.address == "::";
    const auto host = any                                             ? std::string("127.0.0.1")
                      : listen.address.find(':') != std::string::npos ? "[" + listen.address + "]"
                                                                      : listen.address;
    return "http://" + host + ":" + std::to_string(port);
}

// Said plainly, since a streamer sets --listen for OBS on a second PC and may not think of
// everyone else on the network.
void tellTheNetwork(const serving::Endpoint& listen, const serving::Server& server,
                    std::ostream& err) {
    // All of 127.x.x.x and ::1 reach this PC only, so there is nothing to tell.
    if (listen.address.rfind("127.", 0) == 0 || listen.address == "::1") {
        return;
    }
    const auto& addresses = server.networkAddresses();
    const auto port = std::to_string(server.port());
    err << "scorvane: the pages are open to the network: anyone who can reach this PC on port "
        << port << " can read the season; --listen 127.0.0.1:" << port << " keeps them to this PC"
        << std::endl;
    if (addresses.empty()) {
        const auto& problem = server.addressProblem();
        err << "scorvane: no address of this PC on the network was found"
            << (problem.empty() ? "" : ": " + report::terminalText(problem))
            << "; start scorvane again once this PC is on one" << std::endl;
    }
    for (const auto& address : addresses) {
        err << "scorvane: from a second PC, the overlay at http://" << serving::hostName(address)
            << ":" << port << "/overlay" << std::endl;
    }
}

} // namespace

Companion::Companion(CompanionOptions options, platform::LinePrinter& printer)
    : options_(std::move(options)), printer_(printer) {
    // The watch takes the folder itself, without the empty last part of a trailing separator.
    if (!options_.folder.has_filename()) {
        options_.folder = options_.folder.parent_path();
    }
    // Started last, since run() reads options_ without the lock: the folder must have its final
    // form by now, and options_ must not change afterwards.
    thread_ = std::thread([this] { run(); });
}

// Waits without a limit. The thread uses this object's members, and destroying a std::thread that
// is still joinable would end the program.
Companion::~Companion() {
    askToStop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Companion::askToStop() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
}

// Only remembered; it becomes the player's name in written(), and only if no own name is given
// there.
void Companion::cameraTarget(const std::string& name) {
    const std::lock_guard lock(mutex_);
    target_ = name;
}

// The own name goes before the camera's target. With neither, chosen_ keeps what an earlier call
// left, and the thread is still woken to look at the folder.
void Companion::written(const std::string& ownName) {
    const std::lock_guard lock(mutex_);
    if (!ownName.empty()) {
        chosen_ = ownName;
    } else if (!target_.empty()) {
        chosen_ = target_;
    }
    lookNow_ = true;
    wake_.notify_all();
}

void Companion::gameConnected(bool connected) {
    const std::lock_guard lock(mutex_);
    // Holds just the newest state: a connect and a disconnect before the thread wakes are told as
    // the disconnect alone.
    game_ = connected;
    wake_.notify_all();
}

// Called with mutex_ held. Emptying game_ matters as much as telling it: the waits in run() ask
// whether it is set, not whether it is true, and would otherwise return at once every time.
void Companion::tellGame(LiveSite& site, serving::Server& server) {
    if (const auto connected = std::exchange(game_, std::nullopt)) {
        site.gameConnected(*connected);
        server.publish("game", *connected ? "connected" : "waiting");
    }
}

// Waits on finished_ because a join cannot be given a time limit. After false the thread is still
// running; stop() may be called again, and the destructor joins in any case.
bool Companion::stop(std::chrono::milliseconds limit) {
    askToStop();
    {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, limit, [this] { return finished_; })) {
            return false;
        }
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    return true;
}

void Companion::run() {
    // Declared first and so destroyed last: finished_ is set only after the server, the session
    // and the site are gone, whichever way run() returns.
    struct Finished {
        Companion& companion;
        ~Finished() {
            const std::lock_guard lock(companion.mutex_);
            companion.finished_ = true;
            companion.wake_.notify_all();
        }
    } finished{*this};

    platform::PrintedLines out(printer_, platform::Channel::out);
    platform::PrintedLines err(printer_, platform::Channel::err);
    // Must outlive the session, which calls it as listener, and the server, whose posts ask it for
    // the modes. Being declared before both ensures that.
    LiveSite site(options_.folder, options_.player);
    report::SystemFiles system;
    report::WatchOptions watch;
    watch.player = options_.player;
    watch.folder = options_.folder;
    watch.listener = &site;
    watch.program = "scorvane";
    // Without this, names tied for the most files or an unknown player would make start() return a
    // status, and the loop below would try again for ever.
    watch.waitForPlayer = true;
    report::LiveSession live(watch, system, out, err);

    // The pages are served and their address said first, whatever the folder's state: they
    // show the season once it can be read.
    serving::Server server(site.routes());
    // The only writes: a rating typed on the page, and taking one back.
    server.acceptPosts(
        ratingsPosts(options_.folder, site.token(), [&site] { return site.modes(); }));
    // A failure here is told but ends nothing: the session below is followed all the same.
    if (const auto failure = server.listen(options_.listen)) {
        const auto where = options_.listen.address + ":" + std::to_string(options_.listen.port);
        err << "scorvane: cannot serve the pages at " << where << ": "
            << (failure->addressInUse ? "the address is in use (another scorvane running?)"
                                      : report::terminalText(failure->reason))
            << "; --listen ADDR:PORT chooses another. Recording goes on without the pages."
            << std::endl;
        if (options_.notServed) {
            options_.notServed(failure->addressInUse ? "the address " + where + " is taken"
                                                     : "the pages cannot be served at " + where);
        }
    } else {
        const auto address = addressOf(options_.listen, server.port());
        // Two lines: each fits a console of 120 columns, whatever the address.
        err << "scorvane: tonight and every match at " << address << "/" << std::endl;
        err << "scorvane: for OBS, a Browser source of " << address << "/overlay , 1000 by 400"
            << std::endl;
        tellTheNetwork(options_.listen, server, err);
        if (options_.served) {
            options_.served(address + "/");
        }
        if (options_.openBrowser) {
            std::string why;
            if (platform::openAddressInBrowser(address + "/", why) !=
                platform::BrowserStart::started) {
                err << "scorvane: no browser could be opened" << (why.empty() ? "" : ": ")
                    << report::terminalText(why) << "; open " << address << "/ yourself"
                    << std::endl;
            }
        }
    }

    // The season is read once, here; from then on it follows what the watch finds. The
    // recorder makes the folder when it is missing.
    bool said = false;
    for (;;) {
        std::error_code error;
        // Asked before start(), which would write its own line about a missing folder at every
        // try; said keeps the one here to a single time.
        if (std::filesystem::is_directory(options_.folder, error)) {
            // Nothing means the files are in; a status means another try a second later.
            if (!live.start()) {
                break;
            }
        } else if (!said) {
            said = true;
            err << "scorvane: the save folder "
                << report::terminalText(system::utf8Path(options_.folder))
                << (std::filesystem::exists(options_.folder, error) ? " is not a folder"
                                                                    : " is not there yet")
                << "; the season is shown once it is" << std::endl;
        }
        std::unique_lock lock(mutex_);
        // written() cuts the second short. A name it left in chosen_ is not touched here; the loop
        // below hands it on once start() has succeeded.
        if (wake_.wait_for(lock, std::chrono::seconds(1),
                           [this] { return stopping_ || lookNow_ || game_; })) {
            if (stopping_) {
                server.stop();
                return;
            }
            tellGame(site, server);
            lookNow_ = false;
        }
    }
    // Brings the site up to the files found at start; the lines it gives are published first thing
    // in the loop.
    auto lines = site.refreshSession(live);
    for (;;) {
        for (const auto& line : lines) {
            server.publish(line);
        }
        // After the events: a long career's season takes a while to sum up again.
        site.refreshSeason();
        std::optional<std::string> chosen;
        {
            // Held only to wait and to pick up the notes. Polling and summing up run without it,
            // so written() and the other calls are not held up while files are read.
            std::unique_lock lock(mutex_);
            // Whether woken or timed out, the round goes on to a poll; only stopping_ leaves the
            // loop.
            wake_.wait_for(lock, kPollEvery, [this] { return stopping_ || lookNow_ || game_; });
            if (stopping_) {
                break;
            }
            tellGame(site, server);
            lookNow_ = false;
            // Taken out, so each name is handed over once.
            chosen = std::exchange(chosen_, std::nullopt);
        }
        if (chosen) {
            // Before the poll, which is what begins the session with this name. Once there is a
            // player the call changes nothing.
            live.choosePlayer(*chosen);
        }
        live.poll();
        lines = site.refreshSession(live);
    }
    server.stop();
}

} // namespace scorvane::program
