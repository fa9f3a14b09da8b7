#pragma once

#include "season/Season.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scorvane::report {

// The page a player keeps open beside the game: tonight's session and matches at the top, the
// state of the game's connection, the overlay's address with a button that copies it, and
// every match below, a page at a time, each opening in place to its file's rows. Its form
// aside, the page is the same text for every player and moment: a script fills it from
// /tonight.json and /matches.json and follows /events (unnamed events: a match came in; "game":
// connected or waiting). Every name is set as text, never as markup. It loads nothing from another
// address. ratingForm (renderRatingForm's) goes beside tonight's block, in the element with id
// "rating-now", which is hidden while empty. A rating figure from typed checkpoints says
// "typed".
std::string renderEvening(std::string_view ratingForm = {});

// A match as the match list gives it (renderMatchList): its file (below the save folder, with
// '/'), time, mode, and each team with every row's figures as the file has them (the rating as
// its cell's text). Result and own team are from player's point of view; null when the player
// is unknown or not in the match. One JSON object, broken UTF-8 shown as U+FFFD.
std::string matchJson(const ReadMatch& match, std::string_view file,
                      const std::optional<std::string>& player);

// Tonight for the page: {"player", "latest", "matches"}: latest the session's line as
// /session.json gives it (the session's figures as the overlay counts them), matches each a
// matchJson text, newest first.
std::string tonightJson(const std::optional<std::string>& player, std::string_view latestLine,
                        const std::vector<std::string>& matches);

} // namespace scorvane::report
