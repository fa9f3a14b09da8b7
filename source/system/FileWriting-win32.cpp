/*
 * Looks at, makes, fills and replaces files on Windows. Writing goes through C runtime descriptors
 * wrapped in a File, while attributes, deletion, folders and the final move use Win32 calls. The
 * two report errors differently, so a failed _wopen is read from errno and a failed Win32 call
 * from GetLastError().
 */
#include "FileWriting.h"

#include "File.h"
#include "FileCalls.h"
#include "SystemError.h"

#include <windows.h>

#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace scorvane::system {

namespace {

Result<File> openForWriting(const std::filesystem::path& path, int flags) {
    // Without _O_BINARY the runtime would write each \n as \r\n. The permission flags count only
    // when a file is made; leaving out _S_IWRITE would make it read-only.
    const int descriptor =
        _wopen(path.c_str(), _O_WRONLY | _O_BINARY | flags, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        return errnoFailure(errno);
    }
    return File(descriptor);
}

} // namespace

FileAtPath lookAt(const std::filesystem::path& path, std::size_t startBytes) {
    FileAtPath found;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass for a folder.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        found.kind = FileAtPath::Kind::folder;
        return found;
    }
    auto file = openForReading(path);
    const auto status = file ? statusOf(*file) : Result<FileStatus>(file.failure());
    // What cannot be opened or examined keeps the kind nothing.
    if (!status) {
        return found;
    }
    if (status->kind != FileKind::regularFile) {
        found.kind = FileAtPath::Kind::stream;
        return found;
    }
    found.kind = FileAtPath::Kind::regularFile;
    auto start = file->readUpTo(startBytes);
    // A failed read leaves start empty, and the file still counts as a regular one.
    if (start) {
        found.start = std::move(*start);
    }
    return found;
}

Result<void> createFile(const std::filesystem::path& path, std::string_view bytes) {
    // A new file is made with CREATE_NEW, which a link of that name fails too.
    auto file = openForWriting(path, _O_CREAT | _O_EXCL);
    if (!file) {
        // A folder of that name is refused as access denied: it is there all the same.
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            // Whatever errno said, a name already in use is reported as EEXIST, so a caller has
            // one code to test for.
            return errnoFailure(EEXIST);
        }
        return file.failure();
    }
    auto written = detail::fillAndClose(std::move(*file), bytes);
    // fillAndClose() has closed the file by now; an open descriptor from _wopen would make
    // DeleteFileW fail.
    if (!written) {
        DeleteFileW(path.c_str());
    }
    return written;
}

Result<void> overwriteFile(const std::filesystem::path& path, std::string_view bytes) {
    auto file = openForWriting(path, _O_CREAT | _O_TRUNC);
    if (!file) {
        return file.failure();
    }
    return detail::fillAndClose(std::move(*file), bytes);
}

Result<void> writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
    // DeleteFileW removes a link itself; what is still there after it makes the create fail.
    DeleteFileW(path.c_str());
    return createFile(path, bytes);
}

Result<void> writeToStream(const std::filesystem::path& path, std::string_view bytes) {
    // With no _O_CREAT, a path that is not there fails and no file is made.
    auto file = openForWriting(path, 0);
    if (!file) {
        return file.failure();
    }
    return detail::fillAndClose(std::move(*file), bytes);
}

Result<File> openForAppending(const std::filesystem::path& path) {
    // A link is a reparse point; the open below would follow it.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A missing file skips both refusals and is made by the open below.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return failureOf(std::errc::too_many_symbolic_link_levels);
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return failureOf(std::errc::is_a_directory);
        }
    }
    const int descriptor =
        _wopen(path.c_str(), _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        return errnoFailure(errno);
    }
    File file(descriptor);
    // The handle still belongs to the descriptor, so it is only borrowed here and must not be
    // closed by itself.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    // Pipes and consoles have other types and are refused.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return failureOf(std::errc::invalid_argument);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        return lastSystemFailure();
    }
    // A second hard link makes this 2, and adding here would change the file under its other name
    // too.
    if (information.nNumberOfLinks > 1) {
        return failureOf(std::errc::too_many_links);
    }
    return file;
}

Result<void> makeFolder(const std::filesystem::path& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr)) {
        return lastSystemFailure();
    }
    return {};
}

Result<void> replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // A browser reading the old page may hold it open for a moment without sharing it.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            return {};
        }
        const DWORD error = GetLastError();
        // Attempts run from 0 to 10, which makes eleven moves with ten sleeps of 20 ms between
        // them: a file held open throughout fails after about 200 ms. Any other error is returned
        // at once.
        if (attempt == 10 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
            return failureOf(std::error_code(static_cast<int>(error), std::system_category()));
        }
        Sleep(20);
    }
}

} // namespace scorvane::system
