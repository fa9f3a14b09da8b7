#pragma once

#include <filesystem>
#include <string>

namespace scorvane::platform {

enum class BrowserStart { started, noProgram, failed };

// Opens a page in the default browser (the shell on Windows, xdg-open elsewhere). noProgram
// when the system has no program for the page's kind of file; failed, with the reason, when
// the browser could not be started for another reason.
BrowserStart openInBrowser(const std::filesystem::path& page, std::string& error);
// The same for an address such as http://127.0.0.1:49180/.
BrowserStart openAddressInBrowser(const std::string& address, std::string& error);

} // namespace scorvane::platform
