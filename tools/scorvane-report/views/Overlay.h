#pragma once

#include "season/Session.h"

#include <optional>
#include <string>

namespace scorvane::report {

// A page for a stream overlay or a second screen: the session's wins and losses, per game mode
// the streak, the rating and its change and the last ten results, and the latest match's own
// line. Transparent, large outlined text, no script; it reloads itself every two seconds.
std::string renderOverlay(const std::string& player, const SessionSummary& session,
                          const std::optional<SessionMatch>& latest);

} // namespace scorvane::report
