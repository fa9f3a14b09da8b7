/*
 * Treats every copy as the first: key and address are ignored, and firstAddress returns nothing
 * without waiting.
 */
#include "OneCopy.h"

namespace scorvane::platform {

struct OneCopy::Names {};

OneCopy::OneCopy(const std::string&) {}
OneCopy::~OneCopy() = default;

bool OneCopy::first() const {
    return true;
}

void OneCopy::announce(const std::string&) {}

std::optional<std::string> OneCopy::firstAddress(std::chrono::milliseconds) const {
    return std::nullopt;
}

} // namespace scorvane::platform
