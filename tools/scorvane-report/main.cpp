// scorvane-report: one player's results from the match files the plug-in wrote.

#include "DroppedFolder.h"
#include "matchfile/FolderWalk.h"
#include "matchfile/RatingsFile.h"
#include "platform/CommandLine.h"
#include "scorvane-report/output/OutputFile.h"
#include "scorvane-report/views/DisplayWidth.h"
#include "scorvane-report/views/Json.h"
#include "scorvane-report/views/Page.h"
#include "scorvane-report/views/SafeText.h"
#include "scorvane-report/views/Sheet.h"
#include "scorvane-report/views/Summary.h"
#include "scorvane-report/views/TextTables.h"
#include "scorvane-report/watch/WatchCommand.h"
#include "season/Report.h"
#include "season/Season.h"

#include "platform/Browser.h"
#include "platform/Console.h"
#include "platform/Utf8.h"
#include "system/Unicode.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using namespace scorvane::report;
using namespace scorvane::platform;
using scorvane::findMatchFiles;
using scorvane::isMatchFileName;
using scorvane::kFirstYear;
using scorvane::kRatingsFileName;
using scorvane::MatchTime;
using scorvane::parseMatchTime;
using scorvane::readRatingsFile;
using scorvane::system::pathFromUtf8;
using scorvane::system::utf8Path;

// The exit status when nothing could be reported: no readable folder, no match file in it, none
// that could be read, or no match of the player named. A report, page or sheet that could not be
// written sets 1 in report() instead.
constexpr int kUsageOrInput = kBadUsage;

// Two forms, because the options of one are refused in the other. The checks at the end of
// parseArguments() keep them apart, so a change to an option here needs the same change there.
const std::string kSynopsis =
    "usage: scorvane-report [--player NAME] [--since YYYY-MM-DD] [--json]\n"
    "                       [--html FILE [--open]] [--sheet FILE] FOLDER\n"
    "       scorvane-report --watch [--player NAME] [--session-start YYYYMMDDThhmmss]\n"
    "                       [--overlay FILE] [--json] FOLDER\n";

const std::string kDescription =
    "Reports one player's matches from the match files (.csv) below FOLDER, flat or in\n"
    "date and game mode folders. With --watch it follows tonight's session until Ctrl+C:\n"
    "one line per new match of the player (with --json one JSON object per line).";

const std::string kFooter = std::string("A folder dropped on the program in Windows Explorer is "
                                        "reported with the page\n") +
                            kDroppedFolderPage + " written into it and opened.";

// The command line once parseArguments() has checked it. An optional left empty means the option
// was not given. File and folder names stay UTF-8 text as typed, so that messages can quote them;
// pathFromUtf8() makes paths of them where they are used.
struct Arguments {
    ReportOptions report;
    bool json = false;
    bool open = false;
    std::optional<std::string> html;
    std::optional<std::string> sheet;
    std::string folder;
    bool watch = false;
    std::optional<MatchTime> sessionStart;
    std::optional<std::string> overlay;
};

// Nothing, with the exit status set, when the program is to stop here.
std::optional<Arguments> parseArguments(const std::vector<std::string>& args, int& status) {
    // The options below are bound by reference to local variables that parse() fills in, so those
    // variables must be declared before they are bound and still exist when parse() runs.
    CommandLine commandLine("scorvane-report", kDescription, kSynopsis, kFooter);
    auto& app = commandLine.app();
    Arguments arguments;
    std::optional<std::string> player;
    std::optional<std::string> since;
    std::optional<std::string> sessionStart;
    // A list, so that a second folder gets through the parser and is refused below with a message
    // that says so.
    std::vector<std::string> folders;
    // As before CLI11: the last of an option given twice counts.
    const auto last = CLI::MultiOptionPolicy::TakeLast;
    app.add_option("--player", player,
                   "the player to report; by default the name in the\nmost files")
        ->type_name("NAME")
        ->multi_option_policy(last);
    app.add_option("--since", since, "only matches from that local date on")
        ->type_name("YYYY-MM-DD")
        ->multi_option_policy(last);
    app.add_flag("--json", arguments.json, "print one JSON object instead of the tables");
    app.add_option("--html", arguments.html,
                   "also write a self-contained page with the tables and\nrating charts")
        ->type_name("FILE")
        ->multi_option_policy(last);
    app.add_flag("--open", arguments.open, "open that page in the default browser");
    app.add_option("--sheet", arguments.sheet,
                   "also write one CSV sheet with a row per match, for\nspreadsheets")
        ->type_name("FILE")
        ->multi_option_policy(last);
    // The group is a heading in the help and enforces nothing; that these options need --watch is
    // checked further down.
    const std::string watchGroup = "With --watch";
    app.add_flag("--watch", arguments.watch, "follow tonight's session")->group(watchGroup);
    app.add_option("--session-start", sessionStart, "the session's first moment; by default now")
        ->type_name("YYYYMMDDThhmmss")
        ->multi_option_policy(last)
        ->group(watchGroup);
    app.add_option("--overlay", arguments.overlay, "keep a page for a stream overlay up to date")
        ->type_name("FILE")
        ->multi_option_policy(last)
        ->group(watchGroup);
    // An empty group name hides the argument from the option list in CLI11's help. The synopsis
    // shows FOLDER instead.
    app.add_option("FOLDER", folders)->group("");
    // The status is 0 here after the help or the version. main() tells those from a usage error by
    // that value.
    if (!commandLine.parse(args, status)) {
        return std::nullopt;
    }
    arguments.report.player = player;
    // The pairs hold pointers, so the names are looked at in place and not copied. Each pair
    // deduces its first type as const char*, which gives the list one element type although the
    // literals differ in length.
    for (const auto& [option, file] :
         {std::pair{"--html", &arguments.html}, std::pair{"--sheet", &arguments.sheet},
          std::pair{"--overlay", &arguments.overlay}}) {
        // The option was given, but with an empty value, as in --html "". Refused here, before a
        // path is made of it.
        if (*file && (*file)->empty()) {
            status = commandLine.usageError(std::string(option) + " needs a file name");
            return std::nullopt;
        }
    }
    // The text is parsed after the command line as a whole, so a bad time is quoted in a message
    // of its own. An option left out skips this and leaves sessionStart empty.
    if (sessionStart) {
        arguments.sessionStart = parseMatchTime(*sessionStart);
        if (!arguments.sessionStart) {
            status = commandLine.usageError(
                "--session-start takes a time as YYYYMMDDThhmmss, not " + *sessionStart);
            return std::nullopt;
        }
    }
    if (since) {
        arguments.report.since = parseDate(*since);
        if (!arguments.report.since) {
            status = commandLine.usageError("--since takes a date as YYYY-MM-DD of a year from " +
                                            std::to_string(kFirstYear) + " to 9999, not " + *since);
            return std::nullopt;
        }
    }
    // Runs before the check on --watch, so --watch --open without --html is answered with this
    // message.
    if (arguments.open && !arguments.html) {
        status = commandLine.usageError("--open needs --html FILE");
        return std::nullopt;
    }
    if (folders.size() != 1) {
        status = commandLine.usageError(folders.empty() ? "no FOLDER given"
                                                        : "more than one FOLDER given");
        return std::nullopt;
    }
    arguments.folder = folders.front();
    // --open needs no mention: without --html it was refused above, and with it --html is refused
    // here.
    if (arguments.watch && (arguments.report.since || arguments.html || arguments.sheet)) {
        status = commandLine.usageError("--watch takes none of --since, --html and --sheet");
        return std::nullopt;
    }
    if (!arguments.watch && (arguments.sessionStart || arguments.overlay)) {
        status = commandLine.usageError("--session-start and --overlay go with --watch");
        return std::nullopt;
    }
    // Nothing is written over a folder or a match file, whatever the name or the links to it,
    // and a page is never put where a match file would be looked for: names are judged as
    // Windows opens them, on every system, so a command means the same everywhere.
    struct Output {
        // The option's name, for the messages.
        const char* option;
        // Both a word for the messages and the choice of rule: "page" turns on the check of the
        // file name below, which a sheet skips because it is CSV itself.
        const char* what;
        // A reference into arguments, valid because the list lives no longer than the loop.
        const std::optional<std::string>& file;
    };
    for (const auto& [option, what, file] :
         {Output{"--html", "page", arguments.html}, Output{"--sheet", "sheet", arguments.sheet},
          Output{"--overlay", "page", arguments.overlay}}) {
        if (!file) {
            continue;
        }
        const auto path = pathFromUtf8(*file);
        // Kept beside path, since the message further down explains the name when the two differ.
        // With --html night.csv. the last dot is dropped, opened is night.csv, and the user is
        // told that Windows opens it so.
        const auto opened = asWindowsOpens(path);
        const std::string named = std::string(option) + " " + terminalText(*file);
        // The string_view makes this a comparison of characters; two const char* would be compared
        // by address.
        if (std::string_view(what) == "page" && isMatchFileName(opened)) {
            status = commandLine.usageError(
                named + ": a page does not go in a .csv file, which may be a match file" +
                (opened == path ? std::string()
                                : " (Windows opens it as " + terminalText(utf8Path(opened)) + ")"));
            return std::nullopt;
        }
        // Asked before any match file is read or the watch starts, so a wrong name costs no work.
        // writeOutputFile() asks again when it writes, as the file may have changed by then.
        if (const auto why = outputRefusal(path)) {
            status = commandLine.usageError(named + " " + *why + "; write the " + what +
                                            " to another file");
            return std::nullopt;
        }
    }
    return arguments;
}

// The widest line of the text, in terminal columns.
std::size_t widestLine(std::string_view text) {
    std::size_t widest = 0;
    // The last line needs no line end: find() then gives npos, which min() turns into the text's
    // size. For "ab\nabcd" the first round measures 0 to 2 and the second 3 to 7, then at becomes
    // 8 and the loop ends with 4. An empty text gives 0.
    for (std::size_t at = 0; at < text.size();) {
        const auto end = std::min(text.find('\n', at), text.size());
        widest = std::max(widest, displayWidth(text.substr(at, end - at)));
        at = end + 1;
    }
    return widest;
}

// The summary keeps to this width in any console wider.
constexpr std::size_t kSummaryColumns = 80;

// Leaves out since, html and sheet, which parseArguments() has already refused together with
// --watch.
WatchOptions watchOptions(const Arguments& arguments) {
    WatchOptions options;
    options.player = arguments.report.player;
    options.sessionStart = arguments.sessionStart;
    if (arguments.overlay) {
        options.overlay = pathFromUtf8(*arguments.overlay);
    }
    options.json = arguments.json;
    options.folder = pathFromUtf8(arguments.folder);
    return options;
}

// The match files below the folder; nothing, said on standard error, when there is no folder
// to read or no match file in it.
std::optional<std::vector<std::filesystem::path>> findFiles(const Arguments& arguments,
                                                            const std::filesystem::path& folder,
                                                            std::size_t& skippedFolders) {
    std::error_code error;
    // With an error_code these calls return false where they would otherwise throw, so a path that
    // cannot be examined ends in a message as well.
    if (!std::filesystem::is_directory(folder, error)) {
        std::cerr << "scorvane-report: " << terminalText(arguments.folder)
                  << (std::filesystem::exists(folder, error) ? ": not a folder"
                                                             : ": no such folder")
                  << "\n";
        return std::nullopt;
    }
    auto search = findMatchFiles(folder);
    for (const auto& unread : search.unreadFolders) {
        // The folder asked for is recognised by its path. When it cannot be listed there is
        // nothing to report and the search ends; a folder further down costs only its own files
        // and is named and counted.
        if (unread.path == folder) {
            std::cerr << "scorvane-report: cannot read " << terminalText(arguments.folder) << ": "
                      << unread.reason << "\n";
            return std::nullopt;
        }
        std::cerr << "scorvane-report: skipped folder " << terminalText(utf8Path(unread.path))
                  << ": cannot be listed: " << unread.reason << "\n";
    }
    // Comes after the loop, so when the missing files may lie in skipped folders, those have been
    // named first.
    if (search.matchFiles.empty()) {
        std::cerr << "scorvane-report: no match files (.csv) below "
                  << terminalText(arguments.folder) << "\n";
        return std::nullopt;
    }
    // Set on success only; the caller's value is untouched on the other ways out.
    skippedFolders = search.unreadFolders.size();
    // A member of a local variable is not moved by a plain return, so without std::move the whole
    // list would be copied.
    return std::move(search.matchFiles);
}

// A file that cannot be read is reported and passed over, and the rest still count. When none can
// be read, buildReport() gives nothing and report() says so.
void readFiles(const std::vector<std::filesystem::path>& paths, Season& season) {
    for (const auto& path : paths) {
        if (!season.read(path)) {
            // Takes the entry that the failed read has just added at the end, so it must be looked
            // up before the next file is read.
            const auto& skipped = season.skipped().back();
            std::cerr << "scorvane-report: skipped " << terminalText(utf8Path(skipped.path)) << ": "
                      << terminalText(skipped.reason) << "\n";
        }
    }
}

// The ratings the player typed in, from ratings.csv in the folder given; each line refused
// said on standard error, the others read.
void readRatings(const std::filesystem::path& folder, Season& season) {
    const auto path = folder / std::string(kRatingsFileName);
    auto ratings = readRatingsFile(path);
    // The file as a whole could not be used. The season is left without checkpoints and the report
    // goes on.
    if (!ratings) {
        std::cerr << "scorvane-report: skipped " << terminalText(utf8Path(path)) << ": "
                  << terminalText(ratings.error()) << "\n";
        return;
    }
    for (const auto& refused : ratings->refused) {
        std::cerr << "scorvane-report: skipped " << terminalText(utf8Path(path)) << " line "
                  << refused.line << ": " << terminalText(refused.reason) << "\n";
    }
    // Moves the checkpoints out of ratings, so this stays the last use of it.
    season.setCheckpoints(std::move(ratings->checkpoints));
}

// columns: the console's width, which the text report must fit; nothing when it may run as
// wide as its tables.
std::string reportText(const Arguments& arguments, const Report& report,
                       std::optional<std::size_t> columns) {
    std::string text = arguments.json ? renderJson(report) : renderTable(report);
    // The tables are rendered in full first, as only then is their width known. With tables of 132
    // columns, a console of 100 gets a summary of min(100, 80) = 80 columns and one of 60 a
    // summary of 60. Tables exactly as wide as the console stay, and JSON is never shortened.
    if (const auto tableWidth = widestLine(text);
        !arguments.json && columns && tableWidth > *columns) {
        text = renderSummary(report, std::min(*columns, kSummaryColumns)) + "\n";
        text += arguments.html
                    ? "The full tables and the charts: " + terminalText(*arguments.html) + "\n"
                    : "The full tables need " + std::to_string(tableWidth) +
                          " columns; --html FILE writes them into a page.\n";
    }
    return text;
}

// A browser that will not start costs the report nothing: the page is written.
void openPage(const std::filesystem::path& page, const std::string& named) {
    std::string why;
    switch (openInBrowser(page, why)) {
    case BrowserStart::started:
        break;
    case BrowserStart::noProgram: {
        // For page.html this is ".html", which reads ".html files"; a name without an extension
        // gives an empty text and needs its own wording.
        const auto kind = utf8Path(page.extension());
        std::cerr << "scorvane-report: no program is set to open "
                  << (kind.empty() ? "files without an extension" : terminalText(kind) + " files")
                  << "; open " << terminalText(named) << " yourself\n";
        break;
    }
    case BrowserStart::failed:
        std::cerr << "scorvane-report: cannot open " << terminalText(named)
                  << " in a browser: " << terminalText(why) << "\n";
        break;
    }
}

// The page is written byte for byte; the sheet in text mode, so that its lines end as those of
// the match files on this system. False when one could not be written.
bool writeFiles(const Arguments& arguments, const Report& report,
                const std::filesystem::path& folder) {
    // Remembers a failure without returning, so a page that cannot be written does not keep the
    // sheet from being tried.
    bool written = true;
    if (arguments.html) {
        const auto page = pathFromUtf8(*arguments.html);
        // The else branch runs only when there was no failure, so the browser is never sent to a
        // page that this run did not write.
        if (const auto failure = writeOutputFile(page, renderHtml(report), false)) {
            std::cerr << "scorvane-report: cannot write the page " << terminalText(*arguments.html)
                      << ": " << *failure << "\n";
            written = false;
        } else if (arguments.open) {
            openPage(page, *arguments.html);
        }
    }
    if (arguments.sheet) {
        if (const auto failure = writeOutputFile(pathFromUtf8(*arguments.sheet),
                                                 renderSheet(report, folder), true)) {
            std::cerr << "scorvane-report: cannot write the sheet "
                      << terminalText(*arguments.sheet) << ": " << *failure << "\n";
            written = false;
        }
    }
    return written;
}

// Runs one command and gives the exit status. Watching branches off at once; otherwise files are
// found and read into the season, then the ratings, and only then is the report built, since
// buildReport() works from what the season holds at that moment.
int report(const Arguments& arguments, std::optional<std::size_t> columns) {
    if (arguments.watch) {
        return runWatch(watchOptions(arguments));
    }
    const auto folder = pathFromUtf8(arguments.folder);
    std::size_t skippedFolders = 0;
    const auto paths = findFiles(arguments, folder, skippedFolders);
    if (!paths) {
        return kUsageOrInput;
    }
    Season season;
    readFiles(*paths, season);
    readRatings(folder, season);
    // From here on the name report means this value and hides the function.
    auto report = buildReport(season, arguments.report);
    if (!report) {
        std::cerr << "scorvane-report: none of the " << paths->size() << " files below "
                  << terminalText(arguments.folder) << " could be read as a match file\n";
        return kUsageOrInput;
    }
    // The season knows nothing of folders that could not be listed, so their number is added by
    // hand, before anything is rendered.
    report->skippedFolders = skippedFolders;
    // Only a player asked for by name ends here. Without --player, a report with no modes is still
    // printed.
    if (arguments.report.player && report->modes.empty()) {
        std::cerr << "scorvane-report: " << noMatchesOf(report->player, season, arguments.report)
                  << "\n";
        return kUsageOrInput;
    }

    // The report comes first: a page or sheet that cannot be written loses nothing else.
    int exitStatus = 0;
    const auto text = reportText(arguments, *report, columns);
    // The flush makes a failed write, as on a full disk, show now and not after the status is
    // settled. It also puts the report out ahead of a page or sheet that goes to the same standard
    // output.
    if (!std::cout.write(text.data(), static_cast<std::streamsize>(text.size())).flush()) {
        std::cerr << "scorvane-report: cannot write the report\n";
        exitStatus = 1;
    }
    if (!writeFiles(arguments, *report, folder)) {
        exitStatus = 1;
    }
    return exitStatus;
}

} // namespace

// Whether the program was typed in a terminal or had a folder dropped on it is settled by
// launchFor(); after that both take the same path through parseArguments() and report().
int main(int argc, char** argv) {
    // Declared first, so that it exists for everything printed below, the wait at the end
    // included.
    const Utf8Console console;
    const auto launch =
        launchFor(programArguments(argc, argv), consoleOfItsOwn(), [](const std::string& arg) {
            // Most arguments are options or names and not folders; the error_code turns a failed
            // look into false instead of an exception.
            std::error_code error;
            return std::filesystem::is_directory(pathFromUtf8(arg), error);
        });
    int status = 0;
    if (const auto arguments = parseArguments(launch.arguments, status)) {
        // A dropped folder's window shows the summary whatever its width: the page has the rest.
        status = report(*arguments, launch.droppedFolder ? kSummaryColumns : consoleColumns());
    } else if (status == 0) {
        return status; // the help or the version: nothing anyone waits to read in a window
    }
    // Reached after usage errors too, because their status is not 0, so the message can be read
    // before the window goes away.
    if (launch.waitAtEnd) {
        waitForEnter();
    }
    return status;
}
