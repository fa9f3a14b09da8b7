/*
 * Turns what a folder watch finds into one player's running session: a printed line, a JSON line
 * for a listener and an overlay page for each new match. start() gathers the files already there
 * in a Season, settles the player from it and replays those files through take(). After that each
 * poll() lets the watch call back match(), gone() and the others, then works off what they left in
 * arrived_ and readNotWhole_. An optional status handed back by these steps means "stop with
 * this"; nothing means go on. runWatch() drives it all from the command line until a stop is asked
 * for.
 */
#include "WatchCommand.h"

#include "matchfile/MatchRules.h"
#include "platform/StopRequests.h"
#include "platform/Utf8.h"
#include "scorvane-report/output/OutputFile.h"
#include "scorvane-report/views/ReportTexts.h"
#include "scorvane-report/views/SafeText.h"
#include "scorvane-report/views/TextTables.h"
#include "season/Report.h"
#include "system/Unicode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <tuple>
#include <utility>
#include <vector>

namespace scorvane::report {

using namespace platform;

namespace {

// Exit status for a folder that is not there or a player that cannot be told; output that cannot
// be written ends with 1 instead.
constexpr int kUsageOrInput = 2;
constexpr auto kPollEvery = std::chrono::milliseconds(500);

// A path below the watched folder as the lines show it: with '/' on every system.
std::string below(const std::filesystem::path& folder, const std::filesystem::path& file) {
    // Worked out from the text of the paths alone, so drop() gets the same name for a file that
    // has already gone from the disk. The session knows a file by this name, so every lookup must
    // build it here. The copy turns char8_t text into a plain string, which C++20 does not convert
    // by itself.
    const auto text = file.lexically_relative(folder).generic_u8string();
    return std::string(text.begin(), text.end());
}

// A missing rating is written as null rather than left out, so the key is there on every line.
nlohmann::ordered_json rating(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// ordered_json keeps keys as they were added, so the order of these statements is the order in the
// line. The summary must already count the match.
std::string jsonLine(const SessionMatch& match, const SessionSummary& summary) {
    nlohmann::ordered_json line;
    line["stamp"] = formatStamp(match.time);
    line["file"] = match.file;
    line["mode"] = match.mode;
    line["win"] = match.stats.win;
    line["no_result"] = !match.decided;
    line["mmr"] = rating(isRating(match.stats.mmr) ? std::optional(match.stats.mmr) : std::nullopt);
    // An ordered_json object keeps its members in a vector, so another key added to line after
    // this could leave this reference dangling. "session" therefore has to stay the last key.
    auto& session = line["session"];
    session["matches"] = summary.matches;
    session["wins"] = summary.wins;
    session["losses"] = summary.losses;
    session["no_result"] = summary.noResult;
    session["modes"] = nlohmann::ordered_json::array();
    for (const auto& mode : summary.modes) {
        // Each inner pair starts with a string, which makes the library build an object here and
        // not an array of arrays.
        session["modes"].push_back(
            {{"mode", mode.mode},
             {"matches", mode.matches},
             {"wins", mode.wins},
             {"losses", mode.losses},
             {"no_result", mode.noResult},
             {"current_streak", mode.currentStreak},
             {"mmr_start", rating(mode.mmrStart)},
             {"mmr_now", rating(mode.mmrNow)},
             {"mmr_change", rating(mode.mmrChange)},
             {"mmr_source",
              mode.ratingSource == RatingSource::checkpoints ? "typed checkpoints" : "match files"},
             {"last10", mode.last10}});
    }
    // An indent of -1 keeps the match on a single line. With "replace", bytes that are not valid
    // UTF-8 in a name become U+FFFD; the default handler would throw.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The session's score covers all modes, while streak and MMR are those of this match's mode only,
// and are left out when the summary has no such mode.
std::string plainLine(const SessionMatch& match, const SessionSummary& summary) {
    const auto mode = std::find_if(summary.modes.begin(), summary.modes.end(),
                                   [&](const ModeSession& m) { return m.mode == match.mode; });
    const auto clock = formatStamp(match.time);
    // Takes the hour from characters 9 and 10 and the minute from 11 and 12: a stamp such as
    // 20240305-214530 gives 21:45. A shorter form of the stamp would break this, as substr throws
    // past the end.
    std::string line = clock.substr(9, 2) + ":" + clock.substr(11, 2) + "  ";
    line += terminalText(modeName(match.mode)) + "  ";
    // LOSS needs a decided match; without a win and without a decision it is NO RESULT. The blank
    // after WIN keeps it as wide as LOSS.
    line += match.stats.win ? "WIN " : match.decided ? "LOSS" : "NO RESULT";
    line += "  session " + std::to_string(summary.wins) + "-" + std::to_string(summary.losses);
    // Matches without a result stay out of the score: 3 wins, 1 loss and 1 undecided read "session
    // 3-1 (1 no result)".
    if (summary.noResult > 0) {
        line += " (" + std::to_string(summary.noResult) + " no result)";
    }
    if (mode != summary.modes.end()) {
        line += "  streak " + streak(mode->currentStreak);
        line += "  MMR " + (mode->mmrNow ? twoDecimals(*mode->mmrNow) : std::string("-"));
        if (mode->mmrNow && mode->ratingSource == RatingSource::checkpoints) {
            line += " typed";
        }
        if (mode->mmrChange) {
            line += " (" + twoDecimalChange(*mode->mmrChange, true) + ")";
        }
    }
    return line;
}

// The player's row of a match: the first one of that name.
std::optional<SessionMatch> playerMatch(const std::string& player, const std::string& file,
                                        const MatchFileParser& parsed) {
    for (const auto& line : parsed.players()) {
        if (parsed.name(line) == player) {
            // Whether the match was decided is asked of all its players, not of this row alone.
            return SessionMatch{parsed.time(), file, std::string(parsed.mode()), line.stats,
                                hasWinner(parsed.players())};
        }
    }
    return std::nullopt;
}

// The folder as the watch compares paths below it: "DIR/" is DIR.
WatchOptions withFolderItself(WatchOptions options) {
    // "DIR/" has an empty last part, which parent_path() cuts off. A bare root such as "/" has no
    // relative part and stays as it is.
    if (!options.folder.has_filename() && options.folder.has_relative_path()) {
        options.folder = options.folder.parent_path();
    }
    return options;
}

} // namespace

// watch_ is built from options_.folder after the trailing separator is cut, so options_ must stay
// declared before watch_ in the class: members are initialised in that order.
LiveSession::LiveSession(WatchOptions options, WatchSystem& system, std::ostream& out,
                         std::ostream& err)
    : options_(withFolderItself(std::move(options))), system_(system),
      watch_(options_.folder, system), out_(out), err_(err),
      session_(options_.sessionStart.value_or(localNow())) {}

std::optional<int> LiveSession::start() {
    std::error_code error;
    if (!std::filesystem::is_directory(options_.folder, error)) {
        err_ << options_.program << ": " << terminalText(system::utf8Path(options_.folder))
             << (std::filesystem::exists(options_.folder, error) ? ": not a folder"
                                                                 : ": no such folder")
             << "\n";
        return kUsageOrInput;
    }
    // While this holds a Season, match() adds files to it instead of queueing them in arrived_.
    firstFiles_.emplace();
    watch_.poll(*this);
    readNotWhole_.clear(); // nothing is in the session yet
    // Before the first files are taken, so their lines already carry the typed ratings. player_ is
    // still empty here, so the listener gets no match line from this call.
    followRatings();
    if (const auto status = pickPlayer()) {
        return status;
    }
    std::vector<std::string> lines;
    // Still empty when waiting for a player: firstFiles_ then stays, and later polls go on filling
    // it until a name is chosen.
    if (!player_.empty()) {
        takeFirstFiles(lines);
    }
    // Written even with no match yet, so the page exists from the start. A page that cannot be
    // written ends the watch here, whereas poll() only reports it and carries on.
    if (options_.overlay) {
        writePage();
        if (overlayFailed_) {
            return 1;
        }
    }
    return print(lines);
}

void LiveSession::takeFirstFiles(std::vector<std::string>& lines) {
    const Season& season = *firstFiles_;
    // These point into the Season, so they are good only until firstFiles_ is reset at the end.
    std::vector<const SeasonFile*> files;
    for (const auto& file : season.files()) {
        files.push_back(&file);
    }
    // The path settles files with the same stamp, so the order does not hang on how the folder was
    // listed.
    std::sort(files.begin(), files.end(), [](const SeasonFile* a, const SeasonFile* b) {
        return std::tie(a->time, a->path) < std::tie(b->time, b->path);
    });
    for (const SeasonFile* file : files) {
        Reading reading{below(options_.folder, file->path), std::string(season.identity(*file)),
                        std::nullopt};
        // A file's rows are the rowCount rows from firstRow on; the first one with the player's
        // name counts.
        for (auto row = file->firstRow; row < file->firstRow + file->rowCount; ++row) {
            if (season.name(season.rows()[row].name) == player_) {
                reading.match = {file->time, reading.file, std::string(season.mode(file->mode)),
                                 season.rows()[row].stats};
                break;
            }
        }
        // A file without the player's row is handed on too, with no match in it.
        take(reading, lines);
    }
    // From here on match() queues what it reads in arrived_ for poll() to take.
    firstFiles_.reset();
}

// Only notes the name; the next poll() acts on it. A second call before that poll replaces the
// first name, and an empty name changes nothing.
void LiveSession::choosePlayer(const std::string& player) {
    if (player_.empty() && !player.empty()) {
        chosen_ = player;
    }
}

// Settles player_ in one of three ways: the name given in the options, the name in the most files,
// or none yet when waitForPlayer allows it. The last returns nothing with player_ left empty,
// which callers must tell apart from success with a player.
std::optional<int> LiveSession::pickPlayer() {
    const Season& season = *firstFiles_;
    const auto names = namesByFileCount(season, ReportOptions{});
    if (options_.player) {
        player_ = *options_.player;
        // Before the first match of a new folder no name can be told wrong.
        const bool named = std::any_of(names.begin(), names.end(),
                                       [&](const NameCount& name) { return name.name == player_; });
        if (!names.empty() && !named) {
            err_ << options_.program << ": " << noMatchesOf(player_, season, ReportOptions{})
                 << "\n";
            // With waitForPlayer an unknown name is only mentioned and then watched for all the
            // same.
            if (!options_.waitForPlayer) {
                return kUsageOrInput;
            }
        }
        err_ << options_.program << ": watching " << terminalText(system::utf8Path(options_.folder))
             << " for " << terminalText(player_) << "\n";
        return std::nullopt;
    }
    // Nobody to pick: no names at all, or the first two are in equally many files. Both checks
    // rely on namesByFileCount putting the highest count first.
    if (options_.waitForPlayer &&
        (names.empty() || (names.size() > 1 && names[1].files == names.front().files))) {
        err_ << options_.program
             << ": the session is the player's at this machine in the first "
                "match recorded\n";
        return std::nullopt;
    }
    if (names.empty()) {
        err_ << options_.program << ": no match file below "
             << terminalText(system::utf8Path(options_.folder))
             << " yet to tell whose session it is: name the player with --player NAME\n";
        return kUsageOrInput;
    }
    const auto most = names.front().files;
    std::vector<std::string> tied;
    // Collects the names that share the top count: counts of 5, 5 and 3 give two tied names, and
    // the watch stops with the question of whom to follow.
    for (std::size_t i = 0; i < names.size() && names[i].files == most; ++i) {
        tied.push_back(names[i].name);
    }
    if (tied.size() > 1) {
        err_ << options_.program << ": " << tied.size() << " names are each in " << most
             << " of the " << season.files().size() << " match files (";
        for (std::size_t i = 0; i < tied.size() && i < 5; ++i) {
            err_ << (i > 0 ? ", " : "") << terminalText(tied[i]);
        }
        err_ << (tied.size() > 5 ? ", ..." : "")
             << "): name the player to watch with --player NAME\n";
        return kUsageOrInput;
    }
    player_ = tied.front();
    err_ << options_.program << ": watching " << terminalText(system::utf8Path(options_.folder))
         << " for " << terminalText(player_) << " (the name in the most match files: " << most
         << " of " << season.files().size() << ")\n";
    return std::nullopt;
}

std::optional<int> LiveSession::poll() {
    // Kept from before the watch runs, because gone() and drop() raise revision_ during the calls
    // below.
    const auto revision = revision_;
    watch_.poll(*this);
    // Must run before arrived_ is looked at, since it may take readings out of it.
    dropUnfinished();
    // Ahead of the new matches, so their lines show the ratings as they are now.
    const bool ratingsChanged = followRatings();
    std::vector<std::string> lines;
    // No player yet, so arrived_ is empty: every file has gone to firstFiles_, which is replayed
    // once a name is chosen.
    if (player_.empty()) {
        if (!chosen_) {
            return std::nullopt;
        }
        player_ = *chosen_;
        err_ << options_.program << ": watching " << terminalText(system::utf8Path(options_.folder))
             << " for " << terminalText(player_) << "\n";
        takeFirstFiles(lines);
    } else if (arrived_.empty()) {
        if ((revision_ != revision || ratingsChanged) && options_.overlay) {
            writePage(); // a match gone or changed, or a typed rating
        }
        return std::nullopt;
    }
    // Files found together are taken in stamp order, whichever folder they were found in.
    const auto order = [](const Reading& reading) {
        // A reading without the player's match has no stamp of its own and is sorted by a default
        // one; the name settles equal stamps.
        return std::pair(reading.match ? reading.match->time : MatchTime{}, reading.file);
    };
    std::sort(arrived_.begin(), arrived_.end(),
              [&](const Reading& a, const Reading& b) { return order(a) < order(b); });
    for (const auto& reading : arrived_) {
        take(reading, lines);
    }
    arrived_.clear();
    // The page first: a line on the screen promises a page that shows its match.
    if (options_.overlay) {
        writePage();
    }
    return print(lines);
}

void LiveSession::match(const std::filesystem::path& file, std::string_view bytes,
                        const MatchFileParser& parsed) {
    // read() put the file in this set; taking it out keeps dropUnfinished() from dropping a file
    // that did read whole.
    readNotWhole_.erase(file);
    if (firstFiles_) {
        firstFiles_->add(file, bytes);
        return;
    }
    // The name goes in as below() builds it, the same one drop() later looks for. The match stays
    // empty when the player is not in the file.
    Reading reading{below(options_.folder, file), {}, std::nullopt};
    matchIdentity(parsed, reading.identity);
    reading.match = playerMatch(player_, reading.file, parsed);
    arrived_.push_back(std::move(reading));
}

void LiveSession::take(const Reading& reading, std::vector<std::string>& lines) {
    ++revision_; // a file read again may have left the session without a line
    // True must mean that the reading holds a match, as it is dereferenced right after. The
    // summary is asked for only then, so that it counts this match.
    if (!session_.take(reading.file, reading.identity, reading.match)) {
        return;
    }
    const auto& match = *reading.match;
    const auto summary = session_.summary();
    // The listener gets JSON whatever form the printed lines have.
    if (options_.listener != nullptr) {
        options_.listener->sessionMatch(jsonLine(match, summary));
    }
    lines.push_back(options_.json ? jsonLine(match, summary) : plainLine(match, summary));
}

std::optional<int> LiveSession::print(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        // endl flushes, so a program reading through a pipe sees each match at once. A failed
        // stream stays failed, so one check after the loop is enough.
        out_ << line << std::endl;
    }
    if (!out_) {
        err_ << options_.program << ": cannot write the session's lines to standard output\n";
        return 1;
    }
    return std::nullopt;
}

void LiveSession::writePage() {
    const auto error =
        writeOverlay(*options_.overlay, renderOverlay(player_, session_.summary(), latest()));
    // Said once for each run of failures: two failed writes, a good one and another failure give
    // two lines, not three.
    if (error && !overlayFailed_) {
        err_ << options_.program << ": cannot write "
             << terminalText(system::utf8Path(*options_.overlay)) << ": " << terminalText(*error)
             << "\n";
    }
    overlayFailed_ = error.has_value();
}

bool LiveSession::followRatings() {
    const auto path = options_.folder / std::string(kRatingsFileName);
    const auto stamp = system_.stamp(path);
    // No file means no stamp, which is also what ratingsStamp_ starts with, so a folder without
    // ratings ends here.
    if (stamp == ratingsStamp_) {
        return false;
    }
    // The stamp was taken before the read, so a write that comes in between shows as a new stamp
    // at the next poll. Keeping it even when the read fails means the failure is said once per
    // change, not at each poll.
    ratingsStamp_ = stamp;
    // Stays empty when the file is gone, unreadable or too large, which takes earlier checkpoints
    // back out of the session.
    Ratings ratings;
    if (stamp) {
        std::string bytes;
        if (const auto error = system_.read(path, bytes)) {
            err_ << options_.program << ": cannot read " << terminalText(system::utf8Path(path))
                 << ": " << terminalText(*error) << "\n";
        } else if (bytes.size() > kLargestRatingsFile) {
            err_ << options_.program << ": skipped " << terminalText(system::utf8Path(path))
                 << ": too large for a ratings file\n";
        } else {
            ratings = parseRatings(bytes);
        }
    }
    for (const auto& refused : ratings.refused) {
        err_ << options_.program << ": skipped " << terminalText(system::utf8Path(path)) << " line "
             << refused.line << ": " << terminalText(refused.reason) << "\n";
    }
    // Must come before the checkpoints are moved into the session below.
    if (options_.listener != nullptr) {
        options_.listener->ratings(ratings.checkpoints);
    }
    if (!session_.setCheckpoints(std::move(ratings.checkpoints))) {
        return false;
    }
    ++revision_;
    // The session's figures moved without a match: its latest line again, for what follows
    // the events (the overlay fetches itself again at each).
    if (const auto match = latest(); match && options_.listener != nullptr && !player_.empty()) {
        options_.listener->sessionMatch(jsonLine(*match, session_.summary()));
    }
    return true;
}

void LiveSession::skipped(const std::filesystem::path& file, const std::string& reason) {
    err_ << options_.program << ": skipped " << terminalText(system::utf8Path(file)) << ": "
         << terminalText(reason) << "\n";
    drop(file);
}

void LiveSession::unlisted(const std::filesystem::path& folder, const std::string& reason) {
    if (options_.listener != nullptr) {
        options_.listener->unlisted(folder);
    }
    // A plain comparison of paths, which works because the constructor cut a trailing separator
    // from the folder.
    if (folder == options_.folder) {
        err_ << options_.program << ": cannot list the save folder "
             << terminalText(system::utf8Path(folder)) << ": " << terminalText(reason)
             << "; the season follows it again once it can be listed\n";
        return;
    }
    err_ << options_.program << ": skipped folder " << terminalText(system::utf8Path(folder))
         << ": cannot be listed: " << terminalText(reason) << "\n";
}

void LiveSession::listed(const std::filesystem::path& folder) {
    if (options_.listener != nullptr) {
        options_.listener->listed(folder);
    }
    // Only the watched folder's return gets a line on err; for folders below it just the listener
    // is told.
    if (folder == options_.folder) {
        err_ << options_.program << ": the save folder " << terminalText(system::utf8Path(folder))
             << " is there again: following it\n";
    }
}

void LiveSession::read(const std::filesystem::path& file, std::string_view bytes) {
    readNotWhole_.insert(file); // until match() says it read whole
    if (options_.listener != nullptr) {
        options_.listener->file(file, bytes);
    }
}

void LiveSession::unreadable(const std::filesystem::path& file, const std::string& reason) {
    if (options_.listener != nullptr) {
        options_.listener->unreadable(file, reason);
    }
    drop(file);
}

void LiveSession::gone(const std::filesystem::path& file) {
    if (options_.listener != nullptr) {
        options_.listener->gone(file);
    }
    drop(file);
}

void LiveSession::drop(const std::filesystem::path& file) {
    const auto name = below(options_.folder, file);
    // The file may be waiting in arrived_ from this poll, in the session from an earlier one, or
    // in both. revision_ moves only if the session really held it.
    std::erase_if(arrived_, [&](const Reading& reading) { return reading.file == name; });
    if (session_.forget(name)) {
        ++revision_;
    }
}

void LiveSession::dropUnfinished() {
    // Dropped after the poll rather than at the read: a whole file read again comes back in
    // through take(), which tells a changed match from the one it replaces.
    for (const auto& file : std::exchange(readNotWhole_, {})) {
        drop(file);
    }
}

std::optional<std::string> LiveSession::latestLine() const {
    const auto match = latest();
    return match ? std::optional(jsonLine(*match, session_.summary())) : std::nullopt;
}

int runWatch(const WatchOptions& options) {
    // Ahead of start(), so that a stop asked for while the first files are read ends the loop
    // before its first round.
    catchStopRequests();
    SystemFiles system;
    LiveSession live(options, system, std::cout, std::cerr);
    if (const auto status = live.start()) {
        return *status;
    }
    int status = 0;
    while (!stopRequested()) {
        sleepUnlessStopped(kPollEvery);
        // Asked again because the sleep ends early on a stop, and no further poll should follow
        // one.
        if (!stopRequested()) {
            if (const auto stop = live.poll()) {
                status = *stop;
                break;
            }
        }
    }
    stopDone();
    return status;
}

} // namespace scorvane::report
