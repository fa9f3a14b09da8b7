#include "SessionEnd.h"

namespace scorvane::platform {

// The terminal's hang-up and the termination request are caught with the stop requests.
struct SessionEnd::Window {};

SessionEnd::SessionEnd() = default;
SessionEnd::~SessionEnd() = default;

} // namespace scorvane::platform
