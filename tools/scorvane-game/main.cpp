// scorvane-game: plays the game's side of the Stats API for a developer. Serves a stream file
// over loopback as the game does, so scorvane-recorder can be tried without the game. See
// docs/fake-game.md.

#include "StreamFile.h"
#include "platform/CommandLine.h"
#include "platform/Console.h"
#include "platform/Utf8.h"
#include "system/Network.h"

#include <boost/asio.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace scorvane::game;
namespace platform = scorvane::platform;

// footer spells these statuses out for the user, so the two must change together.
constexpr int kSent = 0;
constexpr int kNotSent = 1; // the client left early, or the port could not be taken
constexpr int kBadFile = platform::kBadUsage;

// How long the client is given to close its end once everything is sent.
constexpr auto kClientCloseTime = std::chrono::seconds(5);

struct Arguments {
    std::string stream;
    // Left empty when --port is missing, as 0 is a valid choice: the system then picks a free
    // port.
    std::optional<unsigned> port;
    unsigned rate = 30;
    // 0 means whole messages; --piece itself accepts nothing below 1.
    std::size_t piece = 0;
};

const std::string description =
    "Serves a stream file as Rocket League serves its Stats API: listens on\n"
    "127.0.0.1:PORT (this machine only), sends the file's messages to the first\n"
    "client at the pace of the game's states, then closes the connection and ends.";

const std::string footer =
    "The file holds the messages as the game sends them, JSON objects back to back;\n"
    "white space between them (a line break after each) is not sent.\n"
    "Exit status: 0 everything was sent, 1 the client left early or the port is\n"
    "taken, 2 bad usage or a bad stream file.";

// Sends one message, in pieces of at most piece bytes when piece is not 0. False when the
// client has gone.
bool sendMessage(tcp::socket& socket, const std::string& bytes, std::size_t piece) {
    // With piece 1000 a message of 2500 bytes goes out as 1000, 1000 and 500. For an empty message
    // step may be 0, but the loop is then never entered.
    const std::size_t step = piece == 0 ? bytes.size() : piece;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        boost::system::error_code gone;
        boost::asio::write(
            socket, boost::asio::buffer(bytes.data() + at, std::min(step, bytes.size() - at)),
            gone);
        if (gone) {
            return false;
        }
    }
    return true;
}

// Lets the client see the end of the stream and close its side, as it does when the game
// closes; what it sent meanwhile is read and dropped, so the close is never a reset.
void closeAfterClient(boost::asio::io_context& io, tcp::socket& socket) {
    boost::system::error_code ignored;
    // Only the sending side is shut: the client reads the end of the stream while its own bytes
    // can still be received.
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    std::vector<char> drain(4096);
    // One limit for the whole wait, not restarted by each read, so a client that keeps sending
    // cannot hold the program longer.
    boost::asio::steady_timer limit(io, kClientCloseTime);
    limit.async_wait([&](const boost::system::error_code& cancelled) {
        if (!cancelled) {
            // Closing the socket fails the pending read, which ends the chain of reads below.
            socket.close(ignored);
        }
    });
    // Each completed read starts the next. The end of the client's stream arrives as an error too
    // and stops the chain; cancelling limit then leaves io without work, so run() returns instead
    // of waiting out the five seconds.
    std::function<void()> read = [&] {
        socket.async_read_some(boost::asio::buffer(drain),
                               [&](const boost::system::error_code& failed, std::size_t) {
                                   if (failed) {
                                       limit.cancel();
                                       return;
                                   }
                                   read();
                               });
    };
    read();
    io.restart();
    // The handlers refer to this function's locals, so they must have finished before it returns;
    // run() blocks until they have.
    io.run();
    socket.close(ignored);
}

// Takes one client, sends it the messages and closes. args.port must be set and fit 16 bits, which
// main has checked. Failures to listen or send are reported here; a failed accept is thrown on to
// main.
int serve(const Arguments& args, const std::vector<StreamMessage>& messages) {
    boost::asio::io_context io;
    tcp::acceptor acceptor(io);
    const tcp::endpoint loopback(boost::asio::ip::address_v4::loopback(),
                                 static_cast<std::uint16_t>(*args.port));
    try {
        acceptor.open(loopback.protocol());
        // The option has to be set between open and bind to affect the binding.
        if (scorvane::system::kReuseListeningAddress) {
            acceptor.set_option(tcp::acceptor::reuse_address(true));
        }
        acceptor.bind(loopback);
        acceptor.listen(1);
    } catch (const std::system_error& error) {
        std::cerr << "scorvane-game: cannot listen on 127.0.0.1:" << *args.port << ": "
                  << error.code().message() << std::endl;
        return kNotSent;
    }
    const auto states =
        std::count_if(messages.begin(), messages.end(),
                      [](const StreamMessage& message) { return message.isState(); });
    // The port is asked of the acceptor because the system chose it when --port is 0. The line is
    // flushed before accept blocks, so whoever started the program can read the port and connect.
    std::cout << "serving " << args.stream << " (" << messages.size() << " messages, " << states
              << " states) on 127.0.0.1:" << acceptor.local_endpoint().port()
              << "; waiting for a client" << std::endl;

    tcp::socket socket(io);
    acceptor.accept(socket);
    // One client is served; with the acceptor closed, later ones are refused.
    acceptor.close();
    boost::system::error_code ignored;
    std::cout << "client connected from " << socket.remote_endpoint(ignored) << std::endl;
    // Turns off Nagle's algorithm, so small messages and pieces leave at once instead of being
    // gathered.
    socket.set_option(tcp::no_delay(true), ignored);

    // Each state keeps its slot on the clock, so the pace does not drift; other events follow
    // the message before them at once.
    const auto start = Clock::now();
    // At 30 states a second the period is about 33.3 ms: the first state goes at once and the 61st
    // about 2 s after start. Rate 0 gives a zero period, so no state waits.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(args.rate == 0 ? 0.0 : 1.0 / args.rate));
    std::size_t statesSent = 0;
    std::size_t bytesSent = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const StreamMessage& message = messages[i];
        if (message.isState()) {
            // A slot already past is not waited for, so after a slow send the states catch up.
            std::this_thread::sleep_until(start + period * static_cast<long>(statesSent));
            ++statesSent;
        }
        if (!sendMessage(socket, message.bytes, args.piece)) {
            // i counts the messages before this one, which were handed over whole.
            std::cerr << "scorvane-game: the client closed the connection after " << i << " of "
                      << messages.size() << " messages" << std::endl;
            return kNotSent;
        }
        bytesSent += message.bytes.size();
    }
    // Taken before the wait for the client's close, which is no part of the sending time.
    const std::chrono::duration<double> took = Clock::now() - start;
    std::cout << "sent " << messages.size() << " messages (" << bytesSent << " bytes) in "
              << static_cast<long>(took.count() * 1000) << " ms; closing the connection"
              << std::endl;
    closeAfterClient(io, socket);
    return kSent;
}

} // namespace

int main(int argc, char** argv) {
    const platform::Utf8Console console;
    Arguments args;
    platform::CommandLine commandLine(
        "scorvane-game", description,
        "usage: scorvane-game STREAM --port PORT [--rate STATES] [--piece BYTES]\n", footer);
    auto& app = commandLine.app();
    // A list, so that a second file name gets the usage error below.
    std::vector<std::string> streams;
    // The emptied description keeps the range check's own text out of the help.
    app.add_option("--port", args.port, "the port to listen on; 0 takes a free one and says it")
        ->check(CLI::Range(0u, 65535u).description(""))
        ->type_name("PORT");
    app.add_option("--rate", args.rate,
                   "UpdateState messages a second (the game sends at most\n"
                   "120); 0 sends everything without a pause")
        ->capture_default_str()
        ->check(CLI::Range(0u, 1000u).description(""))
        ->type_name("STATES");
    app.add_option("--piece", args.piece,
                   "cut each message into sends of at most BYTES, as a\n"
                   "reader may receive it; by default one send a message")
        ->check(CLI::Range(std::size_t{1}, kMaxStreamBytes).description(""))
        ->type_name("BYTES");
    app.add_option("STREAM", streams)->group("");
    if (int status = 0; !commandLine.parse(platform::programArguments(argc, argv), status)) {
        return status;
    }
    if (streams.size() != 1 || streams.front().empty()) {
        return commandLine.usageError(streams.empty()      ? "no stream file given"
                                      : streams.size() > 1 ? "one stream file at a time"
                                                           : "the stream file name is empty");
    }
    if (!args.port) {
        return commandLine.usageError("no --port given");
    }
    args.stream = streams.front();
    try {
        // The file is loaded and checked in full before serve starts, so a bad one never opens the
        // port.
        return serve(args, loadStreamFile(args.stream));
    } catch (const StreamFileError& error) {
        // StreamFileError is a std::exception too, so its handler must stand first for kBadFile to
        // be returned.
        std::cerr << "scorvane-game: " << error.what() << std::endl;
        return kBadFile;
    } catch (const std::exception& error) {
        std::cerr << "scorvane-game: " << error.what() << std::endl;
        return kNotSent;
    }
}
