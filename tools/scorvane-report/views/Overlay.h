#pragma once

#include "season/Session.h"

#include <optional>
#include <string>

namespace scorvane::report {

// A page for a stream overlay or a second screen: the session's wins and losses, per game mode
// the streak, the rating and its change and the last ten results, and the latest match's own
// line. Transparent, large outlined text; it reloads itself every two seconds. Its colours and
// sizes are CSS variables and its parts have sv- classes, for a stream's own CSS; its one
// script reads only its own address, for ?layout= and ?show=, and names what it does not know
// in a note.
std::string renderOverlay(const std::string& player, const SessionSummary& session,
                          const std::optional<SessionMatch>& latest);

} // namespace scorvane::report
