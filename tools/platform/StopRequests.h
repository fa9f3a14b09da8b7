#pragma once

#include <chrono>

namespace scorvane::platform {

// Ctrl+C, a termination request, a closed terminal (SIGHUP) and, on Windows, Ctrl+Break and
// closing the console window ask the program to stop; from then on stopRequested() is true.
// Closing the window leaves the program about 4.5 s before Windows ends it.
void catchStopRequests();
// Writing to a pipe whose reader has gone fails instead of ending the program.
void ignoreClosedOutput();
bool stopRequested();
// Waits about this long, less when a stop is asked for meanwhile.
void sleepUnlessStopped(std::chrono::milliseconds time);
// Tells a console window closing on Windows that the program has finished its last write.
void stopDone();
// Asks the program to stop, as Ctrl+C does: for a stop that comes by another way (a menu's Quit,
// the session ending).
void requestStop();
// Waits until stopDone() or the time is up; whether the program was done.
bool waitUntilStopDone(std::chrono::milliseconds limit);

} // namespace scorvane::platform
