/*
 * Keeps a TCP connection to the game going, passes the bytes it reads to the recorder, and turns
 * HOST:PORT text into an address and back. Two chains of callbacks run inside io_.run() on the
 * caller's thread. One connects, reads and, after a failure or a loss, pauses and connects again;
 * the other ticks, giving the recorder the time and asking whether to stop. They share the socket,
 * timers and flags without a lock, because one thread runs every handler. A stop lets both chains
 * end, so io_.run() runs out of work and the call returns.
 */
#include "Connection.h"

#include <boost/asio.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>

namespace scorvane::recorder {

namespace {

using boost::asio::ip::tcp;
using namespace std::chrono_literals;

constexpr auto kFirstPause = 250ms;
constexpr auto kLongestPause = 5s;
constexpr auto kConnectTime = 5s;
// How soon a stop request is seen: soon enough for a person, seldom enough that waiting for
// the game costs next to nothing.
constexpr auto kStopCheck = 250ms;

// Both clocks are read together: the steady one measures waits and is untouched by changes to the
// system time, the other gives the time of day.
Moment now() {
    return {std::chrono::steady_clock::now(), std::time(nullptr)};
}

class StreamClient {
public:
    StreamClient(const Address& game, Recorder& recorder, std::ostream& err,
                 const StreamOptions& options)
        : game_(game), recorder_(recorder), err_(err), options_(options), socket_(io_),
          connectTimer_(io_), pauseTimer_(io_), tickTimer_(io_),
          silentSince_(std::chrono::steady_clock::now()) {}

    void run() {
        // Both calls queue work before io_.run(), which would return at once with nothing to wait
        // for.
        connect();
        tick();
        io_.run();
    }

private:
    void connect() {
        // A pause that ended as the stop came is not a reason to connect again.
        if (stopping_) {
            return;
        }
        boost::system::error_code error;
        tcp::resolver resolver(io_);
        const auto endpoints = resolver.resolve(game_.host, std::to_string(game_.port), error);
        if (error) {
            waitAndConnect(error.message());
            return;
        }
        // One limit covers the whole attempt, however many endpoints the name resolved to.
        connectTimer_.expires_after(kConnectTime);
        connectTimer_.async_wait([this](const boost::system::error_code& expired) {
            if (!expired) {
                socket_.close(); // the connect below ends with operation_aborted
            }
        });
        boost::asio::async_connect(
            socket_, endpoints,
            [this](const boost::system::error_code& failed, const tcp::endpoint&) {
                connectTimer_.cancel();
                if (failed) {
                    waitAndConnect(failed == boost::asio::error::operation_aborted
                                       ? "no answer"
                                       : failed.message());
                    return;
                }
                // Anything can accept a connection; the game is there when a message comes.
                answered_ = false;
                recorder_.connected();
                read();
            });
    }

    void waitAndConnect(const std::string& why) {
        // Closing the socket for a stop makes a pending connect fail and lands here; returning
        // keeps that failure from starting another pause.
        if (stopping_) {
            return;
        }
        if (!saidWaiting_) {
            err_ << "no game at " << game_.text() << " (" << why
                 << "): waiting for Rocket League with its Stats API on" << std::endl;
            saidWaiting_ = true;
            if (options_.onGame) {
                options_.onGame(false);
            }
        }
        boost::system::error_code ignored;
        socket_.close(ignored);
        // The current pause is used before it doubles, so failures in a row wait 250 ms, 500 ms, 1
        // s, 2 s, 4 s, then 5 s each time.
        pauseTimer_.expires_after(pause_);
        pause_ = std::min<std::chrono::milliseconds>(pause_ * 2, kLongestPause);
        pauseTimer_.async_wait([this](const boost::system::error_code& cancelled) {
            if (!cancelled) {
                connect();
            }
        });
    }

    void read() {
        socket_.async_read_some(
            boost::asio::buffer(buffer_),
            [this](const boost::system::error_code& failed, std::size_t size) {
                if (failed) {
                    if (!stopping_) {
                        dropped(failed == boost::asio::error::eof ? "closed by the game"
                                                                  : failed.message());
                    }
                    return;
                }
                // The next read starts only after this returns, so buffer_ is not overwritten
                // while the recorder works on it. A read may end anywhere in a message, so the
                // first one may take several reads to count.
                const bool whole = recorder_.receive(std::string_view(buffer_.data(), size), now());
                if (!answered_ && recorder_.messages() > 0) {
                    answered_ = true;
                    err_ << "connected to the game at " << game_.text() << std::endl;
                    if (options_.onGame) {
                        options_.onGame(true);
                    }
                    // Only a message resets these, not a mere connection: a port that accepts and
                    // closes keeps its growing pause, and its silence keeps counting.
                    saidWaiting_ = false;
                    pause_ = kFirstPause;
                    silentSince_.reset();
                }
                if (!whole) {
                    dropped("message too large");
                    return;
                }
                read();
            });
    }

    void dropped(const std::string& why) {
        recorder_.connectionLost();
        if (!answered_) {
            // Something that accepts and closes (not the game, or the game closing): waited
            // for as for a game that is not there.
            waitAndConnect("closed before any message");
            return;
        }
        answered_ = false;
        err_ << "connection to the game at " << game_.text() << " lost (" << why
             << "): connecting again" << std::endl;
        if (options_.onGame) {
            options_.onGame(false);
        }
        // The loss has just been reported, so waitAndConnect must not print its own line or call
        // onGame(false) a second time.
        saidWaiting_ = true;
        silentSince_ = std::chrono::steady_clock::now();
        saidSilence_ = false;
        waitAndConnect(why);
    }

    // Settles and retries what is due, and watches for a stop request.
    void tick() {
        if (options_.stopWhen && options_.stopWhen()) {
            // Set before the socket closes, so the handlers that then end with an error see it and
            // neither report a loss nor reconnect. Returning without setting tickTimer_ again ends
            // this chain too.
            stopping_ = true;
            boost::system::error_code ignored;
            socket_.close(ignored);
            connectTimer_.cancel();
            pauseTimer_.cancel();
            return;
        }
        const Moment moment = now();
        recorder_.advance(moment);
        // Reported once per silence: saidSilence_ stays set until an answered connection is lost,
        // which starts a new count.
        if (silentSince_ && !saidSilence_ && moment.steady - *silentSince_ >= options_.silence) {
            saidSilence_ = true;
            if (options_.onSilence) {
                options_.onSilence();
            }
        }
        // Wakes at the earlier of the two: with a deadline 100 ms away the next tick comes after
        // 100 ms, not 250.
        auto next = moment.steady + kStopCheck;
        if (const auto due = recorder_.deadline()) {
            next = std::min(next, *due);
        }
        tickTimer_.expires_at(next);
        tickTimer_.async_wait([this](const boost::system::error_code& cancelled) {
            if (!cancelled) {
                tick();
            }
        });
    }

    const Address& game_;
    Recorder& recorder_;
    std::ostream& err_;
    const StreamOptions& options_;
    // Declared before the socket and timers, which are built on it and must be destroyed first.
    boost::asio::io_context io_;
    tcp::socket socket_;
    boost::asio::steady_timer connectTimer_;
    boost::asio::steady_timer pauseTimer_;
    boost::asio::steady_timer tickTimer_;
    std::chrono::milliseconds pause_ = kFirstPause;
    bool saidWaiting_ = false;
    bool stopping_ = false;
    bool answered_ = false; // a message came on this connection
    // Since when no game has answered; nothing while one does.
    std::optional<SteadyTime> silentSince_;
    bool saidSilence_ = false;
    std::array<char, 64 * 1024> buffer_{};
};

} // namespace

std::string Address::text() const {
    // The brackets keep the colons of an IPv6 host apart from the one before the port: ::1 and 80
    // give [::1]:80, which parseAddress reads back.
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<Address> parseAddress(std::string_view text, std::string& error) {
    // The last colon is the separator, since an IPv6 host has colons of its own.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        // Appended: GCC 12 warns falsely (-Wrestrict) of "'" + std::string inlined.
        error = "'";
        error.append(text).append("' is not HOST:PORT");
        return std::nullopt;
    }
    std::string_view host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string_view digits = text.substr(colon + 1);
    unsigned port = 0;
    const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The end check refuses trailing text, as in 80x. The port is parsed into a wider type so that
    // 70000 is refused here instead of wrapping to 4464 in the cast below.
    if (host.empty() || failed != std::errc() || end != digits.data() + digits.size() ||
        port == 0 || port > 65535) {
        error = "'";
        error.append(text).append("' is not HOST:PORT with a port from 1 to 65535");
        return std::nullopt;
    }
    return Address{std::string(host), static_cast<std::uint16_t>(port)};
}

void streamUntilStopped(const Address& game, Recorder& recorder, std::ostream& err,
                        const StreamOptions& options) {
    StreamClient client(game, recorder, err, options);
    client.run();
}

} // namespace scorvane::recorder
