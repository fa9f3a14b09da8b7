/*
 * Decides whether a path may be written and puts the bytes there. writeOutputFile() takes what
 * lookAt() finds, passes it through refusal(), then writes to standard output, to another stream,
 * or to a new file that replaces the one at the path. outputRefusal() gives the same verdict
 * without writing, so a command can be turned down early. asWindowsOpens() supplies a second name,
 * which must pass the same test.
 */
#include "OutputFile.h"

#include "matchfile/MatchFile.h"
#include "matchfile/MatchFileWriter.h"
#include "matchfile/RatingsFile.h"
#include "scorvane-report/views/SafeText.h"
#include "system/FileWriting.h"
#include "system/Unicode.h"

#include <system_error>

namespace scorvane::report {

using namespace system;

namespace {

// The report's own way of saying why: nothing on success.
std::optional<std::string> failureText(const Result<void>& done) {
    return done ? std::nullopt : std::optional<std::string>(done.error());
}

// The header and any blank lines before it fit many times over.
constexpr std::size_t kStartRead = 4096;

std::optional<std::string> refusalOf(const FileAtPath& found) {
    if (found.kind == FileAtPath::Kind::folder) {
        return "is a folder";
    }
    if (found.kind == FileAtPath::Kind::regularFile &&
        MatchFileParser().startsAsMatchFile(found.start)) {
        return "is a match file";
    }
    if (found.kind == FileAtPath::Kind::regularFile && startsAsRatingsFile(found.start)) {
        return "is the ratings file";
    }
    return std::nullopt;
}

// found must be what lookAt() gave for this same path.
std::optional<std::string> refusal(const std::filesystem::path& path, const FileAtPath& found) {
    if (auto why = refusalOf(found)) {
        std::error_code error;
        // For a linked file "is a match file" becomes "is a link to a match file"; a linked folder
        // keeps "is a folder".
        if (found.kind == FileAtPath::Kind::regularFile &&
            std::filesystem::is_symlink(path, error)) {
            return "is a link to " + why->substr(3); // past "is "
        }
        return why;
    }
    // On Windows the same file, and looked at already; elsewhere the name a copy of the same
    // command would write on Windows.
    const auto windowsPath = asWindowsOpens(path);
    // Nothing was dropped from the name, so there is no second file to look at.
    if (windowsPath == path) {
        return std::nullopt;
    }
    if (auto why = refusalOf(lookAt(windowsPath, kStartRead))) {
        return "is opened on Windows as " + terminalText(utf8Path(windowsPath)) + ", which " + *why;
    }
    return std::nullopt;
}

} // namespace

std::filesystem::path asWindowsOpens(const std::filesystem::path& path) {
    const auto file = path.filename();
    const auto& name = file.native();
    // These dots are the whole meaning of the name, not an ending to drop.
    if (name.empty() || file == "." || file == "..") {
        return path;
    }
    // In "page.html. " the size is 11 and kept stops at 9, which leaves "page.html".
    auto kept = name.size();
    while (kept > 0 && (name[kept - 1] == '.' || name[kept - 1] == ' ')) {
        --kept;
    }
    if (kept == name.size()) {
        return path;
    }
    // "out/..." gives "out", and "..." alone gives ".".
    if (kept == 0) {
        return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    }
    return path.parent_path() / name.substr(0, kept);
}

std::optional<std::string> outputRefusal(const std::filesystem::path& path) {
    return refusal(path, lookAt(path, kStartRead));
}

std::optional<std::string> writeOutputFile(const std::filesystem::path& path,
                                           const std::string& bytes, bool textMode) {
    const auto found = lookAt(path, kStartRead);
    if (auto why = refusal(path, found)) {
        return "it " + *why;
    }
    // Standard output ends its lines itself.
    if (found.isStandardOutput) {
        return failureText(writeToStandardOutput(bytes));
    }
    const std::string text = textMode ? system::withSystemLineEnds(bytes) : bytes;
    if (found.kind == FileAtPath::Kind::stream) {
        return failureText(writeToStream(path, text));
    }
    auto temporary = path;
    temporary += ".new";
    // A failure up to here leaves the file at path as it was.
    if (auto written = writeNewFile(temporary, text); !written) {
        return written.error();
    }
    if (auto replaced = replaceFile(temporary, path); !replaced) {
        std::error_code ignored;
        // An error in this cleanup is dropped, so the caller hears why the replacement failed.
        std::filesystem::remove(temporary, ignored);
        return replaced.error();
    }
    return std::nullopt;
}

std::optional<std::string> writeOverlay(const std::filesystem::path& path,
                                        const std::string& page) {
    return writeOutputFile(path, page, false);
}

} // namespace scorvane::report
