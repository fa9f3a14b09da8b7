#include "Season.h"

#include "matchfile/MatchRules.h"

#include <algorithm>
#include <functional>

namespace scorvane::report {

std::uint32_t Season::Table::id(std::string_view text) {
    if (const auto found = ids.find(text); found != ids.end()) {
        return found->second;
    }
    const auto next = static_cast<std::uint32_t>(texts.size());
    ids.emplace(texts.emplace_back(text), next);
    return next;
}

bool Season::add(const std::filesystem::path& path, std::string_view bytes) {
    if (auto reason = parser_.parse(bytes)) {
        skipped_.push_back({path, std::move(*reason)});
        return false;
    }
    matchIdentity(parser_, identity_);
    const auto hash = std::hash<std::string_view>{}(identity_);
    const auto [first, last] = byIdentity_.equal_range(hash);
    if (std::any_of(first, last, [this](const auto& entry) {
            return identity(files_[entry.second]) == identity_;
        })) {
        ++copies_;
        return true;
    }
    const auto fileId = static_cast<std::uint32_t>(files_.size());
    byIdentity_.emplace(hash, fileId);
    files_.push_back({path, parser_.time(), modes_.id(parser_.mode()),
                      static_cast<std::uint32_t>(rows_.size()),
                      static_cast<std::uint32_t>(parser_.players().size()),
                      static_cast<std::uint32_t>(identities_.size()),
                      static_cast<std::uint32_t>(identity_.size()), hasWinner(parser_.players())});
    identities_ += identity_;
    for (const auto& line : parser_.players()) {
        const auto rating = parser_.ratingText(line);
        rows_.push_back({fileId, names_.id(parser_.name(line)),
                         static_cast<std::uint32_t>(ratingTexts_.size()),
                         static_cast<std::uint32_t>(rating.size()), line.stats});
        ratingTexts_ += rating;
    }
    return true;
}

bool Season::read(const std::filesystem::path& path) {
    if (auto read = readMatchFile(path, buffer_); !read) {
        skip(path, read.error());
        return false;
    }
    return add(path, buffer_);
}

void Season::skip(const std::filesystem::path& path, std::string reason) {
    skipped_.push_back({path, std::move(reason)});
}

} // namespace scorvane::report
