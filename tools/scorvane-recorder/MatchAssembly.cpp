#include "MatchAssembly.h"

#include "matchfile/LocalTime.h"
#include "matchfile/MatchRules.h"

#include <algorithm>
#include <limits>
#include <map>
#include <span>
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

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The stream leaves out a Shortcut of 0, so a missing one is 0.
std::string_view shortcutOf(const std::string& shortcut) {
    return shortcut.empty() ? std::string_view("0") : std::string_view(shortcut);
}

// What tells each player of a state apart across states: the PrimaryId, and for bots, who
// share one, the team, name and shortcut, with the bot's place among the bots that have the
// same three. A bot's place alone would change hands when the game reorders its list.
std::vector<std::string> keysOf(const std::vector<PlayerEntry>& players) {
    std::vector<std::string> keys;
    keys.reserve(players.size());
    std::map<std::string, std::size_t> botsSoFar;
    for (const PlayerEntry& entry : players) {
        if (!isBot(entry.primaryId)) {
            keys.push_back(entry.primaryId);
            continue;
        }
        const std::string_view shortcut = shortcutOf(entry.shortcut);
        std::string key = std::to_string(entry.team) + '|' + std::to_string(shortcut.size()) + '|' +
                          std::string(shortcut) + entry.name;
        const std::size_t place = botsSoFar[key]++;
        keys.push_back(std::to_string(place) + '|' + key);
    }
    return keys;
}

// A player's key for the rows' order, as the plug-in keys it, so that both write the same file
// for the same match: its host knows Steam ids only; everyone else has id 0 there.
std::string_view rowOrderKey(std::string_view primaryId) {
    if (isBot(primaryId) || primaryId.substr(0, primaryId.find('|')) != "Steam") {
        return "0";
    }
    return middlePart(primaryId);
}

bool fewerFigures(const PlayerEntry& now, const PlayerEntry& before) {
    return now.score < before.score || now.goals < before.goals || now.assists < before.assists ||
           now.saves < before.saves || now.shots < before.shots;
}

TeamEntry* teamOf(std::vector<TeamEntry>& teams, std::int32_t team) {
    const auto found = std::find_if(teams.begin(), teams.end(),
                                    [&](const TeamEntry& entry) { return entry.team == team; });
    return found != teams.end() ? &*found : nullptr;
}

std::int32_t scoreOf(const std::vector<TeamEntry>& teams, std::int32_t team) {
    for (const TeamEntry& entry : teams) {
        if (entry.team == team) {
            return entry.score;
        }
    }
    return 0;
}

} // namespace

std::string matchLabel(std::time_t time, const std::string& mode, const std::string& guid) {
    // YYYYMMDDThhmmss, as the files stamp it.
    const std::string stamp = localStamps(time).time;
    const std::string when = stamp.size() == 15
                                 ? stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" +
                                       stamp.substr(6, 2) + " " + stamp.substr(9, 2) + ":" +
                                       stamp.substr(11, 2) + ":" + stamp.substr(13, 2)
                                 : stamp;
    return when + ", " + mode + ", " + (guid.empty() ? "no MatchGuid" : "MatchGuid " + guid);
}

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

MatchAssembly::MatchAssembly(std::string player)
    : player_(trimmed(player)), playerId_(lowerCase(middlePart(player_))) {}

Assembled MatchAssembly::take(const StreamEvent& event, const Moment& now) {
    Assembled out;
    const std::string& guid = event.matchGuid;
    if (phase_ == Phase::replay) {
        if (event.kind == EventKind::matchDestroyed) {
            phase_ = Phase::idle;
        } else if (event.kind == EventKind::matchBegun && !guid.empty() && !replayGuid_.empty() &&
                   guid != replayGuid_) {
            // A match of its own: the replay was left without a word.
            begin(guid);
        } else if (replayGuid_.empty()) {
            replayGuid_ = guid;
        }
        return out;
    }
    switch (event.kind) {
    case EventKind::updateState:
        return takeState(event, now);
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
        begin(guid);
        break;
    case EventKind::matchEnded:
        // Only the first end counts; nothing is known of a match the stream never showed. An end
        // read from a state names its winner by a team's name: the event's number is surer.
        if (phase_ == Phase::playing && endsAnother(guid)) {
            break;
        }
        if (phase_ == Phase::playing && !match_.ended) {
            match_.ended = true;
            match_.winner = event.winnerTeam;
            match_.endedAt = now;
        } else if (phase_ == Phase::playing && match_.endedByState) {
            match_.endedByState = false;
            if (event.winnerTeam) {
                match_.winner = event.winnerTeam;
            }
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
        replayGuid_ = guid;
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

Assembled MatchAssembly::takeState(const StreamEvent& event, const Moment& now) {
    Assembled out;
    const std::string& guid = event.matchGuid;
    // After its end a state may only add to a match, as a late overtime goal does; one that
    // shows less (figures from zero in a lobby that keeps its MatchGuid) is the next match. A
    // figure that reads as missing shows less without meaning it.
    const auto showsLess = [&](const std::vector<Player>& players,
                               const std::vector<TeamEntry>& teams) {
        if (event.players.empty()) {
            return false;
        }
        const std::vector<std::string> keys = keysOf(event.players);
        for (std::size_t i = 0; i < event.players.size(); ++i) {
            const bool bot = isBot(event.players[i].primaryId);
            for (const Player& known : players) {
                if (known.bot == bot && known.key == keys[i] &&
                    fewerFigures(event.players[i], known.latest)) {
                    return true;
                }
            }
        }
        for (const TeamEntry& team : event.teams) {
            for (const TeamEntry& known : teams) {
                if (!team.scoreMissing && known.team == team.team && team.score < known.score) {
                    return true;
                }
            }
        }
        return false;
    };

    if (phase_ == Phase::playing) {
        if (!guid.empty() && !match_.guid.empty() && guid != match_.guid) {
            close(out, Phase::idle);
        } else if (match_.ended && !event.replay && showsLess(match_.players, match_.teamScores)) {
            if (!event.oddFigures.empty()) {
                return out;
            }
            close(out, Phase::idle);
            begin(guid);
        }
    }
    if (phase_ == Phase::idle || phase_ == Phase::finished) {
        // Late states of the match just written come until the next one begins, and one that
        // names the winner may come even after the player left it.
        const bool mayBeLate =
            lastEnded_ && (guid.empty() ? phase_ == Phase::finished || event.hasWinner
                                        : guid == lastEnded_->guid);
        if (!mayBeLate || (!event.replay && event.oddFigures.empty() &&
                           showsLess(lastEnded_->players, lastEnded_->teamScores))) {
            begin(guid);
        }
    }
    // A goal replay plays back figures already counted.
    if (phase_ == Phase::playing && !event.replay) {
        update(event, now, out);
    }
    return out;
}

bool MatchAssembly::endsAnother(const std::string& guid) const {
    if (guid.empty()) {
        return false;
    }
    // A match not yet named may still be the one just written, ending late once more.
    if (match_.guid.empty()) {
        return lastEnded_ && lastEnded_->guid == guid;
    }
    return guid != match_.guid;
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
            out.notes.push_back(noted("match in progress when stopped: not recorded"));
            match_ = Match{};
            phase_ = Phase::idle;
        }
    }
    return out;
}

void MatchAssembly::begin(std::string guid) {
    match_ = Match{};
    match_.guid = std::move(guid);
    saidTooManyPlayers_ = false;
    phase_ = Phase::playing;
}

void MatchAssembly::close(Assembled& out, Phase next) {
    if (!match_.ended) {
        out.notes.push_back(noted("match left before its end: not recorded"));
    } else if (!match_.hasFigures) {
        out.notes.push_back(noted("match ended before any of its figures arrived: not recorded"));
    } else {
        if (match_.oddFigures > 0) {
            std::string note = "figures that are not whole numbers from 0 to " +
                               std::to_string(kLargestFigure) +
                               " read as missing: " + match_.firstOddFigure;
            if (match_.oddFigures > 1) {
                note += ", and " + std::to_string(match_.oddFigures - 1) + " more";
            }
            out.notes.push_back(noted(note));
        }
        if (!playerId_.empty() && !playerTeam()) {
            out.notes.push_back(noted("--player " + player_ +
                                      " is none of this match's players: its side is taken from " +
                                      (match_.targetTeam ? "the camera" : "team 0")));
        }
        out.settled.push_back(settle());
    }
    if (match_.ended) {
        lastEnded_ =
            EndedFigures{match_.guid, std::move(match_.players), std::move(match_.teamScores)};
    }
    match_ = Match{};
    phase_ = next;
}

void MatchAssembly::update(const StreamEvent& event, const Moment& now, Assembled& out) {
    if (match_.guid.empty()) {
        match_.guid = event.matchGuid;
    }
    if (match_.firstSeen == 0) {
        match_.firstSeen = now.wall;
    }
    const std::vector<std::string> keys = keysOf(event.players);
    std::size_t teamSizes[2] = {0, 0};
    for (std::size_t i = 0; i < event.players.size(); ++i) {
        const PlayerEntry& entry = event.players[i];
        const bool bot = isBot(entry.primaryId);
        const auto known =
            std::find_if(match_.players.begin(), match_.players.end(),
                         [&](const Player& p) { return p.bot == bot && p.key == keys[i]; });
        if (known != match_.players.end()) {
            known->latest = entry;
        } else if (match_.players.size() < kMostPlayers) {
            match_.players.push_back({entry, bot, keys[i]});
        } else if (!saidTooManyPlayers_) {
            out.notes.push_back(noted("more than " + std::to_string(kMostPlayers) +
                                      " players in one match: the rest are left out"));
            saidTooManyPlayers_ = true;
        }
        if (entry.team == 0 || entry.team == 1) {
            ++teamSizes[static_cast<std::size_t>(entry.team)];
        }
        match_.hasFigures = true;
    }
    match_.largestTeam = std::max({match_.largestTeam, teamSizes[0], teamSizes[1]});
    for (const TeamEntry& team : event.teams) {
        TeamEntry* known = teamOf(match_.teamScores, team.team);
        if (!known && match_.teamScores.size() < kMostPlayers) {
            known = &match_.teamScores.emplace_back();
            known->team = team.team;
        }
        if (!known) {
            continue;
        }
        // A state without players is the lobby between matches, not a score of 0-0.
        if (!team.scoreMissing && !event.players.empty()) {
            known->score = team.score;
        }
        if (!team.name.empty()) {
            known->name = team.name;
        }
    }
    for (const std::string& odd : event.oddFigures) {
        if (match_.oddFigures++ == 0) {
            match_.firstOddFigure = odd;
        }
    }
    if (event.playlistId) {
        match_.playlistId = event.playlistId;
    }
    if (event.target) {
        match_.targetTeam = event.target->team;
    }
    if (event.hasWinner && !match_.ended) {
        endByState(event, now);
    }
}

void MatchAssembly::endByState(const StreamEvent& event, const Moment& now) {
    match_.ended = true;
    match_.endedByState = true;
    match_.endedAt = now;
    match_.winner.reset();
    if (event.winnerName.empty()) {
        return;
    }
    for (const TeamEntry& team : match_.teamScores) {
        if (team.name == event.winnerName) {
            match_.winner = team.team;
            return;
        }
    }
}

const PlayerEntry* MatchAssembly::namedPlayer() const {
    if (!playerId_.empty()) {
        for (const Player& player : match_.players) {
            if (!player.bot &&
                lowerCase(trimmed(middlePart(player.latest.primaryId))) == playerId_) {
                return &player.latest;
            }
        }
    }
    return nullptr;
}

std::optional<std::int32_t> MatchAssembly::playerTeam() const {
    const PlayerEntry* player = namedPlayer();
    return player ? std::optional(player->team) : std::nullopt;
}

std::string MatchAssembly::modeOf() const {
    if (match_.playlistId) {
        return playlistName(*match_.playlistId)
            .value_or("Playlist " + std::to_string(*match_.playlistId));
    }
    if (match_.largestTeam == 0) {
        return "mode unknown";
    }
    const std::string size = std::to_string(match_.largestTeam);
    return size + "v" + size;
}

// The match's end names it once it has one: a match in its file is known by the end's time.
std::string MatchAssembly::noted(const std::string& note) const {
    const auto time = match_.ended ? match_.endedAt.wall : match_.firstSeen;
    return note + " (" + matchLabel(time, modeOf(), match_.guid) + ")";
}

EndedMatch MatchAssembly::settle() const {
    std::vector<const Player*> order;
    order.reserve(match_.players.size());
    for (const Player& player : match_.players) {
        order.push_back(&player);
    }
    orderRows(std::span(order),
              [](const Player* player) { return rowOrderKey(player->latest.primaryId); });

    // -1 names no winner: no contest.
    const std::int32_t winner = match_.winner.value_or(-1);
    const bool hasWinner = winner >= 0;

    EndedMatch ended;
    ended.matchGuid = match_.guid;
    ended.endedAt = match_.endedAt.wall;
    ended.rows.reserve(order.size());
    for (const Player* player : order) {
        const PlayerEntry& entry = player->latest;
        PlayerRecord& row = ended.rows.emplace_back();
        row.team = entry.team;
        row.name = entry.name;
        row.score = entry.score;
        row.goals = entry.goals;
        row.assists = entry.assists;
        row.saves = entry.saves;
        row.shots = entry.shots;
        row.teamScore = scoreOf(match_.teamScores, entry.team);
        // The stream carries no rating.
        row.mmr = std::numeric_limits<double>::quiet_NaN();
        row.win = hasWinner && entry.team == winner;
    }

    // The game's own MVP when it named one we know (of two by that name and team without a
    // shortcut to tell them apart, the better score); else the best score of the winners. The
    // earlier row on a tie.
    const auto better = [&](std::optional<std::size_t> best, std::size_t i) {
        return !best || ended.rows[i].score > ended.rows[*best].score;
    };
    std::optional<std::size_t> mvp;
    if (const auto& named = match_.namedMvp) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            const PlayerEntry& entry = order[i]->latest;
            if (entry.name == named->name && entry.team == named->team &&
                (named->shortcut.empty() ||
                 shortcutOf(entry.shortcut) == shortcutOf(named->shortcut)) &&
                better(mvp, i)) {
                mvp = i;
            }
        }
    }
    if (!mvp && hasWinner) {
        for (std::size_t i = 0; i < ended.rows.size(); ++i) {
            if (ended.rows[i].win && better(mvp, i)) {
                mvp = i;
            }
        }
    }
    if (mvp) {
        ended.rows[*mvp].mvp = 1;
    }

    ended.gameMode = modeOf();

    const std::int32_t own = playerTeam().value_or(match_.targetTeam.value_or(0));
    ended.ownScore = scoreOf(match_.teamScores, own);
    ended.otherScore = scoreOf(match_.teamScores, otherTeam(own));
    if (const PlayerEntry* player = namedPlayer()) {
        ended.ownName = player->name;
    }
    return ended;
}

} // namespace scorvane::recorder
