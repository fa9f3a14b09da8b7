// scorvane-recorder: writes the plug-in's match files from the game's Stats API stream.

#include "RecorderRun.h"

#include "platform/CommandLine.h"
#include "platform/Console.h"
#include "platform/StoppableRun.h"
#include "platform/Utf8.h"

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
        return platform::statusShown(status);
    }
    std::string error;
    const auto settings = recorder::checkRecorderOptions(options, error, "scorvane-recorder");
    if (!settings) {
        return platform::statusShown(commandLine.usageError(error));
    }
    if (settings->enableStatsApi) {
        return platform::statusShown(recorder::switchStatsApiOn(*settings, std::cout, std::cerr),
                                     true);
    }

    // The stream is read on this thread; lines are shown and files written on threads of their
    // own, so that neither a stalled console nor a stalled disk makes the game wait.
    platform::StoppableRun run(std::cout, std::cerr);
    const recorder::RecordingEnd end = recorder::runRecorder(*settings, run.printer());
    return run.end(end.status, end.writeHangs);
}
