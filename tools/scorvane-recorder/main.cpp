// scorvane-recorder: writes the plug-in's match files from the game's Stats API stream.

#include "RecorderRun.h"

#include "platform/CommandLine.h"
#include "platform/Console.h"
#include "platform/StopRequests.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace platform = scorvane::platform;
namespace recorder = scorvane::recorder;

int main(int argc, char** argv) {
    const platform::Utf8Console console;
    const std::vector<std::string> args = platform::programArguments(argc, argv);

    recorder::RecorderOptions options;
    platform::CommandLine commandLine(
        "scorvane-recorder",
        "Writes a match file (.csv) for every match the game's Stats API shows, the same\n"
        "files the Scorvane plug-in writes. Runs until Ctrl+C.");
    recorder::declareRecorderOptions(commandLine, options, "--player");
    if (int status = 0; !commandLine.parse(args, status)) {
        return status;
    }
    std::string error;
    const auto settings = recorder::checkRecorderOptions(options, error);
    if (!settings) {
        return commandLine.usageError(error);
    }
    if (settings->enableStatsApi) {
        return recorder::switchStatsApiOn(*settings, std::cout, std::cerr);
    }

    platform::catchStopRequests();
    platform::ignoreClosedOutput();
    platform::QuickEditOff quickEditOff;
    // The stream is read on this thread; lines are shown and files written on threads of their
    // own, so that neither a stalled console nor a stalled disk makes the game wait.
    platform::LinePrinter printer(std::cout, std::cerr);
    const recorder::RecordingEnd end = recorder::runRecorder(*settings, printer);
    const bool shown = printer.finish(std::chrono::seconds(1));
    platform::stopDone();
    if (end.writeHangs || !shown) {
        // A write or a line still hangs: returning would take the console's streams away from
        // the threads writing them.
        quickEditOff.restore();
        std::_Exit(end.status);
    }
    return end.status;
}
