/*
 * Sets up stop handling and, at the end, gives the printer one second to finish before returning
 * the status or leaving the process at once.
 */
#include "StoppableRun.h"

#include "StopRequests.h"

#include <cstdlib>

namespace scorvane::platform {

StoppableRun::StoppableRun(std::ostream& out, std::ostream& err)
    : printer_(out, err, outputGoesToFiles() ? LinePrinter::kUnbounded : LinePrinter::kHeldBytes) {
    catchStopRequests();
    ignoreClosedOutput();
}

int StoppableRun::end(int status, bool somethingHangs) {
    const bool shown = printer_.finish(std::chrono::seconds(1));
    stopDone();
    if (somethingHangs || !shown) {
        // _Exit runs no destructors, so this has to be restored by hand first.
        quickEditOff_.restore();
        std::_Exit(status);
    }
    return status;
}

} // namespace scorvane::platform
