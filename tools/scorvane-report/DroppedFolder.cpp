/*
 * Turns the one start that is a folder dropped on the program into a full command line, and passes
 * every other start through unchanged.
 */
#include "DroppedFolder.h"

#include "platform/Utf8.h"
#include "system/Unicode.h"

namespace scorvane::report {

using system::pathFromUtf8;
using system::utf8Path;

Launch launchFor(std::vector<std::string> arguments, bool consoleOfItsOwn,
                 const std::function<bool(const std::string&)>& isFolder) {
    if (!consoleOfItsOwn || arguments.size() != 1 || !isFolder(arguments.front())) {
        return {std::move(arguments), consoleOfItsOwn, false};
    }
    // Refers into arguments, which is still whole here, as only the return above moves it away.
    const auto& folder = arguments.front();
    const auto page = utf8Path(pathFromUtf8(folder) / kDroppedFolderPage);
    return {{"--open", "--html", page, "--", folder}, true, true};
}

} // namespace scorvane::report
