/*
 * Ties the module's lifetime to its owner: destruction unloads it, and move assignment unloads the
 * old module before taking the other's handle.
 */
#include "SharedLibrary.h"

namespace scorvane::system {

SharedLibrary::~SharedLibrary() {
    close();
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

} // namespace scorvane::system
