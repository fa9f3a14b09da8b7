/*
 * Plays the game's end of the stream for tests of the recorder: it builds JSON messages from
 * events and players and pushes their bytes over a loopback TCP connection, cut into pieces as
 * asked. The waits run asynchronously on one io_context, driven from inside accept() and send(),
 * so a peer that does not answer costs a time limit instead of a hang. accept() must succeed
 * before send(), and drop() or reset() must close the connection before another accept(). The
 * payload builders touch no socket.
 */
#include "FakeGame.h"

#include <boost/asio.hpp>

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace scorvane::test {

using boost::asio::ip::tcp;
using nlohmann::json;

struct FakeGame::State {
    explicit State(std::uint16_t port)
        : acceptor(io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), port)) {}

    // Declared first because the acceptor and the socket are built on it and have to be destroyed
    // before it.
    boost::asio::io_context io;
    tcp::acceptor acceptor;
    tcp::socket socket{io};
    std::chrono::steady_clock::duration longestSend{};
};

FakeGame::FakeGame(std::uint16_t port) : state_(std::make_unique<State>(port)) {}

FakeGame::~FakeGame() = default;

std::uint16_t FakeGame::port() const {
    return state_->acceptor.local_endpoint().port();
}

std::string FakeGame::address() const {
    return "127.0.0.1:" + std::to_string(port());
}

bool FakeGame::accept(std::chrono::milliseconds limit) {
    bool accepted = false;
    state_->acceptor.async_accept(
        state_->socket, [&](const boost::system::error_code& error) { accepted = !error; });
    // A context that ran out of work stays stopped until restart(); without it a later run_for()
    // would return at once and the accept would look refused.
    state_->io.restart();
    state_->io.run_for(limit);
    // The pending accept still refers to the local accepted. Cancelling it and running the context
    // delivers its handler while that variable exists.
    if (!accepted) {
        state_->acceptor.cancel();
        state_->io.restart();
        state_->io.run();
        return false;
    }
    state_->socket.set_option(tcp::no_delay(true));
    // A send buffer of a fixed, modest size, as the game's: a recorder that stops reading
    // makes the sends wait within a second or two.
    state_->socket.set_option(boost::asio::socket_base::send_buffer_size(64 * 1024));
    return true;
}

bool FakeGame::send(const std::string& bytes, Cut cut) {
    std::minstd_rand pieces(7);
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t size = bytes.size() - at;
        if (cut == Cut::byteByByte) {
            size = 1;
        } else if (cut == Cut::random) {
            // The draw is 1 to 300 and the minimum trims the last piece: with 40 bytes left and a
            // draw of 120, 40 go out.
            size = std::min<std::size_t>(size, 1 + pieces() % 300);
        }
        // Written asynchronously, so that a recorder that stops reading fails the send
        // rather than hanging the test.
        bool done = false;
        boost::system::error_code closed;
        boost::asio::async_write(state_->socket, boost::asio::buffer(bytes.data() + at, size),
                                 [&](const boost::system::error_code& error, std::size_t) {
                                     done = true;
                                     closed = error;
                                 });
        const auto start = std::chrono::steady_clock::now();
        state_->io.restart();
        state_->io.run_for(kLongestSend);
        state_->longestSend =
            std::max(state_->longestSend, std::chrono::steady_clock::now() - start);
        // The unfinished write refers to done, closed and the caller's bytes, so the socket is
        // closed and the handler run before this returns.
        if (!done) {
            drop();
            state_->io.restart();
            state_->io.run();
            return false;
        }
        // The socket stays open on this path: the caller still has to drop() or reset() it before
        // accepting again.
        if (closed) {
            return false;
        }
        at += size;
    }
    return true;
}

bool FakeGame::send(const std::vector<GameEvent>& events, Cut cut, bool dataAsText) {
    if (cut != Cut::perMessage) {
        return send(streamBytes(events, dataAsText), cut);
    }
    for (const GameEvent& event : events) {
        if (!send(streamBytes({event}, dataAsText), cut)) {
            return false;
        }
    }
    return true;
}

void FakeGame::drop() {
    boost::system::error_code ignored;
    state_->socket.shutdown(tcp::socket::shutdown_both, ignored);
    state_->socket.close(ignored);
}

void FakeGame::reset() {
    boost::system::error_code ignored;
    // A linger time of 0 makes close() discard unsent data and send a reset instead of the usual
    // closing handshake.
    state_->socket.set_option(boost::asio::socket_base::linger(true, 0), ignored);
    state_->socket.close(ignored);
}

std::chrono::steady_clock::duration FakeGame::longestSend() const {
    return state_->longestSend;
}

std::string streamBytes(const std::vector<GameEvent>& events, bool dataAsText) {
    std::string bytes;
    for (const GameEvent& event : events) {
        // Event first, as the game writes it (a json object would sort the keys).
        const json data = dataAsText ? json(event.data.dump()) : event.data;
        // The name goes through json too, so that quotes and backslashes in it are escaped.
        bytes += "{\"Event\":" + json(event.name).dump() + ",\"Data\":" + data.dump() + "}";
    }
    return bytes;
}

json playerEntry(const StreamPlayer& player) {
    json entry = {{"Name", player.name},
                  {"PrimaryId", player.primaryId},
                  {"Shortcut", player.shortcut},
                  {"Boost", 33},
                  {"bBoosting", true}};
    const std::pair<const char*, int> figures[] = {
        {"TeamNum", player.team},    {"Score", player.score}, {"Goals", player.goals},
        {"Assists", player.assists}, {"Saves", player.saves}, {"Shots", player.shots}};
    // TeamNum is among them: a player of team 0 goes out without a team.
    for (const auto& [key, value] : figures) {
        if (value != 0) {
            entry[key] = value;
        }
    }
    return entry;
}

json statePayload(const std::string& guid, const std::vector<StreamPlayer>& players, int blueScore,
                  int orangeScore) {
    json entries = json::array();
    for (const StreamPlayer& player : players) {
        entries.push_back(playerEntry(player));
    }
    return {{"MatchGuid", guid},
            {"Players", entries},
            {"Game",
             {{"Teams",
               {{{"Name", "Blue"}, {"TeamNum", 0}, {"Score", blueScore}},
                {{"Name", "Orange"}, {"TeamNum", 1}, {"Score", orangeScore}}}},
              {"TimeSeconds", 120},
              {"Arena", "cs_p"}}}};
}

GameEvent updateState(const std::string& guid, const std::vector<StreamPlayer>& players,
                      int blueScore, int orangeScore, const json& gameFields) {
    json data = statePayload(guid, players, blueScore, orangeScore);
    // The default argument is a json null, which update() would reject with an exception.
    if (gameFields.is_object()) {
        data["Game"].update(gameFields);
    }
    return {"UpdateState", data};
}

GameEvent guidEvent(const std::string& name, const std::string& guid) {
    return {name, {{"MatchGuid", guid}}};
}

GameEvent matchEnded(const std::string& guid, int winner) {
    return {"MatchEnded", {{"MatchGuid", guid}, {"WinnerTeamNum", winner}}};
}

} // namespace scorvane::test

namespace scorvane::test {

std::string hexGuid(unsigned number) {
    // 8 + 16 + 8 digits and the closing null make 33. The product wraps as unsigned arithmetic
    // does.
    char text[33];
    std::snprintf(text, sizeof text, "%08X4E2B11F0A1C3D5E7%08X", number, number * 2654435761u);
    return text;
}

} // namespace scorvane::test
