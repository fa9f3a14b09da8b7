// scorvane-report: one player's results from the match files the plug-in wrote.

#include "FolderWalk.h"
#include "Render.h"
#include "Report.h"
#include "Season.h"
#include "Sheet.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace scorvane::report;

constexpr int kUsageOrInput = 2;

constexpr std::string_view kUsage =
    "usage: scorvane-report [--player NAME] [--since YYYY-MM-DD] [--json] [--html FILE]\n"
    "                       [--sheet FILE] FOLDER\n"
    "\n"
    "Reports one player's matches from the match files (.csv) below FOLDER, flat or in\n"
    "date and game mode folders.\n"
    "\n"
    "  --player NAME       the player to report; by default the name in the most files\n"
    "  --since YYYY-MM-DD  only matches from that local date on\n"
    "  --json              print one JSON object instead of the tables\n"
    "  --html FILE         also write a self-contained page with the tables and rating charts\n"
    "  --sheet FILE        also write one CSV sheet with a row per match, for spreadsheets\n";

struct Arguments {
    ReportOptions report;
    bool json = false;
    std::optional<std::string> html;
    std::optional<std::string> sheet;
    std::string folder;
};

int usageError(const std::string& message) {
    std::cerr << "scorvane-report: " << message << "\n\n" << kUsage;
    return kUsageOrInput;
}

// Nothing, with the exit status set, when the program is to stop here.
std::optional<Arguments> parseArguments(int argc, char** argv, int& status) {
    Arguments arguments;
    std::vector<std::string> folders;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            folders.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            status = 0;
            return std::nullopt;
        }
        if (arg == "--json") {
            arguments.json = true;
            continue;
        }
        // Options with a value take it as the next argument or after '='.
        std::string_view name = arg;
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = std::string(arg.substr(eq + 1));
        }
        if (name != "--player" && name != "--since" && name != "--html" && name != "--sheet") {
            status = usageError("unknown option " + std::string(arg));
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 == argc) {
                status = usageError(std::string(name) + " needs a value");
                return std::nullopt;
            }
            value = argv[++i];
        }
        if (name == "--player") {
            arguments.report.player = *value;
        } else if (name == "--html" || name == "--sheet") {
            if (value->empty()) {
                status = usageError(std::string(name) + " needs a file name");
                return std::nullopt;
            }
            (name == "--html" ? arguments.html : arguments.sheet) = *value;
        } else {
            arguments.report.since = parseDate(*value);
            if (!arguments.report.since) {
                status = usageError("--since takes a date as YYYY-MM-DD, not " + *value);
                return std::nullopt;
            }
        }
    }
    if (folders.size() != 1) {
        status = usageError(folders.empty() ? "no FOLDER given" : "more than one FOLDER given");
        return std::nullopt;
    }
    arguments.folder = folders.front();
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto arguments = parseArguments(argc, argv, status);
    if (!arguments) {
        return status;
    }
    const std::filesystem::path folder = arguments->folder;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::cerr << "scorvane-report: " << terminalText(arguments->folder)
                  << (std::filesystem::exists(folder, error) ? ": not a folder"
                                                             : ": no such folder")
                  << "\n";
        return kUsageOrInput;
    }
    const auto search = findMatchFiles(folder);
    for (const auto& unread : search.unreadFolders) {
        if (unread.path == folder) {
            std::cerr << "scorvane-report: cannot read " << terminalText(arguments->folder) << ": "
                      << unread.reason << "\n";
            return kUsageOrInput;
        }
        std::cerr << "scorvane-report: skipped folder " << terminalText(unread.path.string())
                  << ": cannot be listed: " << unread.reason << "\n";
    }
    const auto& paths = search.matchFiles;
    if (paths.empty()) {
        std::cerr << "scorvane-report: no match files (.csv) below "
                  << terminalText(arguments->folder) << "\n";
        return kUsageOrInput;
    }

    Season season;
    for (const auto& path : paths) {
        if (!season.read(path)) {
            const auto& skipped = season.skipped().back();
            std::cerr << "scorvane-report: skipped " << terminalText(skipped.path.string()) << ": "
                      << terminalText(skipped.reason) << "\n";
        }
    }

    auto report = buildReport(season, arguments->report);
    if (!report) {
        std::cerr << "scorvane-report: none of the " << paths.size() << " files below "
                  << terminalText(arguments->folder) << " could be read as a match file\n";
        return kUsageOrInput;
    }

    report->skippedFolders = search.unreadFolders.size();

    // The page is written byte for byte; the sheet in text mode, so that its lines end as
    // those of the match files on this system.
    const std::pair<const std::optional<std::string>*, std::ios::openmode> outputs[] = {
        {&arguments->html, std::ios::binary}, {&arguments->sheet, std::ios::openmode{}}};
    for (const auto& [file, mode] : outputs) {
        if (!*file) {
            continue;
        }
        std::ofstream out(**file, mode | std::ios::out | std::ios::trunc);
        out << (file == &arguments->html ? renderHtml(*report) : renderSheet(*report, folder));
        out.close();
        if (!out) {
            std::cerr << "scorvane-report: cannot write " << terminalText(**file) << "\n";
            return 1;
        }
    }
    const std::string text = arguments->json ? renderJson(*report) : renderTable(*report);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::cerr << "scorvane-report: cannot write the report\n";
        return 1;
    }
    return 0;
}
