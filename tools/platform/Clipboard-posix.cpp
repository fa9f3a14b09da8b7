/*
 * Answers both clipboard calls without touching any clipboard: copying is refused, reading finds
 * nothing.
 */
#include "Clipboard.h"

#include <system_error>

namespace scorvane::platform {

system::Result<void> copyToClipboard(const std::string&) {
    return system::failureOf(std::errc::not_supported);
}

std::optional<std::string> clipboardText() {
    return std::nullopt;
}

} // namespace scorvane::platform
