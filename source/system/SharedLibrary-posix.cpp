/*
 * Loads, searches and unloads modules through the dlopen family, with a null handle_ meaning that
 * nothing is loaded.
 */
#include "SharedLibrary.h"

#include <dlfcn.h>

namespace scorvane::system {

const char* const kSharedLibrarySuffix = ".so";

Result<SharedLibrary> SharedLibrary::load(const std::string& path) {
    SharedLibrary library;
    // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
    // keeps the module's symbols from serving modules loaded later.
    library.handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.handle_ != nullptr) {
        return library;
    }
    // dlerror clears its message when read, so it is called once and kept.
    const char* error = dlerror();
    std::string text = error != nullptr ? error : "unknown error";
    // glibc puts the path in front of its reason; the caller names the path already.
    const std::string prefix = path + ": ";
    if (text.compare(0, prefix.size(), prefix) == 0) {
        text.erase(0, prefix.size());
    }
    return Failure{std::make_error_code(std::errc::invalid_argument), text};
}

void* SharedLibrary::symbol(const std::string& name) const {
    return handle_ != nullptr ? dlsym(handle_, name.c_str()) : nullptr;
}

void SharedLibrary::close() {
    if (handle_ != nullptr) {
        dlclose(handle_);
        // Nulling the handle lets the destructor call close() again without a second dlclose.
        handle_ = nullptr;
    }
}

} // namespace scorvane::system
