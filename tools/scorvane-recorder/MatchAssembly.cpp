#include "MatchAssembly.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace scorvane::recorder {

namespace {

// The id part of Platform|Id|Splitscreen; a text without separators is all id.
std::string_view middlePart(std::string_view primaryId) {
    const auto first = primaryId.find('|');
    if (first == std::string_view::npos) {
        return primaryId;
    }
    const auto rest = primaryId.substr(first + 1);
    return rest.substr(0, rest.find('|'));
}

bool isBot(std::string_view primaryId) {
    const std::string_view id = middlePart(primaryId);
    return id.empty() || id == "0";
}

std::int32_t scoreOf(const std::vector<TeamEntry>& teams, std::int32_t team) {
    for (const TeamEntry& entry : teams) {
        if (entry.team == team) {
            return entry.score;
        }
    }
    return 0;
}

constexpr std::string_view kMatchLeft = "match left before its end: not recorded";

} // namespace

std::optional<std::string> playlistName(std::int32_t playlistId) {
    switch (playlistId) {
    case 1:
        return "Duel";
    case 2:
        return "Doubles";
    case 3:
        return "Standard";
    case 4:
        return "Chaos";
    case 6:
        return "Private Match";
    case 10:
        return "Duel_Ranked";
    case 11:
        return "Doubles_Ranked";
    case 12:
        return "Solo Standard_Ranked";
    case 13:
        return "Standard_Ranked";
    case 15:
        return "Snow Day";
    case 16:
        return "Rocket Labs";
    case 17:
        return "Hoops";
    case 18:
        return "Rumble";
    case 22:
        return "Tournament";
    case 23:
        return "Dropshot";
    case 25:
        return "Anniversary";
    case 26:
        return "Third Party";
    case 27:
        return "Hoops_Ranked";
    case 28:
        return "Rumble_Ranked";
    case 29:
        return "Dropshot_Ranked";
    case 30:
        return "Snow Day_Ranked";
    default:
        return std::nullopt;
    }
}

MatchAssembly::MatchAssembly(std::string player) : player_(std::move(player)) {}

Assembled MatchAssembly::take(const StreamEvent& event, const Moment& now) {
    Assembled out;
    if (phase_ == Phase::replay) {
        if (event.kind == EventKind::matchDestroyed) {
            phase_ = Phase::idle;
        }
        return out;
    }
    const std::string& guid = event.matchGuid;
    switch (event.kind) {
    case EventKind::updateState: {
        const bool otherMatch = !guid.empty() && guid != match_.guid;
        if (phase_ == Phase::playing && otherMatch && !match_.guid.empty()) {
            close(out, Phase::idle);
        }
        if (phase_ == Phase::finished && otherMatch && guid != lastWrittenGuid_) {
            phase_ = Phase::idle;
        }
        if (phase_ == Phase::idle && !(!guid.empty() && guid == lastWrittenGuid_)) {
            begin(guid, out);
        }
        // A goal replay plays back figures already counted.
        if (phase_ == Phase::playing && !event.replay) {
            update(event, out);
        }
        break;
    }
    case EventKind::matchBegun:
        // MatchCreated and MatchInitialized both open the same match.
        if (phase_ == Phase::playing && !match_.ended &&
            (guid.empty() || match_.guid.empty() || guid == match_.guid)) {
            if (match_.guid.empty()) {
                match_.guid = guid;
            }
            break;
        }
        if (phase_ == Phase::playing) {
            close(out, Phase::idle);
        }
        begin(guid, out);
        break;
    case EventKind::matchEnded:
        // Only the first end counts; nothing is known of a match the stream never showed.
        if (phase_ == Phase::playing && !match_.ended) {
            match_.ended = true;
            match_.winner = event.winnerTeam;
            match_.endedAt = now;
        }
        break;
    case EventKind::podiumStart:
        if (phase_ == Phase::playing && match_.ended) {
            close(out, Phase::finished);
        }
        break;
    case EventKind::matchDestroyed:
        if (phase_ == Phase::playing) {
            close(out, Phase::idle);
        }
        phase_ = Phase::idle;
        break;
    case EventKind::replayCreated:
        if (phase_ == Phase::playing) {
            close(out, Phase::replay);
        }
        phase_ = Phase::replay;
        break;
    case EventKind::statfeed:
        if (phase_ == Phase::playing && event.statName == "MVP" && event.statTarget) {
            match_.namedMvp = event.statTarget;
        }
        break;
    case EventKind::other:
        break;
    }
    return out;
}

Assembled MatchAssembly::advance(SteadyTime now) {
    Assembled out;
    if (const auto due = deadline(); due && now >= *due) {
        close(out, Phase::finished);
    }
    return out;
}

std::optional<SteadyTime> MatchAssembly::deadline() const {
    if (phase_ == Phase::playing && match_.ended) {
        return match_.endedAt.steady + kSettleTime;
    }
    return std::nullopt;
}

void MatchAssembly::connectionLost() {
    // The game closed or crashed: whatever comes next is no longer that replay.
    if (phase_ == Phase::replay) {
        phase_ = Phase::idle;
    }
}

Assembled MatchAssembly::finish() {
    Assembled out;
    if (phase_ == Phase::playing) {
        if (match_.ended) {
            close(out, Phase::finished);
        } else {
            out.notes.emplace_back("match in progress when stopped: not recorded");
            match_ = Match{};
            phase_ = Phase::idle;
        }
    }
    return out;
}

void MatchAssembly::begin(std::string guid, Assembled&) {
    match_ = Match{};
    match_.guid = std::move(guid);
    saidTooManyPlayers_ = false;
    phase_ = Phase::playing;
}

void MatchAssembly::close(Assembled& out, Phase next) {
    if (!match_.ended) {
        out.notes.emplace_back(kMatchLeft);
    } else if (!match_.hasFigures) {
        out.notes.emplace_back("match ended before any of its figures arrived: not recorded");
    } else {
        out.settled.push_back(settle());
    }
    if (match_.ended) {
        lastWrittenGuid_ = match_.guid;
    }
    match_ = Match{};
    phase_ = next;
}

void MatchAssembly::update(const StreamEvent& event, Assembled& out) {
    if (match_.guid.empty()) {
        match_.guid = event.matchGuid;
    }
    std::size_t teamSizes[2] = {0, 0};
    for (const PlayerEntry& entry : event.players) {
        const bool bot = isBot(entry.primaryId);
        // Bots share one id; each is told apart by its shortcut (or, lacking one, its name).
        const std::string& key =
            !bot ? entry.primaryId : (!entry.shortcut.empty() ? entry.shortcut : entry.name);
        const auto known =
            std::find_if(match_.players.begin(), match_.players.end(),
                         [&](const Player& p) { return p.bot == bot && p.key == key; });
        if (known != match_.players.end()) {
            known->latest = entry;
        } else if (match_.players.size() < kMostPlayers) {
            match_.players.push_back({entry, bot, key});
        } else if (!saidTooManyPlayers_) {
            out.notes.push_back("more than " + std::to_string(kMostPlayers) +
                                " players in one match: the rest are left out");
            saidTooManyPlayers_ = true;
        }
        if (entry.team == 0 || entry.team == 1) {
            ++teamSizes[static_cast<std::size_t>(entry.team)];
        }
        match_.hasFigures = true;
    }
    match_.largestTeam = std::max({match_.largestTeam, teamSizes[0], teamSizes[1]});
    for (const TeamEntry& team : event.teams) {
        const auto known = std::find_if(match_.teamScores.begin(), match_.teamScores.end(),
                                        [&](const TeamEntry& t) { return t.team == team.team; });
        if (known != match_.teamScores.end()) {
            known->score = team.score;
        } else if (match_.teamScores.size() < kMostPlayers) {
            match_.teamScores.push_back(team);
        }
    }
    if (event.playlistId) {
        match_.playlistId = event.playlistId;
    }
    if (event.target) {
        match_.targetTeam = event.target->team;
    }
}

std::int32_t MatchAssembly::ownTeam(const std::vector<const Player*>& order) const {
    if (!player_.empty()) {
        for (const Player* player : order) {
            const std::string& id = player->latest.primaryId;
            if (!player->bot && (id == player_ || middlePart(id) == player_)) {
                return player->latest.team;
            }
        }
    }
    return match_.targetTeam.value_or(0);
}

EndedMatch MatchAssembly::settle() const {
    // Bots first, as they appeared; then everyone else by PrimaryId as text.
    std::vector<const Player*> order;
    order.reserve(match_.players.size());
    for (const Player& player : match_.players) {
        if (player.bot) {
            order.push_back(&player);
        }
    }
    const auto firstPerson = static_cast<std::ptrdiff_t>(order.size());
    for (const Player& player : match_.players) {
        if (!player.bot) {
            order.push_back(&player);
        }
    }
    std::stable_sort(order.begin() + firstPerson, order.end(),
                     [](const Player* a, const Player* b) { return a->key < b->key; });

    // -1 names no winner: no contest.
    const std::int32_t winner = match_.winner.value_or(-1);
    const bool hasWinner = winner >= 0;

    EndedMatch ended;
    ended.matchGuid = match_.guid;
    ended.endedAt = match_.endedAt.wall;
    ended.rows.reserve(order.size());
    for (const Player* player : order) {
        const PlayerEntry& entry = player->latest;
        MatchRow& row = ended.rows.emplace_back();
        row.record.team = entry.team;
        row.record.name = entry.name;
        row.record.score = entry.score;
        row.record.goals = entry.goals;
        row.record.assists = entry.assists;
        row.record.saves = entry.saves;
        row.record.shots = entry.shots;
        row.record.teamScore = scoreOf(match_.teamScores, entry.team);
        // The stream carries no rating.
        row.record.mmr = std::numeric_limits<float>::quiet_NaN();
        row.win = hasWinner && entry.team == winner;
    }

    // The game's own MVP when it named one we know; else the best score of the winners, the
    // earlier row on a tie.
    std::optional<std::size_t> mvp;
    if (const auto& named = match_.namedMvp) {
        for (std::size_t i = 0; i < order.size() && !mvp; ++i) {
            const PlayerEntry& entry = order[i]->latest;
            if (entry.name == named->name && entry.team == named->team &&
                (named->shortcut.empty() || entry.shortcut == named->shortcut)) {
                mvp = i;
            }
        }
    }
    if (!mvp && hasWinner) {
        for (std::size_t i = 0; i < ended.rows.size(); ++i) {
            if (ended.rows[i].win &&
                (!mvp || ended.rows[i].record.score > ended.rows[*mvp].record.score)) {
                mvp = i;
            }
        }
    }
    if (mvp) {
        ended.rows[*mvp].record.mvp = 1;
    }

    if (match_.playlistId) {
        ended.gameMode = playlistName(*match_.playlistId)
                             .value_or("Playlist " + std::to_string(*match_.playlistId));
    } else {
        const std::string size = std::to_string(match_.largestTeam);
        ended.gameMode = size + "v" + size;
    }

    const std::int32_t own = ownTeam(order);
    ended.ownScore = scoreOf(match_.teamScores, own);
    ended.otherScore = scoreOf(match_.teamScores, own != 0 ? 0 : 1);
    return ended;
}

} // namespace scorvane::recorder
