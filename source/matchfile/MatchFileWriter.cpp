#include "MatchFileWriter.h"

#include "CsvFormat.h"
#include "LocalTime.h"
#include "system/PathText.h"

#include <string>
#include <system_error>
#include <utility>

namespace scorvane {

namespace {

// Names tried for one match beside its own before it counts as not written.
constexpr int kMostNamesTaken = 999;

} // namespace

std::string withSystemLineEnds(std::string text) {
    return system::withSystemLineEnds(std::move(text));
}

std::string matchFileName(std::string_view stamp, std::string_view gameMode, std::int32_t ownScore,
                          std::int32_t opponentScore) {
    std::string name(stamp);
    name += '_';
    name += fileNameSafe(gameMode);
    name += ownScore > opponentScore ? "_WIN_" : "_LOSS_";
    name += std::to_string(ownScore);
    name += '-';
    name += std::to_string(opponentScore);
    name += ".csv";
    return name;
}

std::string modeFolderName(std::string_view gameMode) {
    std::string folder = fileNameSafe(gameMode);
    for (auto last = folder.rbegin(); last != folder.rend() && (*last == '.' || *last == ' ');
         ++last) {
        *last = '_';
    }
    return folder;
}

MatchFileResult writeMatchFile(const MatchFileRequest& match, const FolderMade& folderMade) {
    const LocalStamps stamps = localStamps(match.endedAt);
    const std::string savePath(match.savePath);
    const std::string dateFolder = match.inFolders ? savePath + stamps.date + '/' : "";
    const std::string fileFolder =
        match.inFolders ? dateFolder + modeFolderName(match.gameMode) + '/' : savePath;
    const auto makeDatedFolders = [&] {
        if (match.inFolders) {
            makeFolder(dateFolder, folderMade, match.pathText);
            makeFolder(fileFolder, folderMade, match.pathText);
        }
    };

    MatchFileResult result;
    result.path = fileFolder +
                  matchFileName(stamps.time, match.gameMode, match.ownScore, match.opponentScore);
    // Every line in one text and one write.
    std::string bytes(kCsvHeader);
    bytes += '\n';
    bytes.reserve(bytes.size() +
                  match.rows.size() * (stamps.time.size() + match.gameMode.size() + 96));
    for (const PlayerRecord& row : match.rows) {
        appendRow(bytes, stamps.time, match.gameMode, row);
    }

    bytes = withSystemLineEnds(std::move(bytes));

    const bool replace = !match.keepWhatIsThere;
    const auto writeAt = [&](const std::string& path) {
        return writeFileBytes(path, bytes, match.pathText, replace);
    };
    // Something at the name already, which only a match that keeps what is there is told.
    const auto taken = [](const system::Result<void>& outcome) {
        return outcome.failedWith(std::errc::file_exists);
    };
    makeDatedFolders();
    auto outcome = writeAt(result.path);
    if (!outcome && !taken(outcome)) {
        // The save path may be new, and deeper than one level: make its missing folders, then
        // the dated ones inside, and write once more. Trying the file first keeps a save
        // folder that exists free of any extra call.
        makeFolderLevels(savePath, folderMade, match.pathText);
        makeDatedFolders();
        outcome = writeAt(result.path);
    }
    const std::string firstName = result.path;
    const std::string stem = firstName.substr(0, firstName.size() - 4); // without ".csv"
    for (int copy = 2; !replace && taken(outcome) && copy <= kMostNamesTaken; ++copy) {
        result.path = stem + '_' + std::to_string(copy) + ".csv";
        outcome = writeAt(result.path);
    }
    if (!replace && taken(outcome)) {
        result.path = firstName;
        result.failure = "the names up to _" + std::to_string(kMostNamesTaken) + " are taken";
    } else if (!outcome) {
        result.failure = outcome.error();
    }
    result.written = outcome.ok();
    return result;
}

} // namespace scorvane
