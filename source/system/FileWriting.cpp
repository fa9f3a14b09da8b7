/*
 * Writes to standard output through the C stream, which keeps the order of earlier prints, and
 * finishes a file for the writers of each system.
 */
#include "FileWriting.h"

#include "File.h"
#include "FileCalls.h"
#include "SystemError.h"

#include <cerrno>
#include <cstdio>

namespace scorvane::system {

Result<void> writeToStandardOutput(std::string_view bytes) {
    // The flush brings out errors that buffering would hide.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        return errnoFailure(errno);
    }
    return {};
}

namespace detail {

Result<void> fillAndClose(File file, std::string_view bytes) {
    auto written = file.writeAll(bytes);
    // Closed even after a failed write; an error told only at close still counts.
    auto closed = file.close();
    return !written ? written : closed;
}

} // namespace detail

} // namespace scorvane::system
