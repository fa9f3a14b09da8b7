/*
 * Turns single system calls into whole operations on an owned descriptor: interrupted calls are
 * repeated, and short reads and writes are continued until done. Ownership moves through
 * release(), which leaves -1 behind so that one File closes each descriptor.
 */
#include "File.h"

#include "FileCalls.h"
#include "SystemError.h"

#include <cerrno>

namespace scorvane::system {

File::~File() {
    if (isOpen()) {
        calls::close(descriptor_);
    }
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (isOpen()) {
            calls::close(descriptor_);
        }
        descriptor_ = other.release();
    }
    return *this;
}

Result<std::size_t> File::readSome(char* into, std::size_t room) {
    for (;;) {
        const long long got = calls::readSome(descriptor_, into, room);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return errnoFailure(errno);
        }
    }
}

Result<void> File::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const long long wrote = calls::writeSome(descriptor_, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing is told as EIO, since repeating it might never end.
        if (wrote <= 0) {
            return errnoFailure(wrote < 0 ? errno : EIO);
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return {};
}

Result<std::string> File::readUpTo(std::size_t most) {
    std::string bytes(most, '\0');
    std::size_t got = 0;
    while (got < most) {
        auto part = readSome(bytes.data() + got, most - got);
        if (!part) {
            return part.failure();
        }
        // Zero bytes means the end of the file: with most 10 and 4 bytes left, the result is cut
        // to 4.
        if (*part == 0) {
            break;
        }
        got += *part;
    }
    bytes.resize(got);
    return bytes;
}

Result<void> File::close() {
    if (!isOpen()) {
        return {};
    }
    // Released first, so the destructor does not close the same number again, even when this close
    // fails.
    if (calls::close(release()) != 0) {
        return errnoFailure(errno);
    }
    return {};
}

} // namespace scorvane::system
