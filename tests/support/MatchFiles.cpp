/*
 * Makes match files for tests: player() and duel() fill in the rows, matchFileBytes() renders them
 * as CSV, matchFilePath() derives the name, and writeMatch() stores the one under the other. The
 * first player counts as the file's owner, so the result and scores in the name are seen from that
 * player's team.
 */
#include "MatchFiles.h"

#include "Files.h"
#include "matchfile/CsvFormat.h"

#include <utility>

namespace scorvane::test {

PlayerRecord player(std::string name, std::int32_t team, float mmr, std::int32_t score) {
    PlayerRecord record;
    record.name = std::move(name);
    record.team = team;
    record.mmr = mmr;
    record.score = score;
    record.goals = 1;
    record.assists = 2;
    record.saves = 3;
    record.shots = 4;
    return record;
}

MatchRows duel(std::string time, std::string mode, bool novaWins, float novaMmr) {
    MatchRows match;
    match.time = std::move(time);
    match.mode = std::move(mode);
    // A new opponent each match, as online: only Nova7 is in every file.
    match.players = {player("Nova7", 0, novaMmr), player("Rival " + match.time, 1, 1000.0f)};
    match.winningTeam = novaWins ? 0 : 1;
    return match;
}

std::string matchFileBytes(const MatchRows& match) {
    std::string bytes = std::string(kCsvHeader) + "\n";
    // Works on a copy, because win is derived from winningTeam here and replaces whatever the
    // caller had set.
    for (PlayerRecord record : match.players) {
        record.win = record.team == match.winningTeam;
        bytes += formatRow(match.time, match.mode, record);
    }
    if (match.crlf) {
        // The plug-in's text-mode stream on Windows turns every LF into CR LF, even inside a
        // quoted name.
        std::string windows;
        for (const char c : bytes) {
            if (c == '\n') {
                windows += '\r';
            }
            windows += c;
        }
        bytes = std::move(windows);
    }
    return bytes;
}

std::filesystem::path matchFilePath(const std::filesystem::path& folder, const MatchRows& match,
                                    bool dated) {
    // The conditional yields a copy that the reference keeps alive, so a match without players
    // falls back to a default record.
    const auto& own = match.players.empty() ? PlayerRecord{} : match.players.front();
    std::int32_t opponent = 0;
    for (const auto& record : match.players) {
        if (record.team != own.team) {
            // The last player of another team decides; with no such player the opponent's score is
            // 0.
            opponent = record.teamScore;
        }
    }
    const auto mode = fileNameSafe(match.mode);
    const auto name = match.time + "_" + mode + "_" +
                      (own.team == match.winningTeam ? "WIN" : "LOSS") + "_" +
                      std::to_string(own.teamScore) + "-" + std::to_string(opponent) + ".csv";
    if (!dated) {
        return folder / name;
    }
    // "20261215T203000" gives the folder "2026-12-15". A time of fewer than six characters makes
    // substr throw.
    const auto date =
        match.time.substr(0, 4) + "-" + match.time.substr(4, 2) + "-" + match.time.substr(6, 2);
    return folder / date / mode / name;
}

std::filesystem::path writeMatch(const std::filesystem::path& folder, const MatchRows& match,
                                 bool dated) {
    const auto path = matchFilePath(folder, match, dated);
    // Opening a file for writing does not create its folders, so they have to exist first.
    std::filesystem::create_directories(path.parent_path());
    writeFile(path, matchFileBytes(match));
    return path;
}

} // namespace scorvane::test
