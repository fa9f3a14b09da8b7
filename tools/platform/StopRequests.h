#pragma once

#include <chrono>

namespace scorvane::platform {

// Ctrl+C, a termination request and, on Windows, Ctrl+Break and closing the console window
// ask the program to stop; from then on stopRequested() is true.
void catchStopRequests();
bool stopRequested();
// Waits about this long, less when a stop is asked for meanwhile.
void sleepUnlessStopped(std::chrono::milliseconds time);
// Tells a console window closing on Windows that the program has finished its last write.
void stopDone();

} // namespace scorvane::platform
