/*
 * Finds the game's setting files, works out the edit that switches its stream on at a given port,
 * and carries it out while keeping a backup. editText holds the rules and works on text of 8-bit
 * or 16-bit units; switchStreamOn turns bytes into such text and back, and planEdit applies it to
 * a file on disk without changing it. enableStatsApi plans all edits first and writes only if
 * every file could be read and understood. StreamSwitchCheck uses the same planning just to learn
 * whether the stream is off, and throws the edit away.
 */
#include "StatsApiSettings.h"

#include "platform/Utf8.h"
#include "system/FileWriting.h"
#include "system/KnownFolders.h"
#include "system/ReadWhole.h"
#include "system/Unicode.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>
#include <set>
#include <system_error>

namespace scorvane::recorder {

namespace fs = std::filesystem;

namespace {

// Compared with a whole trimmed line, hence the brackets. Section and key names match in upper or
// lower case.
constexpr std::string_view kSection = "[TAGame.MatchStatsExporter_TA]";
constexpr std::string_view kRateKey = "PacketSendRate";
constexpr std::string_view kPortKey = "Port";
// Written only where the rate is missing, zero or negative; a positive rate already in the file is
// kept.
constexpr int kRateSwitchedOn = 30;

// The setting file's text in its own code units: bytes, or UTF-16 units.
template <class Char> using Text = std::basic_string<Char>;
template <class Char> using TextView = std::basic_string_view<Char>;

// Each byte becomes one unit, which is right for ASCII only.
template <class Char> Text<Char> fromAscii(std::string_view ascii) {
    return Text<Char>(ascii.begin(), ascii.end());
}

// The text for a message: what is not ASCII in UTF-16 shows as '?', and a long value is cut.
template <class Char> std::string shown(TextView<Char> text) {
    std::string ascii;
    for (const Char unit : text.substr(0, 40)) {
        // Made unsigned first, as a char above 0x7F may be negative and would widen to a huge
        // number.
        const auto code = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(unit));
        ascii += sizeof(Char) == 1 || code < 0x80 ? static_cast<char>(code) : '?';
    }
    return text.size() > 40 ? ascii + "..." : ascii;
}

template <class Char> bool isBlank(Char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The view returned still points into the text it came from, and editText relies on that to find a
// value's place. For a value of blanks alone it is empty and stands behind the last blank, so a
// new value is put in there.
template <class Char> TextView<Char> trimmed(TextView<Char> text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

template <class Char> bool sameAsciiWord(TextView<Char> text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Folds A to Z only and asks no locale, so the result is the same on every machine. Digits
        // pass unchanged, which lets the port be compared this way too.
        const auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (lower(static_cast<std::uint32_t>(text[i])) !=
            lower(static_cast<std::uint32_t>(static_cast<unsigned char>(word[i])))) {
            return false;
        }
    }
    return true;
}

// The rate as the game writes it, a float ("60.0", "0.000000"), or a whole number as typed by
// hand; nothing when it is not a number.
template <class Char> std::optional<double> rateNumber(TextView<Char> text) {
    std::string ascii;
    for (const Char c : text) {
        // A rate is plain ASCII and short; giving up here also keeps a huge line from being copied
        // whole.
        if (static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c)) >= 0x80 ||
            ascii.size() > 64) {
            return std::nullopt;
        }
        ascii += static_cast<char>(c);
    }
    // from_chars does not accept a leading plus sign.
    if (ascii.starts_with('+')) {
        ascii.erase(0, 1);
    }
    // from_chars would take "inf" and "nan" too, which are no rate.
    const std::size_t firstDigit = ascii.starts_with('-') ? 1 : 0;
    // Empty text and a lone "-" end here too, while ".5" and "-1" go on.
    if (ascii.size() <= firstDigit ||
        !(std::isdigit(static_cast<unsigned char>(ascii[firstDigit])) ||
          ascii[firstDigit] == '.')) {
        return std::nullopt;
    }
    double rate = 0;
    const auto [end, failed] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), rate);
    // The whole text must be used up: "30fps" stops at the f and is no number, and "1e999" is out
    // of range.
    if (failed != std::errc() || end != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return rate;
}

// Places in the text rather than views, so they hold only until the text is changed. On a last
// line without a line end, contentEnd and next are equal.
template <class Char> struct Line {
    std::size_t start;      // its first unit
    std::size_t contentEnd; // before its CR LF, LF or CR
    std::size_t next;       // after its line end
};

// Lines end in CR LF, LF, or CR alone as an old Mac editor leaves them.
template <class Char> std::vector<Line<Char>> linesOf(const Text<Char>& text) {
    // "a\r\nb" gives the lines {0, 1, 3} and {3, 4, 4}. A line end at the very end of the text
    // opens no further empty line, and empty text has no lines at all.
    std::vector<Line<Char>> lines;
    const Char ends[] = {'\r', '\n'};
    for (std::size_t start = 0; start < text.size();) {
        // With no line end left the search gives npos, which the minimum turns into the end of the
        // text.
        const std::size_t end = std::min(text.find_first_of(ends, start, 2), text.size());
        std::size_t next = end;
        if (end < text.size()) {
            next = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2
                                                                                       : end + 1;
        }
        lines.push_back({start, end, next});
        start = next;
    }
    return lines;
}

// The line end the file's first line has: CR LF, as the game writes its files, when it has
// none.
template <class Char> Text<Char> lineEndOf(const Text<Char>& text) {
    const auto lines = linesOf(text);
    if (lines.empty() || lines.front().next == lines.front().contentEnd) {
        return fromAscii<Char>("\r\n");
    }
    const auto& first = lines.front();
    return text.substr(first.contentEnd, first.next - first.contentEnd);
}

struct Replacement {
    std::size_t start;
    std::size_t end;
    std::string by; // ASCII
};

// Reads all lines first and only notes what to change, then changes the text from back to front,
// so on an error the text is still as it came in. Values are corrected in every section of the
// right name, but missing keys are added to the first such section only. Returns the changes in
// words, an empty list when nothing had to change; wasOff tells whether the stream was off.
template <class Char>
std::optional<std::vector<std::string>> editText(Text<Char>& text, std::uint16_t port, bool& wasOff,
                                                 std::string& error) {
    const auto lines = linesOf(text);
    const std::string portText = std::to_string(port);
    std::vector<Replacement> replacements;
    std::vector<std::string> changes;
    bool inSection = false;
    bool sectionSeen = false;
    bool inFirstSection = false;
    std::size_t endOfFirstSection = 0; // after its last line that is not blank
    bool endHasLineEnd = true;
    bool rateSeen = false;
    bool portSeen = false;

    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Line<Char>& line = lines[index];
        const TextView<Char> content(text.data() + line.start, line.contentEnd - line.start);
        const TextView<Char> body = trimmed(content);
        if (!body.empty() && body.front() == '[') {
            // Any line starting with a bracket ends the section before it. A second section of the
            // same name sets inSection but not inFirstSection.
            inSection = sameAsciiWord(body, kSection);
            inFirstSection = inSection && !sectionSeen;
            if (inFirstSection) {
                sectionSeen = true;
                // Starts right behind the header, so that a section without any keys gets them
                // directly below it.
                endOfFirstSection = line.next;
                endHasLineEnd = line.next > line.contentEnd;
            }
            continue;
        }
        if (!inSection || body.empty()) {
            continue;
        }
        // Comments move the end along and blank lines do not, so added keys land above the blank
        // lines that set off the next section.
        if (inFirstSection) {
            endOfFirstSection = line.next;
            endHasLineEnd = line.next > line.contentEnd;
        }
        // Split at the first equals sign; any later one belongs to the value. The search is in the
        // untrimmed line, as is the cut below.
        const std::size_t equals = content.find(Char('='));
        if (body.front() == ';' || body.front() == '#' || equals == TextView<Char>::npos) {
            continue;
        }
        const TextView<Char> key = trimmed(content.substr(0, equals));
        const TextView<Char> value = trimmed(content.substr(equals + 1));
        // Only the value itself changes: the spaces around it stay.
        const auto valueStart = static_cast<std::size_t>(value.data() - text.data());
        const std::size_t valueEnd = valueStart + value.size();
        const std::string place = "line " + std::to_string(index + 1) + ": ";
        if (sameAsciiWord(key, kRateKey)) {
            // A rate that is no number stops the whole edit rather than being overwritten, so a
            // file in an unexpected form is left alone.
            const auto rate = rateNumber(value);
            if (!rate) {
                error =
                    place + std::string(kRateKey) + " is \"" + shown(value) + "\", not a number";
                return std::nullopt;
            }
            // One rate line at zero or below is enough to count as off, even if another one is
            // positive.
            wasOff = wasOff || *rate <= 0;
            if (*rate <= 0) {
                replacements.push_back({valueStart, valueEnd, std::to_string(kRateSwitchedOn)});
                changes.push_back(std::string(kRateKey) + " " + shown(value) + " -> " +
                                  std::to_string(kRateSwitchedOn));
            }
            rateSeen = true;
        } else if (sameAsciiWord(key, kPortKey)) {
            portSeen = true;
            // Compared as text, not as numbers: a port written with a leading zero is rewritten in
            // plain form.
            if (!sameAsciiWord(value, portText)) {
                replacements.push_back({valueStart, valueEnd, portText});
                changes.push_back(std::string(kPortKey) + " " + shown(value) + " -> " + portText);
            }
        }
    }

    const Text<Char> lineEnd = lineEndOf(text);
    std::string missing;
    // Lines are gathered with a bare LF, which is swapped for the file's own line end when they
    // are put in.
    const auto addMissing = [&](bool seen, std::string_view key, const std::string& value) {
        if (!seen) {
            missing += std::string(key) + '=' + value + '\n';
            changes.push_back(std::string(key) + '=' + value + " added");
        }
    };
    // A file that names no rate counts as switched off.
    wasOff = wasOff || !rateSeen;
    addMissing(rateSeen, kRateKey, std::to_string(kRateSwitchedOn));
    addMissing(portSeen, kPortKey, portText);
    std::size_t insertAt = endOfFirstSection;
    // Without the section, its header goes in front of the missing keys and all of it to the end
    // of the file, so the question of a closing line end is asked again for the last line of the
    // text.
    if (!sectionSeen) {
        missing = std::string(kSection) + '\n' + missing;
        insertAt = text.size();
        endHasLineEnd = text.empty() || text.back() == '\n';
    }
    // The values from the back, so the places before stay where they were.
    for (auto replacement = replacements.rbegin(); replacement != replacements.rend();
         ++replacement) {
        const Text<Char> by = fromAscii<Char>(replacement->by);
        text.replace(replacement->start, replacement->end - replacement->start, by);
        // A value changed before the insertion point moves that point by the difference in length.
        // For a file of the section line and "PacketSendRate=0", both ending in CR LF, the point
        // is 50; "0" becoming "30" makes it 51. Changes behind it, as in a later section, do not
        // matter.
        if (replacement->start < insertAt) {
            insertAt = insertAt + by.size() - (replacement->end - replacement->start);
        }
    }
    if (!missing.empty()) {
        Text<Char> added;
        // Otherwise the first added key would run on in the file's last line.
        if (!endHasLineEnd) {
            added += lineEnd;
        }
        for (const char c : missing) {
            added += c == '\n' ? lineEnd : Text<Char>(1, static_cast<Char>(c));
        }
        text.insert(insertAt, added);
    }
    return changes;
}

constexpr std::string_view kUtf16Mark = "\xFF\xFE";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

} // namespace

std::optional<SettingsEdit> switchStreamOn(std::string_view bytes, std::uint16_t port,
                                           std::string& error) {
    if (bytes.size() > kLargestSettingFile) {
        error = "larger than " + std::to_string(kLargestSettingFile / 1024) +
                " KiB, which no setting file of the game is";
        return std::nullopt;
    }
    SettingsEdit edit;
    // The mark FF FE means UTF-16 with the low byte first. The text is edited as 16-bit units and
    // written back with the same mark, so the file keeps its encoding.
    if (bytes.starts_with(kUtf16Mark)) {
        const std::string_view units = bytes.substr(kUtf16Mark.size());
        // Half a unit left over cannot be decoded, and dropping it would change the file.
        if (units.size() % 2 != 0) {
            error = "UTF-16 text of an odd number of bytes";
            return std::nullopt;
        }
        Text<char16_t> text;
        text.reserve(units.size() / 2);
        for (std::size_t i = 0; i < units.size(); i += 2) {
            // Low byte first: 50 00 becomes 0x0050, the letter P. Without the casts a byte above
            // 0x7F could spread its sign into the high byte.
            text += static_cast<char16_t>(static_cast<unsigned char>(units[i]) |
                                          static_cast<unsigned char>(units[i + 1]) << 8);
        }
        auto changes = editText(text, port, edit.wasOff, error);
        if (!changes) {
            return std::nullopt;
        }
        edit.changes = std::move(*changes);
        edit.bytes = kUtf16Mark;
        for (const char16_t unit : text) {
            edit.bytes += static_cast<char>(unit & 0xFF);
            edit.bytes += static_cast<char>(unit >> 8);
        }
        return edit;
    }
    if (bytes.starts_with("\xFE\xFF")) {
        error = "UTF-16 big-endian text, which the game does not write";
        return std::nullopt;
    }
    // UTF-16 without its mark would otherwise pass as 8-bit text: no section would be found in it,
    // and 8-bit lines would be added to 16-bit text.
    if (bytes.find('\0') != std::string_view::npos) {
        error = "byte " + std::to_string(bytes.find('\0')) +
                ": a NUL byte, as in UTF-16 without a byte-order mark; not a text it can keep";
        return std::nullopt;
    }
    // 8-bit text: only ASCII lines are read, every other byte stays as it is.
    const std::string_view mark = bytes.starts_with(kUtf8Mark) ? kUtf8Mark : std::string_view();
    // The mark is taken off for the edit, as a section header on the first line would not start
    // with its bracket otherwise, and is put back afterwards.
    std::string text(bytes.substr(mark.size()));
    auto changes = editText(text, port, edit.wasOff, error);
    if (!changes) {
        return std::nullopt;
    }
    edit.changes = std::move(*changes);
    edit.bytes = std::string(mark) + text;
    return edit;
}

// Lists the places for the system's program folders without looking whether the game is there;
// settingFiles and enableStatsApi find that out.
std::vector<fs::path> defaultInstallFolders() {
    std::vector<fs::path> folders;
    if (const auto programs = system::knownFolder(system::KnownFolder::programFiles)) {
        folders.push_back(*programs / "Epic Games" / "rocketleague");
    }
    if (const auto programs = system::knownFolder(system::KnownFolder::programFilesX86)) {
        folders.push_back(*programs / "Steam" / "steamapps" / "common" / "rocketleague");
    }
    return folders;
}

std::optional<fs::path> documentsFolder() {
    if (auto documents = system::knownFolder(system::KnownFolder::documents)) {
        return *documents;
    }
    return std::nullopt;
}

fs::path userSettingFile(const fs::path& documents) {
    return documents / "My Games" / "Rocket League" / "TAGame" / "Config" / "TAStatsAPI.ini";
}

std::optional<fs::path> settingFileIn(const fs::path& installFolder) {
    std::error_code ignored;
    for (const fs::path& file : {installFolder / "TAGame" / "Config" / "DefaultStatsAPI.ini",
                                 installFolder / "DefaultStatsAPI.ini"}) {
        // The link itself is asked about, not what it leads to, so a link to a missing file still
        // counts as found and planEdit can say what is wrong with it. The first place that has the
        // file wins.
        if (fs::exists(fs::symlink_status(file, ignored))) {
            return file;
        }
    }
    return std::nullopt;
}

GameFolders gameFolders(const std::optional<fs::path>& installFolder,
                        const std::optional<fs::path>& documents) {
    GameFolders folders;
    // Kept because a named folder is judged more strictly: without a setting file in it
    // enableStatsApi gives up, while default folders may be missing. A named folder takes the
    // place of the defaults and is not added to them.
    folders.installNamed = installFolder.has_value();
    folders.install =
        installFolder ? std::vector<fs::path>{*installFolder} : defaultInstallFolders();
    folders.documents = documents ? documents : documentsFolder();
    return folders;
}

// Files that do not exist are left out, so the list may be empty. Install folders come before the
// user's file.
std::vector<fs::path> settingFiles(const GameFolders& folders) {
    std::vector<fs::path> files;
    for (const fs::path& folder : folders.install) {
        if (auto file = settingFileIn(folder)) {
            files.push_back(std::move(*file));
        }
    }
    std::error_code ignored;
    if (folders.documents &&
        fs::exists(fs::symlink_status(userSettingFile(*folders.documents), ignored))) {
        files.push_back(userSettingFile(*folders.documents));
    }
    return files;
}

std::optional<std::string> notASettingFile(const fs::path& file) {
    std::error_code error;
    // status follows links, symlink_status does not. A link that leads nowhere shows only when
    // both are asked, and a link to a regular file passes the first test.
    const auto status = fs::status(file, error);
    if (fs::is_regular_file(status)) {
        return std::nullopt;
    }
    if (fs::is_symlink(fs::symlink_status(file, error)) && !fs::exists(status)) {
        const fs::path target = fs::read_symlink(file, error);
        return "a link to " + system::utf8Path(target) + ", which is not there";
    }
    if (fs::is_directory(status)) {
        return "a folder, not the setting file";
    }
    return fs::exists(status) ? "not a file" : "not found";
}

std::optional<std::string> gameFolderProblem(const fs::path& installFolder) {
    std::error_code error;
    // A folder that does not exist is no problem here; enableStatsApi reports the missing setting
    // file instead, with the path it looked for.
    if (fs::is_directory(installFolder, error) || !fs::exists(installFolder, error)) {
        return std::nullopt;
    }
    return "--game-folder " + system::utf8Path(installFolder) +
           " is a file; give the folder the game is installed in, the one holding TAGame";
}

namespace {

struct PlannedEdit {
    fs::path file;
    std::string oldBytes;
    SettingsEdit edit;
};

// The first of file.bak, file.bak2, ... that names nothing yet, so an earlier backup stays.
std::optional<fs::path> freeBackupName(const fs::path& file) {
    // Tries ".bak", then ".bak2", ".bak3" and so on up to kMostBackups. A link that leads nowhere
    // also takes up its name.
    for (int copy = 1; copy <= kMostBackups; ++copy) {
        fs::path backup = file;
        backup += copy == 1 ? ".bak" : ".bak" + std::to_string(copy);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(backup, error))) {
            return backup;
        }
    }
    return std::nullopt;
}

// Keeps the old file as a backup and puts the new one in its place in one step. False, with
// why not, when the file is as it was.
bool replaceKeepingBackup(const PlannedEdit& planned, const FileReplace& replace, fs::path& backup,
                          std::string& failure) {
    // First the backup, then the new file beside the old one, last the swap. The setting file
    // itself is not touched before the swap, and a step that fails removes what the steps before
    // it made.
    const auto freeName = freeBackupName(planned.file);
    if (!freeName) {
        failure = "no free name for its backup (.bak to .bak" + std::to_string(kMostBackups) +
                  " are taken)";
        return false;
    }
    backup = *freeName;
    // Written from the bytes the edit was planned on, so the backup and the edit belong to the
    // same content.
    if (auto written = system::writeNewFile(backup, planned.oldBytes); !written) {
        failure =
            "its backup " + system::utf8Path(backup) + " cannot be written: " + written.error();
        return false;
    }
    std::error_code ignored;
    // In the same folder as the old file, and so normally on the same volume, which a replacement
    // in one step needs.
    fs::path fresh = planned.file;
    fresh += ".scorvane-new";
    if (auto written = system::writeNewFile(fresh, planned.edit.bytes); !written) {
        fs::remove(backup, ignored);
        failure = "cannot be written beside it: " + written.error();
        return false;
    }
    // The new file takes over the old one's permissions before the swap; a failure to do so does
    // not stop the edit.
    fs::permissions(fresh, fs::status(planned.file, ignored).permissions(), ignored);
    if (auto replaced = replace(fresh, planned.file); !replaced) {
        fs::remove(fresh, ignored);
        fs::remove(backup, ignored);
        failure = "cannot be replaced: " + replaced.error();
        return false;
    }
    return true;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

// Reads the file and makes its edit; nothing, with why not, when it is not a setting file the
// edit can keep.
std::optional<PlannedEdit> planEdit(fs::path file, std::uint16_t port, std::string& error) {
    if (auto problem = notASettingFile(file)) {
        error = *std::move(problem);
        return std::nullopt;
    }
    // A link stays a link: the file it names is the one edited.
    std::error_code ignored;
    // From here on the plan holds the resolved path, so the backup lies beside the real file and
    // the swap does not turn the link into a plain file.
    if (fs::is_symlink(file, ignored)) {
        file = fs::canonical(file, ignored);
    }
    PlannedEdit planned{file, {}, {}};
    auto read = system::readFileBounded(file, kLargestSettingFile);
    if (read.failedWith(std::errc::file_too_large)) {
        error = "larger than " + std::to_string(kLargestSettingFile / 1024) +
                " KiB, which no setting file of the game is";
        return std::nullopt;
    }
    if (!read) {
        error = "cannot be read: " + read.error();
        return std::nullopt;
    }
    planned.oldBytes = std::move(*read);
    // Only works out the new bytes. oldBytes is kept next to them for the backup.
    auto edit = switchStreamOn(planned.oldBytes, port, error);
    if (!edit) {
        return std::nullopt;
    }
    planned.edit = std::move(*edit);
    return planned;
}

// The per-user file made where there is none: the section alone, as the game writes it.
std::string freshUserFile(std::uint16_t port) {
    return std::string(kSection) + "\r\n" + std::string(kRateKey) + "=" +
           std::to_string(kRateSwitchedOn) + "\r\n" + std::string(kPortKey) + "=" +
           std::to_string(port) + "\r\n";
}

// Makes the per-user file with its folders; false, with why not, when it cannot.
bool makeUserFile(const fs::path& file, std::uint16_t port, std::string& failure) {
    // Folders that are there already are no error, so this works whether or not the game has made
    // some of them.
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) {
        failure = "its folder cannot be made: " + system::failureOf(error).text;
        return false;
    }
    if (auto written = system::writeNewFile(file, freshUserFile(port)); !written) {
        failure = "cannot be made: " + written.error();
        return false;
    }
    return true;
}

} // namespace

std::optional<fs::path> userFileToMake(const GameFolders& folders) {
    std::error_code ignored;
    // The Documents folder itself has to exist, as only the folders below it are made. This keeps
    // a mistyped --documents-folder from creating a new tree.
    if (!folders.documents || !fs::is_directory(*folders.documents, ignored)) {
        return std::nullopt;
    }
    fs::path file = userSettingFile(*folders.documents);
    // A link that leads nowhere counts as a file that is there, so nothing is made in its place.
    if (fs::exists(fs::symlink_status(file, ignored))) {
        return std::nullopt;
    }
    return file;
}

// Returns 0 when the files are as wanted or could be made so, and 1 on a failure. Runs in stages:
// find the files, plan all edits, make the user's file if there is none, then replace the others
// one by one. Up to the end of planning a failure leaves everything unchanged; after that each
// file succeeds or fails on its own.
int enableStatsApi(const GameFolders& folders, std::uint16_t port, std::ostream& out,
                   std::ostream& err, const FileReplace& replace, std::string_view program) {
    const std::string said = std::string(program) + ": ";
    // A named folder is the only one in the list, so looking at the first is enough.
    if (folders.installNamed && !folders.install.empty()) {
        if (const auto problem = gameFolderProblem(folders.install.front())) {
            err << said << *problem << "; nothing changed" << std::endl;
            return 1;
        }
    }
    const std::vector<fs::path> files = settingFiles(folders);
    const std::optional<fs::path> userFile =
        folders.documents ? std::optional(userSettingFile(*folders.documents)) : std::nullopt;
    // Asked before anything is written; once the file has been made the answer would be nothing.
    const std::optional<fs::path> toMake = userFileToMake(folders);
    const bool installFound =
        std::any_of(folders.install.begin(), folders.install.end(),
                    [](const fs::path& folder) { return settingFileIn(folder).has_value(); });
    // A folder named by --game-folder must hold the game; the default ones may all be missing
    // when the user's file is there or can be made.
    if (!installFound && (folders.installNamed || (!toMake && files.empty()))) {
        err << said << "the game's setting file is not found";
        for (const fs::path& folder : folders.install) {
            err << (folder == folders.install.front() ? " (looked for " : ", ")
                << system::utf8Path(folder / "TAGame" / "Config" / "DefaultStatsAPI.ini");
        }
        err << (folders.install.empty() ? "" : ")")
            << (folders.installNamed ? "" : "; give the game's install folder with --game-folder")
            << "; nothing changed" << std::endl;
        return 1;
    }

    // Every file is read and parsed before any is changed.
    std::vector<PlannedEdit> plans;
    bool allRead = true;
    // Goes on after a file that cannot be used, so that one run names the problems of all files.
    for (const fs::path& file : files) {
        std::string error;
        auto planned = planEdit(file, port, error);
        if (!planned) {
            err << said << system::utf8Path(file) << ": " << error << std::endl;
            allRead = false;
            continue;
        }
        plans.push_back(*std::move(planned));
    }
    if (!allRead) {
        err << said << "nothing changed" << std::endl;
        return 1;
    }
    // The user's file first: it needs no administrator, and once it switches the stream on an
    // install folder that cannot be written is no failure.
    std::stable_partition(plans.begin(), plans.end(), [&](const PlannedEdit& planned) {
        return userFile && planned.file == *userFile;
    });

    int status = 0;
    bool changed = false;
    bool userOn = false;
    if (toMake) {
        std::string failure;
        if (makeUserFile(*toMake, port, failure)) {
            // userOn says that the user's file switches the stream on. It has to be settled before
            // install files are tried, as their failures are judged by it.
            changed = userOn = true;
            out << system::utf8Path(*toMake) << ": made, with " << kRateKey << "="
                << kRateSwitchedOn << " and " << kPortKey << "=" << port << std::endl;
        } else {
            err << said << system::utf8Path(*toMake) << ": " << failure << std::endl;
            // This stays 1 even if an install file is changed below.
            status = 1;
        }
    }
    for (const PlannedEdit& planned : plans) {
        const std::string name = system::utf8Path(planned.file);
        const bool isUserFile = userFile && planned.file == *userFile;
        // Nothing to change means no write and no backup, so a repeated run leaves no further .bak
        // files.
        if (planned.edit.changes.empty()) {
            userOn = userOn || isUserFile;
            out << name << ": the stream is on already, at port " << port << std::endl;
            continue;
        }
        fs::path backup;
        std::string failure;
        if (!replaceKeepingBackup(planned, replace, backup, failure)) {
            // With the user's file in effect, an install file that cannot be replaced is told on
            // out and leaves the status alone. Without it the same failure goes to err and gives
            // status 1.
            if (userOn) {
                out << name << ": left as it is (" << failure
                    << "; writing there needs an administrator); the user's file above "
                       "switches the stream on"
                    << std::endl;
                continue;
            }
            err << said << name << ": " << failure
                << "; it is as it was (a folder below Program Files needs the rights of an "
                   "administrator)"
                << std::endl;
            status = 1;
            continue;
        }
        changed = true;
        userOn = userOn || isUserFile;
        out << name << ": " << joined(planned.edit.changes) << "; the old file is "
            << system::utf8Path(backup) << std::endl;
    }
    if (changed) {
        out << "Restart the game: it reads these settings only when it starts." << std::endl;
    }
    return status;
}

StreamSwitchCheck::StreamSwitchCheck(GameFolders folders, std::ostream& err, std::string program,
                                     std::function<void(bool off)> found)
    : folders_(std::move(folders)), err_(err), program_(std::move(program)),
      found_(std::move(found)) {}

// The lock is held for the whole check, hook and lines included, so checks from two threads run
// one after the other and share saidOff_ safely.
void StreamSwitchCheck::check() {
    const std::lock_guard guard(mutex_);
    std::vector<fs::path> off;
    bool anyOff = false;
    for (const fs::path& file : settingFiles(folders_)) {
        std::string error;
        // The port does not matter here: it shapes only the edit, which is thrown away, and wasOff
        // depends on the rate alone.
        const auto planned = planEdit(file, 0, error);
        if (!planned || !planned->edit.wasOff) {
            // A file that is on, or cannot be read, is forgotten, so it is named again if found
            // off later: off, off, on, off gives two messages.
            saidOff_.erase(file);
            continue;
        }
        anyOff = true;
        // insert tells whether the file is new to the set, so one that stays off is named once and
        // not at every check.
        if (saidOff_.insert(file).second) {
            off.push_back(file);
        }
    }
    if (found_) {
        // Told at every check, changed or not, unlike the lines below.
        found_(anyOff);
    }
    for (const fs::path& file : off) {
        err_ << system::utf8Path(file)
             << ": the game's Stats API is switched off there (PacketSendRate 0 or missing; a game "
                "update may have done so): close the game and run "
             << program_ << " --enable-stats-api to switch it on" << std::endl;
    }
}

} // namespace scorvane::recorder
