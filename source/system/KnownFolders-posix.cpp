/*
 * Finds the user's folder from HOME or else the account record, and the program's folder from
 * /proc or else argv0. The folders named by KnownFolder always fail here.
 */
#include "KnownFolders.h"

#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace scorvane::system {

Result<std::filesystem::path> knownFolder(KnownFolder) {
    return failureOf(std::errc::no_such_file_or_directory);
}

Result<std::filesystem::path> userFolder() {
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home);
    }
    const passwd* user = getpwuid(getuid());
    // getpwuid() returns storage that a later call may overwrite, so pw_dir is copied into a path
    // at once.
    if (user != nullptr && user->pw_dir != nullptr && *user->pw_dir != '\0') {
        return std::filesystem::path(user->pw_dir);
    }
    return failureOf(std::errc::no_such_file_or_directory);
}

Result<std::filesystem::path> programFolder(const char* argv0) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        return self.parent_path();
    }
    // No /proc: the program was started by this path, relative to the folder started in.
    const std::filesystem::path started = std::filesystem::absolute(argv0, error);
    if (error) {
        return failureOf(error);
    }
    // Started as bin/tool in /srv, the program gets /srv/bin.
    return started.parent_path();
}

} // namespace scorvane::system
