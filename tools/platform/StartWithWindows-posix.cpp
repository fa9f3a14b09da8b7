/*
 * Refuses to change the setting as not supported, and reports that no start command exists.
 */
#include "StartWithWindows.h"

#include <system_error>

namespace scorvane::platform {

system::Result<void> startWithWindows(bool, const std::vector<std::string>&) {
    return system::failureOf(std::errc::not_supported);
}

std::optional<std::string> startWithWindowsCommand() {
    return std::nullopt;
}

} // namespace scorvane::platform
