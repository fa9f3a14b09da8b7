#pragma once

#include "MatchFile.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace scorvane::report {

// Ctrl+C, a termination request and, on Windows, Ctrl+Break and closing the console window
// ask the watch to stop; from then on stopRequested() is true.
void catchStopRequests();
bool stopRequested();
// Waits about this long, less when a stop is asked for meanwhile.
void sleepUnlessStopped(std::chrono::milliseconds time);
// Tells a console window closing on Windows that the watch has finished its last write.
void stopDone();

// The local clock now, as match files stamp their time.
MatchTime localNow();

// Puts from in place of to in one step, so a reader sees the old file or the new one, never a
// mix. Nothing on success, else why not.
std::optional<std::string> replaceFile(const std::filesystem::path& from,
                                       const std::filesystem::path& to);

} // namespace scorvane::report
