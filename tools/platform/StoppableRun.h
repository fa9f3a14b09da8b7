#pragma once

#include "Console.h"
#include "SessionEnd.h"

#include <chrono>
#include <ostream>

namespace scorvane::platform {

// A console program that runs until a stop request (Ctrl+C, the window closed, the user's session
// ending), with its lines
// shown by a printer on a thread of its own, so that a stalled console never holds its work.
// Made once the command line is read: from then on stop requests are caught, a closed pipe
// fails a write instead of ending the program, and a click in the window does not pause it.
class StoppableRun {
public:
    StoppableRun(std::ostream& out, std::ostream& err);
    StoppableRun(const StoppableRun&) = delete;
    StoppableRun& operator=(const StoppableRun&) = delete;

    LinePrinter& printer() { return printer_; }

    // Shows the lines still held and tells a closing window that the program is done. Returns
    // status; when something still hangs (a write, a thread, the console), ends the process at
    // once with it, as returning would take away what those threads use.
    int end(int status, bool somethingHangs);

private:
    QuickEditOff quickEditOff_;
    LinePrinter printer_;
    SessionEnd sessionEnd_;
};

} // namespace scorvane::platform
