#pragma once

#include "system/Result.h"

#include <optional>
#include <string>
#include <vector>

namespace scorvane::platform {

// This program started when the user logs on to Windows, through the user's own Run key
// (HKCU\Software\Microsoft\Windows\CurrentVersion\Run), which needs no administrator. The value
// is named kStartName and holds this program's own path followed by the arguments given.
inline constexpr const wchar_t* kStartName = L"Scorvane";

// Writes the value (on) or removes it (off; a value already gone is no failure). Elsewhere
// than on Windows: std::errc::not_supported.
system::Result<void> startWithWindows(bool on, const std::vector<std::string>& arguments = {});

// The command line the user's logon starts, as UTF-8; nothing when there is none (or elsewhere
// than on Windows). Whether the menu shows its check mark.
std::optional<std::string> startWithWindowsCommand();

} // namespace scorvane::platform
