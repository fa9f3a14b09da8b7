/*
 * Tray without an icon: callbacks are dropped and calls do nothing.
 */
#include "Tray.h"

namespace scorvane::platform {

// Empty but complete, as unique_ptr needs a complete type to delete it.
struct Tray::Window {};

Tray::Tray(std::function<void(TrayCommand)>, std::function<bool()>, std::function<bool()>) {}
Tray::~Tray() = default;

bool Tray::shown() const {
    return false;
}

void Tray::show(TrayState, const std::string&) {}

void Tray::notify(const std::string&, const std::string&) {}

void* Tray::window() const {
    return nullptr;
}

} // namespace scorvane::platform
