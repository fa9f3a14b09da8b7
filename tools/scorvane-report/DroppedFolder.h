#pragma once

#include <functional>
#include <string>
#include <vector>

namespace scorvane::report {

// The page written into a folder dropped on the program.
inline constexpr const char* kDroppedFolderPage = "scorvane-report.html";

struct Launch {
    std::vector<std::string> arguments;
    // The console window is the program's own and closes when it ends, however it was
    // started: wait for Enter first, so what it says can be read.
    bool waitAtEnd = false;
    // A folder dropped on the program: the window shows a summary, the page the tables.
    bool droppedFolder = false;
};

// Explorer starts the program with a folder dropped on it as the one argument, in a console
// window of its own. Then the page goes into that folder and opens, as if the arguments had
// been --open --html FOLDER/scorvane-report.html FOLDER. Any other start runs as given.
// isFolder is asked only about a lone argument in a console of the program's own.
Launch launchFor(std::vector<std::string> arguments, bool consoleOfItsOwn,
                 const std::function<bool(const std::string&)>& isFolder);

} // namespace scorvane::report
