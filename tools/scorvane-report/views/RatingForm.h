#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scorvane::report {

// "My rating now": a form of the game modes given (the latest played first), the rating and a
// button, with the script that posts it to /ratings with this run's token and says what came
// back, and that offers to take the last one back (/ratings/taken-back). Done, it raises the
// event "scorvane:ratings" on the document, for the page to fetch itself again. A fragment for
// a page the server serves, whose policy allows its inline script and fetches to itself.
std::string renderRatingForm(const std::vector<std::string>& modes, std::string_view token);

} // namespace scorvane::report
