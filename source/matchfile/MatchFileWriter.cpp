#include "MatchFileWriter.h"

#include "CsvFormat.h"
#include "LocalTime.h"

#include <fstream>
#include <string>

namespace scorvane {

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
            makeFolder(dateFolder, folderMade);
            makeFolder(fileFolder, folderMade);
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
    for (const MatchRow& row : match.rows) {
        appendRow(bytes, stamps.time, match.gameMode, row.record, row.win);
    }

    makeDatedFolders();
    std::ofstream file(result.path);
    if (!file.is_open()) {
        // The save path may be new, and deeper than one level: make its missing folders, then
        // the dated ones inside, and open once more. Trying the file first keeps a save folder
        // that exists free of any extra call.
        makeFolderLevels(savePath, folderMade);
        makeDatedFolders();
        file.open(result.path);
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    result.written = !file.fail();
    return result;
}

} // namespace scorvane
