/*
 * Recognises matches already written into a folder, through a text record with one line for each:
 * a guid token, a space and a hex digest. identityOf() makes that pair from an ended match;
 * SaveFolder::write() looks it up with contains() before writing a match file and passes it to
 * add() afterwards. load() comes first, since it sets the path add() rewrites and fills the list
 * through read(). There is no locking here: SaveFolder makes these calls under its own mutex.
 */
#include "RecordedMatches.h"

#include "matchfile/CsvFormat.h"
#include "platform/Utf8.h"
#include "system/FileWriting.h"
#include "system/ReadWhole.h"
#include "system/Unicode.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace scorvane::recorder {

namespace {

constexpr std::string_view kHeading =
    "# scorvane-recorder: the matches written into this folder, so that none is written twice";
constexpr std::size_t kLongestGuid = 128;
constexpr std::size_t kDigestSize = 16;

// FNV-1a: the same on every system and in every run, which the record needs of its digest.
std::string digestOf(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Whether char is signed differs between platforms; without the cast a negative byte would
        // flip the upper bits too and change the digest.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string text(kDigestSize, '0');
    // Filled from the last digit back, lowest four bits first, so leading zeros stay: 0x1f gives
    // fourteen zeros, then "1f".
    for (std::size_t i = kDigestSize; i-- > 0; hash >>= 4) {
        text[i] = kHex[hash & 0xF];
    }
    return text;
}

// What a guid must be to survive a line of the record: read() splits at the first space and skips
// lines starting with '#'. Non-ASCII bytes fail one bound or the other, whether char is signed or
// not.
bool isToken(std::string_view text) {
    return !text.empty() && text.size() <= kLongestGuid && text.front() != '#' &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

bool isDigest(std::string_view text) {
    return text.size() == kDigestSize && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

std::optional<MatchIdentity> identityOf(const EndedMatch& match) {
    if (match.matchGuid.empty()) {
        return std::nullopt;
    }
    std::string rows;
    for (const PlayerRecord& row : match.rows) {
        appendRow(rows, "", match.gameMode, row);
    }
    // A guid the stream sent with spaces, line ends or at great length is kept as its digest.
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of the inlined operator+ chains.
    MatchIdentity identity;
    if (isToken(match.matchGuid)) {
        identity.guid = match.matchGuid;
    } else {
        // '~' passes isToken(), so the 17 characters read back as a valid guid.
        identity.guid = "~";
        identity.guid += digestOf(match.matchGuid);
    }
    const auto digestWith = [&](std::string_view scores) {
        std::string text = match.gameMode;
        text += '\n';
        text += scores;
        text += rows;
        return digestOf(text);
    };
    identity.digest = digestWith("");
    // An earlier record put the score of the side taken as its own first.
    const auto earlier = [&](std::int32_t own, std::int32_t other) {
        std::string scores = std::to_string(own);
        scores += '-';
        scores += std::to_string(other);
        scores += '\n';
        return digestWith(scores);
    };
    // A 3-1 match gives the digests with "3-1" and with "1-3", so an older line matches whichever
    // side it was recorded from.
    identity.earlierDigests = {earlier(match.ownScore, match.otherScore),
                               earlier(match.otherScore, match.ownScore)};
    return identity;
}

void RecordedMatches::load(const std::filesystem::path& file, std::vector<std::string>& notes) {
    // Kept even when no file is there yet, so that the first add() creates it.
    file_ = file;
    matches_.clear();
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
        return;
    }
    const std::string source = system::utf8Path(file);
    const auto bytes = system::readFileBounded(file, kLargestFile);
    if (bytes) {
        read(*bytes, source, notes);
    } else if (bytes.failedWith(std::errc::file_too_large)) {
        notes.push_back(source + ": larger than " + std::to_string(kLargestFile / 1024 / 1024) +
                        " MiB, which this record never is: passed over, and replaced at the "
                        "next match written");
    } else {
        notes.push_back(source + ": cannot be read (" + bytes.error() +
                        "): the matches written before are not known");
    }
}

void RecordedMatches::read(std::string_view bytes, const std::string& source,
                           std::vector<std::string>& notes) {
    std::size_t lineNumber = 0;
    std::size_t firstBad = 0;
    std::size_t bad = 0;
    while (!bytes.empty()) {
        // Without a line end find() gives npos, so both bounds are capped at the size: a last line
        // lacking '\n' is still read, and the loop ends.
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        ++lineNumber;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // With no space the whole line is the guid and the digest stays empty, which isDigest()
        // refuses.
        const std::size_t space = line.find(' ');
        const std::string_view guid = line.substr(0, space);
        const std::string_view digest =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (!isToken(guid) || !isDigest(digest)) {
            firstBad = bad++ == 0 ? lineNumber : firstBad;
            continue;
        }
        // A line holds one digest of either kind; the earlier ones come from the match contains()
        // is asked about.
        matches_.push_back({std::string(guid), std::string(digest), {}});
        if (matches_.size() > kMostKept) {
            matches_.pop_front();
        }
    }
    if (bad > 0) {
        notes.push_back(source + ", line " + std::to_string(firstBad) +
                        (bad > 1 ? " and " + std::to_string(bad - 1) + " more" : "") +
                        ": not a match written; passed over");
    }
}

// The guid alone is not enough: a rematch under the same guid has another digest and is not found.
bool RecordedMatches::contains(const MatchIdentity& match) const {
    return std::any_of(matches_.begin(), matches_.end(), [&](const MatchIdentity& kept) {
        return kept.guid == match.guid &&
               (kept.digest == match.digest ||
                std::find(match.earlierDigests.begin(), match.earlierDigests.end(), kept.digest) !=
                    match.earlierDigests.end());
    });
}

std::string RecordedMatches::text() const {
    std::string text(kHeading);
    text += '\n';
    for (const MatchIdentity& match : matches_) {
        text += match.guid + ' ' + match.digest + '\n';
    }
    return text;
}

// Does not look for duplicates; the caller asks contains() first. After a failed write the match
// stays in the list, so the next add() that succeeds writes it too.
std::optional<std::string> RecordedMatches::add(const MatchIdentity& match) {
    matches_.push_back(match);
    if (matches_.size() > kMostKept) {
        matches_.pop_front();
    }
    if (file_.empty()) {
        return std::nullopt;
    }
    // A reader, or a crash, sees the old record or the new one, never half of one.
    std::filesystem::path fresh = file_;
    fresh += ".new";
    auto done = system::writeNewFile(fresh, text());
    if (done) {
        done = system::replaceFile(fresh, file_);
        if (!done) {
            std::error_code ignored;
            // The removal's own error is ignored, so the message below gives the reason the
            // replacing failed.
            std::filesystem::remove(fresh, ignored);
        }
    }
    if (!done) {
        return system::utf8Path(file_) + " could not be written: " + done.error();
    }
    return std::nullopt;
}

} // namespace scorvane::recorder
