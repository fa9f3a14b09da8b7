// libFuzzer target: arbitrary bytes become one online game for the simulated host, the
// match-ended event fires once, and the file the module leaves must read back whole through
// libcsv, a reader that shares no code with ours.
#include "simhost/ModuleLoader.h"
#include "simhost/SimHost.h"

#include <csv.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <locale>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using scorvane::sim::Match;
using scorvane::sim::Player;

constexpr const char* kMatchEnded = "Function TAGame.GameEvent_Soccar_TA.OnMatchEnded";
constexpr std::size_t kFields = 14;
const std::vector<std::string> kHeader = {"Timestamp", "Game mode",  "Team",  "Player", "Score",
                                          "Goals",     "Assists",    "Saves", "Shots",  "Damage",
                                          "MVP",       "Team Score", "Win",   "MMR"};

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "match-end fuzz: %s\n", what.c_str());
    std::abort();
}

// Reads the input front to back; past its end every read answers 0, so any prefix of an input
// is an input too.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }

    template <class T> T number() {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value |= std::uint64_t{u8()} << (8 * i);
        }
        return static_cast<T>(value);
    }

    std::string text(std::size_t limit) {
        const std::size_t length = std::min<std::size_t>(u8() % (limit + 1), size_ - at_);
        std::string bytes(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

Player readPlayer(Bytes& in) {
    Player player;
    // Few distinct small ids, so duplicates are common.
    const std::uint8_t idKind = in.u8();
    switch (idKind % 4) {
    case 0:
        player.id = 0;
        break;
    case 1:
        player.id = std::numeric_limits<std::uint64_t>::max();
        break;
    case 2:
        player.id = in.number<std::uint64_t>();
        break;
    default:
        player.id = 1u + (idKind >> 2) % 12u;
        break;
    }
    player.name = in.text(255);
    player.team = in.u8();
    player.score = in.number<std::int32_t>();
    player.goals = in.number<std::int32_t>();
    player.assists = in.number<std::int32_t>();
    player.saves = in.number<std::int32_t>();
    player.shots = in.number<std::int32_t>();
    player.damage = in.number<std::int32_t>();
    player.mvp = in.number<std::uint32_t>();
    // Any bit pattern: NaN, infinities and denormals included.
    player.mmr = std::bit_cast<float>(in.number<std::uint32_t>());
    return player;
}

// A change to the player list made when the module reads the count for the turn-th time.
struct ListChange {
    enum Kind { Append, PopBack, Erase } kind = Append;
    std::size_t turn = 0;
    std::size_t index = 0;
    Player added;
};

void apply(const ListChange& change, std::vector<Player>& players) {
    switch (change.kind) {
    case ListChange::Append:
        players.push_back(change.added);
        break;
    case ListChange::PopBack:
        if (!players.empty()) {
            players.pop_back();
        }
        break;
    case ListChange::Erase:
        if (!players.empty()) {
            players.erase(players.begin() +
                          static_cast<std::ptrdiff_t>(change.index % players.size()));
        }
        break;
    }
}

struct Case {
    Match match;
    std::vector<ListChange> changes;
    bool folders = false;
};

Case readCase(Bytes& in) {
    Case c;
    const std::uint8_t flags = in.u8();
    std::string title = in.text(48);
    if ((flags & 1) != 0) {
        c.match.playlist = scorvane::sim::Playlist{std::move(title), (flags >> 1) & 1u};
    } else {
        c.match.playlist = std::nullopt;
    }
    c.match.mmrPlaylist = in.number<std::int32_t>();
    c.match.teamScores.resize(in.u8() % 5);
    for (auto& score : c.match.teamScores) {
        score = in.number<std::int32_t>();
    }
    const std::uint8_t winner = in.u8();
    if ((flags & 4) != 0) {
        c.match.winningTeam = winner;
    }
    const std::uint8_t local = in.u8();
    c.folders = (flags & 16) != 0;

    const std::size_t count = in.u8();
    for (std::size_t i = 0; i < count; ++i) {
        c.match.players.push_back(readPlayer(in));
    }
    // The host refuses a local player index outside the list, as a real one would crash.
    if ((flags & 8) != 0 && !c.match.players.empty()) {
        c.match.localPlayer = local % c.match.players.size();
    }

    const std::size_t changes = in.u8() % 9;
    for (std::size_t i = 0; i < changes; ++i) {
        ListChange change;
        change.kind = static_cast<ListChange::Kind>(in.u8() % 3);
        change.turn = in.u8() % 72u;
        if (change.kind == ListChange::Append) {
            change.added = readPlayer(in);
        } else if (change.kind == ListChange::Erase) {
            change.index = in.u8();
        }
        c.changes.push_back(std::move(change));
    }
    return c;
}

// The rows the file must hold, in order: the list is walked asking for the count before every
// read, players without an id keep a row each, first and in walk order, and the others merge
// by id (the later wins), ordered by the id's decimal text.
std::vector<Player> expectedRows(const Case& c) {
    std::vector<Player> players = c.match.players;
    std::vector<Player> withoutId;
    std::map<std::string, Player> byId;
    for (std::size_t turn = 0;; ++turn) {
        for (const auto& change : c.changes) {
            if (change.turn == turn) {
                apply(change, players);
            }
        }
        if (turn >= players.size()) {
            break;
        }
        const Player& player = players[turn];
        if (player.id == 0) {
            withoutId.push_back(player);
        } else {
            byId[std::to_string(player.id)] = player;
        }
    }
    for (auto& [id, player] : byId) {
        withoutId.push_back(std::move(player));
    }
    return withoutId;
}

// What a text cell reads back as: the text, with a ' before a leading formula character.
std::string readBack(const std::string& text) {
    if (!text.empty() && std::string_view("=+-@\t\r\n").find(text.front()) != std::string::npos) {
        return "'" + text;
    }
    return text;
}

// A team's final score; a team the game has no score for counts 0.
std::int32_t teamScoreOf(const Match& match, std::uint8_t team) {
    return team < match.teamScores.size() ? match.teamScores[team] : 0;
}

// The rating as a stream in the classic locale writes a float: six significant digits.
std::string ratingText(float rating) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << rating;
    return text.str();
}

// The ratings the case gives players with this id, as the file writes them.
std::set<std::string> ratingsOf(const Case& c, std::uint64_t id) {
    std::set<std::string> ratings;
    for (const auto& player : c.match.players) {
        if (player.id == id) {
            ratings.insert(ratingText(player.mmr));
        }
    }
    for (const auto& change : c.changes) {
        if (change.kind == ListChange::Append && change.added.id == id) {
            ratings.insert(ratingText(change.added.mmr));
        }
    }
    return ratings;
}

struct Parsed {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
};

std::vector<std::vector<std::string>> parseCsv(const std::string& bytes) {
    csv_parser parser{};
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        fault("csv_init failed");
    }
    // Spaces and tabs belong to the cell: libcsv would trim them by default.
    csv_set_space_func(&parser, [](unsigned char) { return 0; });
    Parsed parsed;
    const auto onField = [](void* field, std::size_t size, void* data) {
        static_cast<Parsed*>(data)->row.emplace_back(static_cast<const char*>(field), size);
    };
    const auto onRow = [](int, void* data) {
        auto& p = *static_cast<Parsed*>(data);
        p.rows.push_back(std::move(p.row));
        p.row.clear();
    };
    if (csv_parse(&parser, bytes.data(), bytes.size(), onField, onRow, &parsed) != bytes.size() ||
        csv_fini(&parser, onField, onRow, &parsed) != 0) {
        const std::string error = csv_strerror(csv_error(&parser));
        csv_free(&parser);
        fault("the file is no valid CSV: " + error);
    }
    csv_free(&parser);
    return parsed.rows;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One loaded module in a host whose save folder is a fresh folder, for the whole run.
struct Session {
    Session() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "scorvane-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            fault("cannot make a save folder");
        }
        folder = pattern;
        host.restoreSetting("scorvane_save_path", folder.string() + "/");
        plugin = std::make_unique<scorvane::sim::LoadedPlugin>(SCORVANE_PLUGIN_PATH, host);
    }
    ~Session() {
        plugin.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    scorvane::sim::Host host;
    std::unique_ptr<scorvane::sim::LoadedPlugin> plugin;
};

void check(Session& session, const Case& c) {
    const std::vector<Player> expected = expectedRows(c);

    for (const auto& entry : std::filesystem::directory_iterator(session.folder)) {
        std::filesystem::remove_all(entry.path());
    }
    session.host.clearConsole();
    session.host.setSetting("scorvane_save_structure", c.folders ? "1" : "0");

    Match match = c.match;
    if (!c.changes.empty()) {
        // The host calls a copy of the callback, so the turn count lives outside it.
        match.onPlayerCount = [changes = c.changes, turn = std::make_shared<std::size_t>(0)](
                                  std::vector<Player>& players) {
            for (const auto& change : changes) {
                if (change.turn == *turn) {
                    apply(change, players);
                }
            }
            ++*turn;
        };
    }
    session.host.setOnlineGame(std::move(match));
    session.host.fireEvent(kMatchEnded, kMatchEnded);
    session.host.setOnlineGame(std::nullopt);

    const auto& console = session.host.console();
    for (std::size_t i = 0; i + 1 < console.size(); ++i) {
        if (!console[i].ends_with(" directory created")) {
            fault("unexpected console line: " + console[i]);
        }
    }
    if (console.empty() || console.back() != "CSV file successfully written") {
        fault("no success line; last line: " + (console.empty() ? "none" : console.back()));
    }

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(session.folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    if (files.size() != 1 || files[0].extension() != ".csv") {
        fault(std::to_string(files.size()) + " files written, not one CSV file");
    }
    const std::string stamp = files[0].filename().string().substr(0, 15);
    std::string gameMode;
    if (c.match.playlist) {
        gameMode = c.match.playlist->title + (c.match.playlist->ranked != 0 ? "_Ranked" : "");
    }

    const auto rows = parseCsv(readFile(files[0]));
    if (rows.empty() || rows[0] != kHeader) {
        fault("the header is missing or wrong");
    }
    if (rows.size() != expected.size() + 1) {
        fault(std::to_string(rows.size() - 1) + " rows for " + std::to_string(expected.size()) +
              " players");
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = rows[i + 1];
        const Player& player = expected[i];
        const std::string where = "row " + std::to_string(i + 1) + ": ";
        if (row.size() != kFields) {
            fault(where + std::to_string(row.size()) + " fields");
        }
        if (row[0] != stamp || row[1] != readBack(gameMode)) {
            fault(where + "timestamp or game mode differs");
        }
        if (row[2] != std::to_string(player.team) || row[3] != readBack(player.name)) {
            fault(where + "team or name is not the expected player's");
        }
        // The host keeps one rating per id and answers with the first player holding it, so
        // players who share an id (bots share 0) may show another's rating: any of theirs is right.
        std::string rating = ratingText(player.mmr);
        if (row[13] != rating && ratingsOf(c, player.id).contains(row[13])) {
            rating = row[13];
        }
        const std::string figures[] = {std::to_string(player.score),
                                       std::to_string(player.goals),
                                       std::to_string(player.assists),
                                       std::to_string(player.saves),
                                       std::to_string(player.shots),
                                       std::to_string(player.damage),
                                       std::to_string(static_cast<std::int32_t>(player.mvp)),
                                       std::to_string(teamScoreOf(c.match, player.team)),
                                       c.match.winningTeam == player.team ? "1" : "0",
                                       rating};
        for (std::size_t column = 4; column < kFields; ++column) {
            if (row[column] != figures[column - 4]) {
                fault(where + kHeader[column] + " is \"" + row[column] + "\", expected \"" +
                      figures[column - 4] + "\"");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Session session;
    Bytes in(data, size);
    check(session, readCase(in));
    return 0;
}
