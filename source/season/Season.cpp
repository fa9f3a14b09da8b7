/*
 * Gathers match files into flat, append-only tables, holding each distinct match once. A match
 * arrives as a path to read, as bytes to parse, as a ReadMatch or as a file of another Season.
 * Each add first puts the match's identity into identity_ and then calls keep, which looks that
 * identity up and either counts a copy or appends the match. Files and rows refer to modes, names,
 * identities and rating texts by id or by start and length, so the tables must grow in step.
 */
#include "Season.h"

#include "matchfile/MatchRules.h"

#include <algorithm>
#include <functional>
#include <span>

namespace scorvane::report {

// An id is the text's position in texts, so with three texts held a new one gets id 3 and a
// repeated one gets its old id back.
std::uint32_t Season::Table::id(std::string_view text) {
    if (const auto found = ids.find(text); found != ids.end()) {
        return found->second;
    }
    const auto next = static_cast<std::uint32_t>(texts.size());
    ids.emplace(texts.emplace_back(text), next);
    return next;
}

// Copies the mode, names and ratings into one string, so the result no longer needs the parser's
// bytes. With mode "duel", name "Ann" and rating "12.5", the text is "duelAnn12.5", with the name
// at 4 and the rating at 7.
ReadMatch readMatch(const MatchFileParser& parsed) {
    ReadMatch match;
    match.time = parsed.time();
    match.text = parsed.mode();
    match.modeLength = static_cast<std::uint32_t>(match.text.size());
    match.players.reserve(parsed.players().size());
    for (auto line : parsed.players()) {
        // Both texts are fetched before the offsets below are overwritten to point into
        // match.text.
        const auto name = parsed.name(line);
        const auto rating = parsed.ratingText(line);
        line.nameOffset = static_cast<std::uint32_t>(match.text.size());
        match.text += name;
        line.ratingOffset = static_cast<std::uint32_t>(match.text.size());
        match.text += rating;
        match.players.push_back(line);
    }
    return match;
}

// False means the parse failed and the path went to skipped_ with the reason; a copy of a held
// match still gives true.
bool Season::add(const std::filesystem::path& path, std::string_view bytes) {
    if (auto reason = parser_.parse(bytes)) {
        skipped_.push_back({path, std::move(*reason)});
        return false;
    }
    matchIdentity(parser_, identity_);
    keep(
        path, parser_.time(), parser_.mode(), parser_.players(),
        [this](const PlayerLine& line) { return parser_.name(line); },
        [this](const PlayerLine& line) { return parser_.ratingText(line); });
    return true;
}

std::uint32_t Season::add(const std::filesystem::path& path, const ReadMatch& match) {
    const std::string_view text = match.text;
    // The text is passed twice because names and ratings both lie in it.
    matchIdentity(match.time, match.mode(), match.players, text, text, identity_);
    return keep(
        path, match.time, match.mode(), match.players,
        [text](const PlayerLine& line) { return text.substr(line.nameOffset, line.nameLength); },
        [text](const PlayerLine& line) {
            return text.substr(line.ratingOffset, line.ratingLength);
        });
}

// The file must be a valid index into the other season's files_. Its identity is taken over as
// stored, not worked out again.
std::uint32_t Season::add(const std::filesystem::path& path, const Season& from,
                          std::uint32_t file) {
    const auto& kept = from.files_[file];
    identity_ = from.identity(kept);
    return keep(
        path, kept.time, from.mode(kept.mode),
        std::span(from.rows_).subspan(kept.firstRow, kept.rowCount),
        [&from](const SeasonRow& row) { return from.name(row.name); },
        [&from](const SeasonRow& row) { return from.ratingText(row); });
}

void Season::reserveLike(const Season& other) {
    files_.reserve(other.files_.size());
    rows_.reserve(other.rows_.size());
    identities_.reserve(other.identities_.size());
    ratingTexts_.reserve(other.ratingTexts_.size());
    byIdentity_.reserve(other.byIdentity_.size());
    names_.ids.reserve(other.names_.ids.size());
}

// Returns the id of the file that holds the match: for a copy, the earlier one, and the copy's
// path is not stored.
template <class Rows, class Name, class Rating>
std::uint32_t Season::keep(const std::filesystem::path& path, MatchTime time, std::string_view mode,
                           const Rows& players, Name name, Rating rating) {
    const auto hash = std::hash<std::string_view>{}(identity_);
    const auto [first, last] = byIdentity_.equal_range(hash);
    // Different identities can share a hash, so the full identity decides.
    if (const auto held = std::find_if(
            first, last,
            [this](const auto& entry) { return identity(files_[entry.second]) == identity_; });
        held != last) {
        ++copies_;
        return held->second;
    }
    const auto fileId = static_cast<std::uint32_t>(files_.size());
    byIdentity_.emplace(hash, fileId);
    // The starts are the table sizes before this match is appended: with 6 rows held and 4
    // players, it owns rows 6 to 9.
    files_.push_back({path, time, modes_.id(mode), static_cast<std::uint32_t>(rows_.size()),
                      static_cast<std::uint32_t>(players.size()),
                      static_cast<std::uint32_t>(identities_.size()),
                      static_cast<std::uint32_t>(identity_.size()), hasWinner(players)});
    identities_ += identity_;
    for (const auto& line : players) {
        const auto ratingText = rating(line);
        rows_.push_back({fileId, names_.id(name(line)),
                         static_cast<std::uint32_t>(ratingTexts_.size()),
                         static_cast<std::uint32_t>(ratingText.size()), line.stats});
        ratingTexts_ += ratingText;
    }
    return fileId;
}

bool Season::read(const std::filesystem::path& path) {
    if (auto read = readMatchFile(path, buffer_); !read) {
        skip(path, read.error());
        return false;
    }
    return add(path, buffer_);
}

void Season::skip(const std::filesystem::path& path, std::string reason) {
    skipped_.push_back({path, std::move(reason)});
}

} // namespace scorvane::report
