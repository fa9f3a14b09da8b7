#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace scorvane::test {

// One message of the stream: an event and its payload.
struct GameEvent {
    std::string name;
    nlohmann::json data = nlohmann::json::object();
};

// How the stream's bytes are cut into sends.
enum class Cut {
    perMessage, // one send per message
    together,   // the whole scenario in one send
    byteByByte, // one byte per send
    random,     // pieces of 1 to 300 bytes, the same for every run
};

// The stream's bytes for the events, back to back. Data goes as a string of its JSON text, as
// the game sends it, or as the object itself.
std::string streamBytes(const std::vector<GameEvent>& events, bool dataAsText = true);

// The game's side of the Stats API over loopback TCP: listens on a free port, accepts the
// recorder, sends scenario bytes cut as asked, drops the connection and accepts again.
class FakeGame {
public:
    // port 0: any free port
    explicit FakeGame(std::uint16_t port = 0);
    ~FakeGame();
    FakeGame(const FakeGame&) = delete;
    FakeGame& operator=(const FakeGame&) = delete;

    std::uint16_t port() const;
    std::string address() const; // 127.0.0.1:PORT

    // Waits for the recorder to connect; false when it has not within the limit. Each send
    // goes out at once (no Nagle), so a byte sent alone arrives alone.
    bool accept(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // False when the recorder closed the connection before all was sent, or a send waited
    // longer than kLongestSend for the recorder to read (the connection is then closed).
    bool send(const std::string& bytes, Cut cut = Cut::together);
    bool send(const std::vector<GameEvent>& events, Cut cut = Cut::perMessage,
              bool dataAsText = true);
    // Closes the connection, as the game does when it closes.
    void drop();
    // Ends the connection without a clean close, as a crash does: the recorder reads a reset.
    void reset();

    // The longest any send has waited for room in the connection so far.
    std::chrono::steady_clock::duration longestSend() const;
    static constexpr std::chrono::seconds kLongestSend{10};

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Payloads, with the stream's habit of leaving out figures that are 0.
struct StreamPlayer {
    std::string name;
    std::string primaryId;
    int team = 0;
    int score = 0;
    int goals = 0;
    int assists = 0;
    int saves = 0;
    int shots = 0;
    int shortcut = 0;
};

// The two players most tests put in a match, and an UpdateState payload whose target (the
// player the game's camera follows at this machine) is Nova7 in a ranked match.
inline const StreamPlayer nova{"Nova7", "Steam|76561198000000001|0", 0, 452, 2, 1, 3, 5, 1};
inline const StreamPlayer quill{
    "Quill", "Epic|9dfa38bf97f9442997b464ea869eb96a|0", 1, 210, 1, 0, 2, 4, 3};
inline const nlohmann::json novaAtThisMachine = {
    {"PlaylistId", 11}, {"bHasTarget", true}, {"Target", {{"Name", "Nova7"}, {"Shortcut", 1}}}};

nlohmann::json playerEntry(const StreamPlayer& player);
// An UpdateState's payload: players, the two teams' scores and more fields set by the caller.
nlohmann::json statePayload(const std::string& guid, const std::vector<StreamPlayer>& players,
                            int blueScore, int orangeScore);
GameEvent updateState(const std::string& guid, const std::vector<StreamPlayer>& players,
                      int blueScore, int orangeScore, const nlohmann::json& gameFields = {});
GameEvent guidEvent(const std::string& name, const std::string& guid);
GameEvent matchEnded(const std::string& guid, int winner);
// A MatchGuid as the game sends them: 32 upper-case hex digits, one for each number.
std::string hexGuid(unsigned number);

} // namespace scorvane::test
