#pragma once

#include "RatingsPosts.h"
#include "scorvane-report/views/MatchList.h"
#include "scorvane-report/views/Page.h"
#include "scorvane-report/watch/WatchCommand.h"
#include "season/Report.h"
#include "season/Season.h"
#include "serving/Routing.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace scorvane::program {

// The overlay page as the watch draws it, made to follow the session without reloading: on
// each event of /events it fetches itself again and swaps its body, and it reconnects by
// itself when the program starts again.
std::string liveOverlay(const std::string& page);

// The season and the session as the pages show them, kept in memory: the season is read once
// as the watch starts and then follows what the watch tells of each file and folder, so that
// a request never reads the folder, and the season is the one a report of the folder reads
// now. The watch's thread brings the pages up to date; the server's thread reads them.
class LiveSite final : public report::SessionListener {
public:
    LiveSite(std::filesystem::path folder, std::optional<std::string> player);

    void file(const std::filesystem::path& file, std::string_view bytes) override;
    void unreadable(const std::filesystem::path& file, const std::string& reason) override;
    void gone(const std::filesystem::path& file) override;
    void unlisted(const std::filesystem::path& folder) override;
    void listed(const std::filesystem::path& folder) override;
    void sessionMatch(const std::string& jsonLine) override;
    void ratings(const std::vector<Checkpoint>& checkpoints) override;

    // After each start or poll of the watch: brings the overlay and the session up to date
    // and gives the JSON lines of the matches that came into the session since, to be
    // published at once.
    std::vector<std::string> refreshSession(const report::LiveSession& live);
    // Then the season's page and JSON, which take longer over a long career.
    void refreshSeason();
    // Whether the recorder is connected to the game now, for a page opened after it was told.
    void gameConnected(bool connected);

    serving::Routes routes();
    // The game modes of the season's match files, the latest played first: the modes a
    // rating may be typed for. Safe from any thread.
    std::vector<std::string> modes() const;
    // This run's token, which a write must carry (see ratingsPosts), and the "My rating now"
    // form for the page, which carries it.
    const std::string& token() const { return token_; }
    std::string ratingForm() const;

private:
    using Text = std::shared_ptr<const std::string>;
    // A file as last read, kept without its bytes: the season holds its match (in the file
    // numbered holder, the file itself or an earlier one holding the same match), or its match
    // read since the season was last summed, or the reason it holds none (it could not be
    // read, or is not a match file). The season is summed again from the one before it and
    // these, never from the files.
    struct FileState {
        std::optional<std::uint32_t> holder;
        std::optional<report::ReadMatch> fresh;
        std::string skipped;
    };
    using Files = std::map<std::filesystem::path, FileState>;

    void keep(const std::filesystem::path& file, FileState state);
    bool same(const FileState& kept, const FileState& read);
    Text read(const Text& text) const;
    // The player the session follows, once it knows one.
    std::optional<std::string> sessionPlayer() const;

    std::filesystem::path folder_;
    std::optional<std::string> player_;
    // Every file below the folder in path order, as the report reads them: the season is
    // summed again from them when one changed or went, and only grows when the files new
    // since come after all the others (a new match's file, as a rule).
    Files files_;
    MatchFileParser parser_;
    std::string identity_;
    std::set<std::filesystem::path> unlisted_;
    // Written by the watch's thread alone; while the list below shows it, under mutex_.
    std::unique_ptr<report::Season> season_ = std::make_unique<report::Season>();
    std::vector<Checkpoint> checkpoints_; // kept apart: the season is summed again from files
    bool resum_ = false;
    std::vector<std::filesystem::path> appended_;
    bool seasonChanged_ = true;
    std::uint64_t shownRevision_ = 0;
    std::optional<std::string> shownPlayer_; // whose session the overlay shows
    std::vector<std::string> lines_;

    // The season's matches as the list shows them, and whose point of view it takes.
    struct MatchOrder {
        report::MatchIndex index;
        std::optional<std::string> player;
    };
    serving::Page matchList(std::string_view query) const;
    // The rows of a part of the season's page after those it shows, as it asks for them.
    serving::Page seasonRows(report::SeasonPart part, std::string_view query) const;
    void showMatches(std::shared_ptr<const MatchOrder> order,
                     std::unique_ptr<report::Season> season);

    mutable std::mutex mutex_;
    // Nothing until the season is first read: season_ is not shown before.
    std::shared_ptr<const MatchOrder> matchOrder_;
    Text seasonPage_;
    Text seasonJson_;
    Text overlay_;
    Text sessionJson_;
    Text tonightJson_;
    Text gameJson_;
    Text evening_;
    // The report the season's page was made from, for the rows it loads when asked.
    std::shared_ptr<const report::Report> report_;
    std::vector<std::string> modes_;
    const std::string token_;
};

} // namespace scorvane::program
