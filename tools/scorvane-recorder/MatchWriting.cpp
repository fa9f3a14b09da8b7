#include "MatchWriting.h"

#include "StatsApiSettings.h"
#include "Utf8.h"

#include <cstdlib>
#include <filesystem>

#if !defined(_WIN32)
# include <pwd.h>
# include <unistd.h>
#endif

namespace scorvane::recorder {

namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The user's Documents on Windows, the home folder elsewhere; empty when the system has none.
std::string userFolder() {
#if defined(_WIN32)
    const auto documents = documentsFolder();
    return documents ? platform::utf8Path(*documents) : "";
#else
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
#endif
}

} // namespace

std::string defaultSaveFolder() {
    const std::string base = userFolder();
    return base.empty() ? asSaveFolder("Scorvane") : asSaveFolder(asSaveFolder(base) + "Scorvane");
}

std::optional<std::string> writeEndedMatch(const EndedMatch& match, const std::string& savePath,
                                           bool structure, std::ostream& out) {
    MatchFileRequest request;
    request.savePath = savePath;
    request.inFolders = structure;
    request.endedAt = match.endedAt;
    request.gameMode = match.gameMode;
    request.rows = match.rows;
    request.ownScore = match.ownScore;
    request.opponentScore = match.otherScore;
    request.pathText = PathText::utf8;
    request.keepWhatIsThere = true;
    const MatchFileResult result = writeMatchFile(request, [&](const std::string& folder) {
        out << folder << " directory created" << std::endl;
    });
    if (!result.written) {
        return result.path + " could not be written";
    }
    out << result.path << std::endl;
    return std::nullopt;
}

std::string asSaveFolder(std::string folder) {
    if (folder.empty()) {
        return std::string(".") + kSeparator;
    }
    const char last = folder.back();
    if (last != '/' && last != kSeparator) {
        folder += kSeparator;
    }
    return folder;
}

} // namespace scorvane::recorder
