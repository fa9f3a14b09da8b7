/*
 * Loads match files into flat tables that refer to each other by index. read brings a file into a
 * buffer that is used again for the next one, and add parses the bytes and appends one file record
 * and its player rows. A file that fails at either step leaves only an entry with the reason in
 * skipped_.
 */
#include "Season.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scorvane::report {
namespace {

std::string errorText(int number) {
    return std::generic_category().message(number);
}

// Closes the file however reading it ends.
struct FileHandle {
    int fd;
    ~FileHandle() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

} // namespace

std::uint32_t Season::Table::id(std::string_view text) {
    if (const auto found = ids.find(text); found != ids.end()) {
        return found->second;
    }
    // Ids count up from 0 in order of first appearance and equal the text's position in texts, so
    // the size is taken before the text is added.
    const auto next = static_cast<std::uint32_t>(texts.size());
    ids.emplace(texts.emplace_back(text), next);
    return next;
}

bool Season::add(const std::filesystem::path& path, std::string_view bytes) {
    if (auto reason = parser_.parse(bytes)) {
        skipped_.push_back({path, std::move(*reason)});
        return false;
    }
    // Both this index and the first row number below are the sizes before anything is appended. A
    // file's rows lie next to each other, so a start and a count describe them.
    const auto fileId = static_cast<std::uint32_t>(files_.size());
    files_.push_back({path, parser_.time(), modes_.id(parser_.mode()),
                      static_cast<std::uint32_t>(rows_.size()),
                      static_cast<std::uint32_t>(parser_.players().size())});
    for (const auto& line : parser_.players()) {
        const auto rating = parser_.ratingText(line);
        // The rating's text is kept as offset and length in one long string: with 12 characters
        // stored, "987.25" gets offset 12 and length 6. The offset must be taken before the
        // append.
        rows_.push_back({fileId, names_.id(parser_.name(line)),
                         static_cast<std::uint32_t>(ratingTexts_.size()),
                         static_cast<std::uint32_t>(rating.size()), line.stats});
        ratingTexts_ += rating;
    }
    return true;
}

bool Season::read(const std::filesystem::path& path) {
    const FileHandle file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat status {};
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
        skipped_.push_back({path, "cannot read: " + errorText(errno)});
        return false;
    }
    if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > kLargestFile) {
        skipped_.push_back({path, "too large for a match file"});
        return false;
    }
    // One read for the whole file as a rule; the loop covers a file that grows meanwhile.
    buffer_.resize(static_cast<std::size_t>(status.st_size) + 1);
    // The buffer has one byte more than the file's size, so a file of 1000 bytes leaves room for
    // the read that returns 0 and ends the loop without growing. It also means an empty file
    // starts with a buffer that doubling can enlarge.
    std::size_t size = 0;
    for (;;) {
        if (size == buffer_.size()) {
            if (size > kLargestFile) {
                skipped_.push_back({path, "too large for a match file"});
                return false;
            }
            buffer_.resize(size * 2);
        }
        const ssize_t got = ::read(file.fd, buffer_.data() + size, buffer_.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            skipped_.push_back({path, "cannot read: " + errorText(errno)});
            return false;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    return add(path, std::string_view(buffer_).substr(0, size));
}

} // namespace scorvane::report
