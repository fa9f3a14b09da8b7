#pragma once

#include "scorvane-report/watch/WatchCommand.h"
#include "season/Season.h"
#include "serving/Routing.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace scorvane::program {

// The overlay page as the watch draws it, made to follow the session without reloading: on
// each event of /events it fetches itself again and swaps its body, and it reconnects by
// itself when the program starts again.
std::string liveOverlay(const std::string& page);

// The season and the session as the pages show them, kept in memory: the season is read once
// as the watch starts and then grows with each file the watch reads, so that a request never
// reads the folder. The watch's thread brings the pages up to date; the server's thread reads
// them.
class LiveSite final : public report::SessionListener {
public:
    LiveSite(std::filesystem::path folder, std::optional<std::string> player);

    void file(const std::filesystem::path& file, std::string_view bytes) override;
    void sessionMatch(const std::string& jsonLine) override;

    // After each start or poll of the watch: brings the overlay and the session up to date
    // and gives the JSON lines of the matches that came into the session since, to be
    // published at once.
    std::vector<std::string> refreshSession(const report::LiveSession& live);
    // Then the season's page and JSON, which take longer over a long career.
    void refreshSeason();

    serving::Routes routes();

private:
    using Text = std::shared_ptr<const std::string>;
    Text read(const Text& text) const;
    // The player the session follows, once it knows one.
    std::optional<std::string> sessionPlayer() const;

    std::filesystem::path folder_;
    std::optional<std::string> player_;
    report::Season season_;
    bool seasonChanged_ = true;
    std::optional<std::string> shownPlayer_; // whose session the overlay shows
    std::vector<std::string> lines_;

    mutable std::mutex mutex_;
    Text seasonPage_;
    Text seasonJson_;
    Text overlay_;
    Text sessionJson_;
};

} // namespace scorvane::program
