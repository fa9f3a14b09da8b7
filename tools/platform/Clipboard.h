#pragma once

#include "system/Result.h"

#include <optional>
#include <string>

namespace scorvane::platform {

// Puts UTF-8 text on the clipboard, for the player to paste (into OBS). Elsewhere than on
// Windows: std::errc::not_supported.
system::Result<void> copyToClipboard(const std::string& text);

// The clipboard's text as UTF-8; nothing when it holds none (or elsewhere than on Windows).
std::optional<std::string> clipboardText();

} // namespace scorvane::platform
