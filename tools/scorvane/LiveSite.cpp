#include "LiveSite.h"

#include "platform/Utf8.h"
#include "scorvane-report/views/Json.h"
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

std::string liveOverlay(const std::string& page) {
    std::string out = page;
    if (const auto reload = out.find(kReload); reload != std::string::npos) {
        out.erase(reload, kReload.size());
    }
    const auto head = out.find("</head>");
    out.insert(head == std::string::npos ? 0 : head, kFollow);
    return out;
}

LiveSite::LiveSite(std::filesystem::path folder, std::optional<std::string> player)
    : folder_(std::move(folder)), player_(std::move(player)),
      seasonPage_(std::make_shared<const std::string>(waitingPage(folder_))),
      seasonJson_(std::make_shared<const std::string>("null")),
      overlay_(std::make_shared<const std::string>(
          liveOverlay(report::renderOverlay({}, {}, std::nullopt)))),
      sessionJson_(std::make_shared<const std::string>(kNoSession)), token_(runToken()) {}

void LiveSite::file(const std::filesystem::path& file, std::string_view bytes) {
    const auto [at, isNew] = files_.try_emplace(file);
    if (!isNew && !at->second.unreadable && at->second.bytes == bytes) {
        return;
    }
    at->second = {std::string(bytes), std::nullopt};
    changed(at, isNew);
}

void LiveSite::unreadable(const std::filesystem::path& file, const std::string& reason) {
    const auto [at, isNew] = files_.try_emplace(file);
    if (!isNew && at->second.unreadable == reason) {
        return;
    }
    at->second = {{}, reason};
    changed(at, isNew);
}

void LiveSite::gone(const std::filesystem::path& file) {
    if (files_.erase(file) > 0) {
        resum_ = true;
        seasonChanged_ = true;
    }
}

void LiveSite::unlisted(const std::filesystem::path& folder) {
    seasonChanged_ |= unlisted_.insert(folder).second;
}

void LiveSite::listed(const std::filesystem::path& folder) {
    seasonChanged_ |= unlisted_.erase(folder) > 0;
}

void LiveSite::changed(Files::iterator file, bool isNew) {
    if (isNew && std::next(file) == files_.end() && !resum_) {
        appended_.push_back(file->first);
    } else {
        resum_ = true;
    }
    seasonChanged_ = true;
}

void LiveSite::addToSeason(const Files::value_type& file) {
    if (file.second.unreadable) {
        season_.skip(file.first, *file.second.unreadable);
    } else {
        season_.add(file.first, file.second.bytes);
    }
}

void LiveSite::ratings(const std::vector<Checkpoint>& checkpoints) {
    checkpoints_ = checkpoints;
    season_.setCheckpoints(checkpoints_);
    seasonChanged_ = true;
}

void LiveSite::sessionMatch(const std::string& jsonLine) {
    lines_.push_back(jsonLine);
}

std::vector<std::string> LiveSite::refreshSession(const report::LiveSession& live) {
    if (lines_.empty() && live.player() == shownPlayer_ && live.revision() == shownRevision_) {
        return {};
    }
    shownPlayer_ = live.player();
    shownRevision_ = live.revision();
    // Without --player the season is the session's player's, so both pages show one player.
    if (!player_ && sessionPlayer()) {
        seasonChanged_ = true;
    }
    auto overlay = std::make_shared<const std::string>(
        liveOverlay(report::renderOverlay(live.player(), live.summary(), live.latest())));
    const std::lock_guard lock(mutex_);
    overlay_ = std::move(overlay);
    sessionJson_ =
        std::make_shared<const std::string>(live.latestLine().value_or(std::string(kNoSession)));
    return std::exchange(lines_, {});
}

void LiveSite::refreshSeason() {
    if (!seasonChanged_) {
        return;
    }
    seasonChanged_ = false;
    if (resum_) {
        season_ = {};
        season_.setCheckpoints(checkpoints_);
        for (const auto& file : files_) {
            addToSeason(file);
        }
        resum_ = false;
    } else {
        for (const auto& path : appended_) {
            addToSeason(*files_.find(path));
        }
    }
    appended_.clear();
    // The latest match of each mode, for the modes a rating may be typed for.
    std::vector<MatchTime> latest(season_.modeCount(), 0);
    for (const auto& file : season_.files()) {
        latest[file.mode] = std::max(latest[file.mode], file.time);
    }
    std::vector<std::uint32_t> order(season_.modeCount());
    for (std::uint32_t mode = 0; mode < order.size(); ++mode) {
        order[mode] = mode;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return latest[a] > latest[b]; });
    std::vector<std::string> modes;
    for (const auto mode : order) {
        modes.emplace_back(season_.mode(mode));
    }
    {
        const std::lock_guard lock(mutex_);
        modes_ = std::move(modes);
    }
    auto player = player_ ? player_ : sessionPlayer();
    // Without --player the season is the name in the most files, which the report says in
    // its own words, unless the session's player is another (a tie settled by the player at
    // this machine).
    const auto names = report::namesByFileCount(season_, {});
    const bool tie = names.size() > 1 && names[0].files == names[1].files;
    const bool mostFiles =
        !player_ && (!player || (!names.empty() && names[0].name == *player && !tie));
    if (mostFiles) {
        player.reset();
    }
    auto report = report::buildReport(season_, report::ReportOptions{player, {}});
    // As the report: no season without a match file, or while the folder cannot be listed.
    if (!report || files_.empty() || unlisted_.contains(folder_)) {
        auto seasonPage = std::make_shared<const std::string>(waitingPage(folder_));
        auto seasonJson = std::make_shared<const std::string>("null");
        const std::lock_guard lock(mutex_);
        seasonPage_ = std::move(seasonPage);
        seasonJson_ = std::move(seasonJson);
        return;
    }
    report->skippedFolders = unlisted_.size();
    if (!player_ && player) {
        report->why = "the player at this machine, as the matches recorded here tell";
    } else if (!player && tie) {
        report->why += "; the season is the player's at this machine once a match of theirs is "
                       "recorded";
    }
    auto seasonPage = std::make_shared<const std::string>(report::renderHtml(*report));
    auto seasonJson = std::make_shared<const std::string>(report::renderJson(*report));
    const std::lock_guard lock(mutex_);
    seasonPage_ = std::move(seasonPage);
    seasonJson_ = std::move(seasonJson);
}

std::vector<std::string> LiveSite::modes() const {
    const std::lock_guard lock(mutex_);
    return modes_;
}

std::string LiveSite::ratingForm() const {
    return report::renderRatingForm(modes(), token_);
}

std::optional<std::string> LiveSite::sessionPlayer() const {
    return shownPlayer_ && !shownPlayer_->empty() ? shownPlayer_ : std::nullopt;
}

LiveSite::Text LiveSite::read(const Text& text) const {
    const std::lock_guard lock(mutex_);
    return text;
}

serving::Routes LiveSite::routes() {
    const auto page = [this](const Text& text, const char* type) {
        return [this, &text, type] { return serving::Page{type, read(text)}; };
    };
    return {{"/", page(seasonPage_, "text/html; charset=utf-8")},
            {"/overlay", page(overlay_, "text/html; charset=utf-8")},
            {"/season.json", page(seasonJson_, "application/json")},
            {"/session.json", page(sessionJson_, "application/json")}};
}

} // namespace scorvane::program
