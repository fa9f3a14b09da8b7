#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace scorvane::platform {

// One copy of a program per user and key (its save folder): a later copy started while the
// first runs learns where the first serves its pages. On Windows, through objects named in the
// user's session; elsewhere every copy is the first (the save folder's lock rules there).
class OneCopy {
public:
    explicit OneCopy(const std::string& key);
    ~OneCopy();
    OneCopy(const OneCopy&) = delete;
    OneCopy& operator=(const OneCopy&) = delete;

    // False when another copy with the same key runs for this user.
    bool first() const;
    // In the first copy: where its pages are, for a later copy to open. Safe from any thread.
    void announce(const std::string& address);
    // In a later copy: the first one's address, waiting up to limit for it to announce one;
    // nothing when it has not.
    std::optional<std::string> firstAddress(std::chrono::milliseconds limit) const;

private:
    struct Names;
    std::unique_ptr<Names> names_;
};

} // namespace scorvane::platform
