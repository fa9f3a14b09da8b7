/*
 * Keeps the season, session and game pages ready in memory as shared strings, so that a request
 * just copies a pointer or renders from what is held. The watch's calls about files and folders
 * mark what changed. refreshSession then rebuilds the overlay and tonight's matches, and after it
 * refreshSeason grows the season or sums it again, since the session may settle whose season it
 * is. Pages are made first and put in place under mutex_, which the readers take too. The numbers
 * in FileState::holder count within season_, so a newly summed season must always replace the one
 * they came from.
 */
#include "LiveSite.h"

#include "platform/Utf8.h"
#include "scorvane-report/views/Evening.h"
#include "scorvane-report/views/Json.h"
#include "scorvane-report/views/MatchList.h"
#include "scorvane-report/views/Overlay.h"
#include "scorvane-report/views/Page.h"
#include "scorvane-report/views/RatingForm.h"
#include "scorvane-report/views/SafeText.h"
#include "season/Report.h"
#include "system/Unicode.h"

#include <algorithm>
#include <utility>

namespace scorvane::program {

namespace {

// Has to equal the tag in the rendered overlay character for character: liveOverlay looks for this
// exact text and removes nothing when it differs.
constexpr std::string_view kReload = "<meta http-equiv=\"refresh\" content=\"2\">\n";

// Fetches the page again on each event and swaps the body in: no navigation, so the browser
// source in OBS never blinks. EventSource reconnects by itself after the program restarts,
// and the page is fetched again then, as the session may have moved on meanwhile.
constexpr std::string_view kFollow = R"(<script>
(function () {
  var busy = false, again = false;
  function update() {
    if (busy) { again = true; return; }
    busy = true;
    fetch('/overlay', { cache: 'no-store' })
      .then(function (response) { return response.ok ? response.text() : null; })
      .then(function (text) {
        if (text !== null) {
          var page = new DOMParser().parseFromString(text, 'text/html');
          document.body.innerHTML = page.body.innerHTML;
        }
      })
      .catch(function () {})
      .then(function () {
        busy = false;
        if (again) { again = false; update(); }
      });
  }
  var events = new EventSource('/events');
  events.onmessage = update;
  events.onopen = update;
})();
</script>
)";

// Stands for the session as long as no match line exists, both in the constructor and in
// refreshSession, so readers of the JSON find the same fields before the first match.
constexpr std::string_view kNoSession =
    R"({"session":{"matches":0,"wins":0,"losses":0,"no_result":0,"modes":[]}})";

std::string waitingPage(const std::filesystem::path& folder) {
    // Looks again by itself: the season may be on its way (a long career being read, a
    // folder not there yet).
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"refresh\" content=\"5\">\n"
           "<title>Scorvane</title>\n</head>\n<body>\n<h1>Scorvane report</h1>\n"
           "<p>No match file read below " +
           report::htmlText(system::utf8Path(folder)) +
           " yet. The season is here once one can be read.</p>\n</body>\n</html>\n";
}

} // namespace

// With the reload tag left in, the page would still navigate every two seconds beside the script
// that swaps its body. The script goes just before </head>, or at the very start of a page that
// has none.
std::string liveOverlay(const std::string& page) {
    std::string out = page;
    if (const auto reload = out.find(kReload); reload != std::string::npos) {
        out.erase(reload, kReload.size());
    }
    const auto head = out.find("</head>");
    out.insert(head == std::string::npos ? 0 : head, kFollow);
    return out;
}

// Each page gets a first text here, so no Text member is null when a request comes before the
// first refresh. folder_ is declared before the pages and is thus set when waitingPage reads it.
// The evening page starts without a form, as no mode is known yet.
LiveSite::LiveSite(std::filesystem::path folder, std::optional<std::string> player)
    : folder_(std::move(folder)), player_(std::move(player)),
      seasonPage_(std::make_shared<const std::string>(waitingPage(folder_))),
      seasonJson_(std::make_shared<const std::string>("null")),
      overlay_(std::make_shared<const std::string>(
          liveOverlay(report::renderOverlay({}, {}, std::nullopt)))),
      sessionJson_(std::make_shared<const std::string>(kNoSession)),
      tonightJson_(
          std::make_shared<const std::string>(report::tonightJson(std::nullopt, kNoSession, {}))),
      gameJson_(std::make_shared<const std::string>(R"({"connected":false})")),
      evening_(std::make_shared<const std::string>(report::renderEvening())), token_(runToken()) {}

// parse gives a reason when the bytes are no match file; otherwise the match is taken out of
// parser_ at once, since the next file reuses the same parser.
void LiveSite::file(const std::filesystem::path& file, std::string_view bytes) {
    if (auto reason = parser_.parse(bytes)) {
        keep(file, {std::nullopt, std::nullopt, std::move(*reason)});
    } else {
        keep(file, {std::nullopt, report::readMatch(parser_), {}});
    }
}

void LiveSite::unreadable(const std::filesystem::path& file, const std::string& reason) {
    keep(file, {std::nullopt, std::nullopt, reason});
}

// Tells whether a file read again says what is already kept, so that a rewrite with equal content
// does not cause a new sum. A read without a match equals only a kept state that has no match
// either and gives the same reason.
bool LiveSite::same(const FileState& kept, const FileState& read) {
    if (!read.fresh) {
        return !kept.holder && !kept.fresh && kept.skipped == read.skipped;
    }
    // Not summed yet: both matches are still whole and can be compared directly.
    if (kept.fresh) {
        return *kept.fresh == *read.fresh;
    }
    if (!kept.holder) {
        return false;
    }
    // Once summed, the match lives in season_ alone, so the identities are compared instead.
    // identity_ is a member that serves as the buffer for the new one.
    const auto& match = *read.fresh;
    matchIdentity(match.time, match.mode(), match.players, match.text, match.text, identity_);
    return season_->identity(season_->files()[*kept.holder]) == identity_;
}

void LiveSite::keep(const std::filesystem::path& file, FileState state) {
    // try_emplace leaves a known file's state alone, so same() can still compare it with the new
    // one before it is overwritten.
    const auto [at, isNew] = files_.try_emplace(file);
    if (!isNew && same(at->second, state)) {
        return;
    }
    at->second = std::move(state);
    // Growing gives the same season as summing again only if the file comes last in path order.
    // With a and c known, a new d is appended, while a new b sets resum_, as does a change to a
    // known file. Once resum_ is set there is no use in collecting, since the full sum goes
    // through files_ anyway.
    if (isNew && std::next(at) == files_.end() && !resum_) {
        appended_.push_back(at->first);
    } else {
        resum_ = true;
    }
    seasonChanged_ = true;
}

void LiveSite::gone(const std::filesystem::path& file) {
    // A path erased here may still stand in appended_. Setting resum_ keeps refreshSeason out of
    // the branch that looks those paths up in files_ and expects to find them.
    if (files_.erase(file) > 0) {
        resum_ = true;
        seasonChanged_ = true;
    }
}

void LiveSite::unlisted(const std::filesystem::path& folder) {
    // insert reports true just for a folder not yet in the set, so telling the same folder twice
    // makes no new page; |= keeps a change noted earlier.
    seasonChanged_ |= unlisted_.insert(folder).second;
}

void LiveSite::listed(const std::filesystem::path& folder) {
    seasonChanged_ |= unlisted_.erase(folder) > 0;
}

void LiveSite::ratings(const std::vector<Checkpoint>& checkpoints) {
    // Kept for the next full sum, which starts from an empty season. The season shown takes them
    // in place, so resum_ is not needed.
    checkpoints_ = checkpoints;
    {
        // The list of matches may be reading the season shown.
        const std::lock_guard lock(mutex_);
        season_->setCheckpoints(checkpoints_);
    }
    seasonChanged_ = true;
}

void LiveSite::sessionMatch(const std::string& jsonLine) {
    lines_.push_back(jsonLine);
}

std::vector<std::string> LiveSite::refreshSession(const report::LiveSession& live) {
    // Nothing to do when player and revision are those last shown. Waiting lines still force a
    // pass, as they have to be returned to the caller.
    if (lines_.empty() && live.player() == shownPlayer_ && live.revision() == shownRevision_) {
        return {};
    }
    // Set before sessionPlayer() is asked below, which answers from shownPlayer_.
    shownPlayer_ = live.player();
    shownRevision_ = live.revision();
    // Without --player the season is the session's player's, so both pages show one player.
    if (!player_ && sessionPlayer()) {
        seasonChanged_ = true;
    }
    auto overlay = std::make_shared<const std::string>(
        liveOverlay(report::renderOverlay(live.player(), live.summary(), live.latest())));
    auto sessionJson =
        std::make_shared<const std::string>(live.latestLine().value_or(std::string(kNoSession)));
    // Tonight's matches with every row of their files, as kept.
    const auto player = sessionPlayer();
    std::vector<std::string> matches;
    for (const auto& match : live.matches()) {
        // The session names files relative to the folder in UTF-8, while files_ is keyed by the
        // whole path. A match whose file has gone since is left out of tonight's rows.
        const auto at = files_.find(folder_ / system::pathFromUtf8(match.file));
        if (at == files_.end()) {
            continue;
        }
        // A file read since the season was last summed is not in it yet.
        if (at->second.fresh) {
            matches.push_back(report::matchJson(*at->second.fresh, match.file, player));
        } else if (at->second.holder) {
            // season_ is read without the lock here: it is written by the watch's thread alone,
            // and this runs on it.
            matches.push_back(
                report::seasonMatchJson(*season_, *at->second.holder, player, folder_));
        }
    }
    auto tonight =
        std::make_shared<const std::string>(report::tonightJson(player, *sessionJson, matches));
    const std::lock_guard lock(mutex_);
    overlay_ = std::move(overlay);
    sessionJson_ = std::move(sessionJson);
    tonightJson_ = std::move(tonight);
    // Handed over after the new pages are in place, so a page that fetches again on the event
    // finds the session with that match in it. The exchange empties lines_, so a line is given out
    // once.
    return std::exchange(lines_, {});
}

void LiveSite::refreshSeason() {
    if (!seasonChanged_) {
        return;
    }
    seasonChanged_ = false;
    // A new season is summed apart and shown whole; files added to the one shown are added
    // under the lock, as the list may be reading it.
    std::unique_ptr<report::Season> summed;
    // Each file's match into the season given, from the season shown or as read since.
    const auto add = [this](report::Season& into, const std::filesystem::path& path,
                            FileState& state) {
        // A fresh match moves into the season and its copy is dropped. A match already summed is
        // copied from season_ by its old number and gets the number it has in the new season. A
        // file without a match is noted with its reason.
        if (state.fresh) {
            state.holder = into.add(path, *state.fresh);
            state.fresh.reset();
        } else if (state.holder) {
            state.holder = into.add(path, *season_, *state.holder);
        } else {
            into.skip(path, state.skipped);
        }
    };
    if (resum_) {
        // The old season must stay until the loop ends, as files without a fresh match are copied
        // out of it. A path that is also in appended_ is covered by this loop.
        summed = std::make_unique<report::Season>();
        summed->setCheckpoints(checkpoints_);
        summed->reserveLike(*season_);
        for (auto& [path, state] : files_) {
            add(*summed, path, state);
        }
        resum_ = false;
    } else if (!appended_.empty()) {
        // Before the first MatchOrder is shown, matchList does not touch season_, so a long first
        // read need not hold up requests. Afterwards the lock is held over the whole loop.
        std::unique_lock lock(mutex_, std::defer_lock);
        if (matchOrder_) {
            lock.lock();
        }
        for (const auto& path : appended_) {
            add(*season_, path, files_.find(path)->second);
        }
    }
    appended_.clear();
    // Refers to the season itself, not to the pointer: it stays valid when summed is moved into
    // showMatches, which puts that same object into season_.
    const auto& season = summed ? *summed : *season_;
    // The latest match of each mode, for the modes a rating may be typed for.
    std::vector<MatchTime> latest(season.modeCount(), 0);
    for (const auto& file : season.files()) {
        latest[file.mode] = std::max(latest[file.mode], file.time);
    }
    std::vector<std::uint32_t> order(season.modeCount());
    for (std::uint32_t mode = 0; mode < order.size(); ++mode) {
        order[mode] = mode;
    }
    // Modes whose latest matches have the same time keep the season's numbering. With latest times
    // 100, 300 and 100 for modes 0, 1 and 2, the order becomes 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return latest[a] > latest[b]; });
    std::vector<std::string> modes;
    for (const auto mode : order) {
        modes.emplace_back(season.mode(mode));
    }
    // The page carries the form, whose modes are these: made again when they change. Without
    // a mode no rating can be taken, so no form.
    Text evening;
    // this->modes() takes mutex_ itself, so it has to be called before the lock below. The page is
    // left null when the modes are the same, and the one shown then stays.
    if (modes != this->modes()) {
        evening = std::make_shared<const std::string>(report::renderEvening(
            modes.empty() ? std::string() : report::renderRatingForm(modes, token_)));
    }
    {
        const std::lock_guard lock(mutex_);
        modes_ = std::move(modes);
        if (evening) {
            evening_ = std::move(evening);
        }
    }
    auto player = player_ ? player_ : sessionPlayer();
    // Without --player the season is the name in the most files, which the report says in
    // its own words, unless the session's player is another (a tie settled by the player at
    // this machine).
    const auto names = report::namesByFileCount(season, {});
    // Two names with 12 files each make a tie, so a session player among them is kept and passed
    // to the report. With 12 and 9, and the session's player the one with 12, player is cleared
    // and the report makes the same choice itself.
    const bool tie = names.size() > 1 && names[0].files == names[1].files;
    const bool mostFiles =
        !player_ && (!player || (!names.empty() && names[0].name == *player && !tie));
    if (mostFiles) {
        player.reset();
    }
    auto report = report::buildReport(season, report::ReportOptions{player, {}});
    // As the report: no season without a match file, or while the folder cannot be listed.
    if (!report || files_.empty() || unlisted_.contains(folder_)) {
        auto seasonPage = std::make_shared<const std::string>(waitingPage(folder_));
        auto seasonJson = std::make_shared<const std::string>("null");
        // Even with nothing to list, the summed season must be put in place, as the holders in
        // files_ already carry its numbers. The empty order makes the list empty.
        showMatches(std::make_shared<const MatchOrder>(), std::move(summed));
        const std::lock_guard lock(mutex_);
        seasonPage_ = std::move(seasonPage);
        seasonJson_ = std::move(seasonJson);
        // Without a report, seasonRows answers with no rows instead of rows from the season shown
        // before.
        report_.reset();
        return;
    }
    report->skippedFolders = unlisted_.size();
    // player is still set here only when the session's player was not the plain choice by file
    // count, so the report's own reason would not fit.
    if (!player_ && player) {
        report->why = "the player at this machine, as the matches recorded here tell";
    } else if (!player && tie) {
        report->why += "; the season is the player's at this machine once a match of theirs is "
                       "recorded";
    }
    showMatches(std::make_shared<const MatchOrder>(
                    MatchOrder{report::indexMatches(season), report->player}),
                std::move(summed));
    auto seasonPage =
        std::make_shared<const std::string>(report::renderHtml(*report, report::PageUse::served));
    auto seasonJson = std::make_shared<const std::string>(report::renderJson(*report));
    // The report is moved from here on, so both renderings have to come before this.
    auto shown = std::make_shared<const report::Report>(std::move(*report));
    const std::lock_guard lock(mutex_);
    seasonPage_ = std::move(seasonPage);
    seasonJson_ = std::move(seasonJson);
    report_ = std::move(shown);
}

serving::Page LiveSite::seasonRows(report::SeasonPart part, std::string_view query) const {
    std::string error;
    const auto fields = serving::parseQuery(query, {"from"}, error);
    if (!fields) {
        return serving::Page::refusal(error);
    }
    // An absent field is passed on as nullopt, leaving it to readRowsFrom to say where the rows
    // start.
    const auto from = report::readRowsFrom(
        fields->empty() ? std::nullopt : std::optional<std::string_view>(fields->front().value),
        error);
    if (!from) {
        return serving::Page::refusal(error);
    }
    std::shared_ptr<const report::Report> shown;
    {
        // The copied pointer keeps this report alive while its rows are rendered outside the lock,
        // even if refreshSeason puts another in its place meanwhile.
        const std::lock_guard lock(mutex_);
        shown = report_;
    }
    if (!shown) {
        return serving::Page{"application/json", R"({"rows":[],"next":null})"};
    }
    return serving::Page{"application/json", report::seasonRowsJson(*shown, part, *from)};
}

void LiveSite::gameConnected(bool connected) {
    auto game = std::make_shared<const std::string>(connected ? R"({"connected":true})"
                                                              : R"({"connected":false})");
    const std::lock_guard lock(mutex_);
    gameJson_ = std::move(game);
}

void LiveSite::showMatches(std::shared_ptr<const MatchOrder> order,
                           std::unique_ptr<report::Season> season) {
    {
        // Order and season change under one lock, since the index was made for this season and
        // would not fit another. A null season means season_ was grown in place and stays.
        const std::lock_guard lock(mutex_);
        matchOrder_ = std::move(order);
        if (season) {
            std::swap(season_, season);
        }
    }
    // The season replaced, if any, goes here, outside the lock.
}

serving::Page LiveSite::matchList(std::string_view query) const {
    std::string error;
    const auto fields = serving::parseQuery(query, {"before", "mode", "name", "limit"}, error);
    if (!fields) {
        return serving::Page::refusal(error);
    }
    const auto field = [&fields](std::string_view name) -> std::optional<std::string_view> {
        for (const auto& each : *fields) {
            if (each.name == name) {
                return each.value;
            }
        }
        return std::nullopt;
    };
    const auto wanted = report::readMatchListQuery(field("before"), field("mode"), field("name"),
                                                   field("limit"), error);
    if (!wanted) {
        return serving::Page::refusal(error);
    }
    // Held while the list is rendered, unlike in seasonRows: season_ is not shared by pointer, and
    // refreshSeason may add to it or replace it.
    const std::lock_guard lock(mutex_);
    if (!matchOrder_) {
        static const report::Season kNone;
        return serving::Page{"application/json",
                             report::renderMatchList(kNone, {}, std::nullopt, folder_, *wanted)};
    }
    return serving::Page{"application/json",
                         report::renderMatchList(*season_, matchOrder_->index, matchOrder_->player,
                                                 folder_, *wanted)};
}

std::vector<std::string> LiveSite::modes() const {
    const std::lock_guard lock(mutex_);
    return modes_;
}

std::string LiveSite::ratingForm() const {
    return report::renderRatingForm(modes(), token_);
}

std::optional<std::string> LiveSite::sessionPlayer() const {
    // A session player with an empty name counts as none, so the season is not narrowed to a
    // nameless player.
    return shownPlayer_ && !shownPlayer_->empty() ? shownPlayer_ : std::nullopt;
}

// Takes the member by reference so that the pointer is copied under the lock; a copy made by the
// caller would be made outside it.
LiveSite::Text LiveSite::read(const Text& text) const {
    const std::lock_guard lock(mutex_);
    return text;
}

serving::Routes LiveSite::routes() {
    // The handler holds a reference to the member, not its present text, so each request gets the
    // page as last refreshed. The routes therefore must not outlive this object.
    const auto page = [this](const Text& text, const char* type) {
        return [this, &text, type] { return serving::Page{type, read(text)}; };
    };
    return {
        {"/", page(evening_, "text/html; charset=utf-8")},
        {"/season", page(seasonPage_, "text/html; charset=utf-8")},
        {"/overlay", page(overlay_, "text/html; charset=utf-8")},
        {"/season.json", page(seasonJson_, "application/json")},
        {"/matches.json", [this](std::string_view query) { return matchList(query); }},
        {"/session.json", page(sessionJson_, "application/json")},
        {"/tonight.json", page(tonightJson_, "application/json")},
        {"/game.json", page(gameJson_, "application/json")},
        {"/season/days.json",
         [this](std::string_view query) { return seasonRows(report::SeasonPart::days, query); }},
        {"/season/teammates.json",
         [this](std::string_view query) {
             return seasonRows(report::SeasonPart::teammates, query);
         }},
        {"/season/opponents.json", [this](std::string_view query) {
             return seasonRows(report::SeasonPart::opponents, query);
         }}};
}

} // namespace scorvane::program
