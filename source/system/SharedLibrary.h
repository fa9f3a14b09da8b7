#pragma once

#include "Result.h"

#include <string>

namespace scorvane::system {

// A loaded module (a DLL, a shared object), unloaded when this goes.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) {
        other.handle_ = nullptr;
    }
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the module at path (UTF-8, or on Windows the ANSI code page when it is not UTF-8).
    // The failure names no path: the caller does.
    static Result<SharedLibrary> load(const std::string& path);

    // The address the module exports under name, or null.
    void* symbol(const std::string& name) const;
    // Unloads the module now.
    void close();
    bool isLoaded() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

// What a module's file name ends in here: ".dll" or ".so".
extern const char* const kSharedLibrarySuffix;

} // namespace scorvane::system
