#include "ModuleLoader.h"

#include <cstdint>
#include <exception>
#include <utility>

#ifdef _WIN32
# ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
# endif
# include <windows.h>
#else
# include <dlfcn.h>
#endif

namespace scorvane::sim {

namespace {

#ifdef _WIN32

// The path as UTF-8 when it is valid UTF-8, else in the ANSI code page.
std::wstring widen(const std::string& text) {
    const int length = static_cast<int>(text.size());
    for (const UINT codePage : {UINT{CP_UTF8}, UINT{CP_ACP}}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int size = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
        if (size > 0) {
            std::wstring wide(static_cast<std::size_t>(size), L'\0');
            MultiByteToWideChar(codePage, flags, text.data(), length, wide.data(), size);
            return wide;
        }
    }
    return std::wstring();
}

std::string lastErrorText() {
    const DWORD code = GetLastError();
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length) : "";
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    // The wording differs between Windows versions and Wine; the number does not.
    const std::string number = "error " + std::to_string(code);
    if (text.empty()) {
        return number;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    // Some texts have a place for the file ("%1 is not a valid Win32 application"); the caller
    // names the path already.
    const auto insert = text.find("%1");
    if (insert != std::string::npos) {
        text.replace(insert, 2, "the file");
    }
    return text + " (" + number + ")";
}

#else

std::string lastErrorText(const std::string& path) {
    const char* error = dlerror();
    std::string text = error != nullptr ? error : "unknown error";
    // glibc puts the path in front of its reason; the caller names the path already.
    const std::string prefix = path + ": ";
    if (text.compare(0, prefix.size(), prefix) == 0) {
        text.erase(0, prefix.size());
    }
    return text;
}

#endif

// Keeps a record's text in the host, so the record outlives the module.
const char* keep(const char* text, std::string& store) {
    if (text == nullptr) {
        return nullptr;
    }
    store = text;
    return store.c_str();
}

std::string describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

} // namespace

ModuleLibrary::ModuleLibrary(const std::string& path) : path_(path) {
#ifdef _WIN32
    handle_ = reinterpret_cast<void*>(LoadLibraryW(widen(path).c_str()));
    if (handle_ == nullptr) {
        throw LoadError("cannot load " + path + ": " + lastErrorText());
    }
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        throw LoadError("cannot load " + path + ": " + lastErrorText(path));
    }
#endif
}

ModuleLibrary::~ModuleLibrary() {
    close();
}

void* ModuleLibrary::symbol(const std::string& name) const {
    if (handle_ == nullptr) {
        return nullptr;
    }
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name.c_str()));
#else
    return dlsym(handle_, name.c_str());
#endif
}

void ModuleLibrary::close() {
    if (handle_ == nullptr) {
        return;
    }
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    handle_ = nullptr;
}

LoadedPlugin::LoadedPlugin(const std::string& path, Host& host) : path_(path), library_(path) {
    using BakkesMod::Plugin::BakkesModPlugin;
    using BakkesMod::Plugin::HOST_INTERFACE_VERSION;
    using BakkesMod::Plugin::PluginInfo;

    const auto* record = static_cast<const PluginInfo*>(library_.symbol("exports"));
    if (record == nullptr) {
        throw LoadError(path + ": no \"exports\" record exported");
    }
    if (record->apiBuildVersion != HOST_INTERFACE_VERSION) {
        throw LoadError(path + " declares host interface " +
                        std::to_string(record->apiBuildVersion) + "; this host speaks " +
                        std::to_string(HOST_INTERFACE_VERSION));
    }
    if (record->getPlugin == nullptr) {
        throw LoadError(path + ": the \"exports\" record has no getPlugin function");
    }
    if (record->deleteMe == nullptr) {
        throw LoadError(path + ": the \"exports\" record has no deleteMe function");
    }
    info_ = *record;
    info_.fileName = keep(record->fileName, fileName_);
    info_.className = keep(record->className, className_);
    info_.pluginName = keep(record->pluginName, pluginName_);
    info_.pluginVersion = keep(record->pluginVersion, pluginVersion_);

    // The module's exceptions are turned into text before the module goes: their type and
    // destructor live in it.
    std::exception_ptr failure;
    try {
        const std::uintptr_t address = info_.getPlugin();
        if (address != 0) {
            plugin_ = *reinterpret_cast<const std::shared_ptr<BakkesModPlugin>*>(address);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || !plugin_) {
        const std::string reason = failure ? "getPlugin failed: " + describe(std::move(failure))
                                           : "getPlugin returned no plug-in";
        plugin_.reset();
        try {
            info_.deleteMe();
        } catch (...) {
            // the reason above matters more
        }
        throw LoadError(path + ": " + reason);
    }

    plugin_->cvarManagerRef = host.cvarManager();
    plugin_->gameWrapperRef = host.gameWrapper();
    loaded_ = true;
    try {
        plugin_->onLoad();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // onUnload gets its chance to undo what onLoad did before the module goes.
        const std::string reason = describe(std::move(failure));
        try {
            unload();
        } catch (const LoadError&) {
            // the onLoad failure is the one to report
        }
        throw LoadError(path + ": onLoad failed: " + reason);
    }
}

LoadedPlugin::~LoadedPlugin() {
    try {
        unload();
    } catch (...) {
        // a destructor reports nothing; unload() called directly does
    }
}

const BakkesMod::Plugin::PluginInfo& LoadedPlugin::info() const {
    return info_;
}

void LoadedPlugin::unload() {
    if (!loaded_) {
        return;
    }
    loaded_ = false;
    std::string failure;
    try {
        plugin_->onUnload();
    } catch (...) {
        failure = "onUnload failed: " + describe(std::current_exception());
    }
    try {
        info_.deleteMe();
    } catch (...) {
        if (failure.empty()) {
            failure = "deleteMe failed: " + describe(std::current_exception());
        }
    }
    plugin_.reset();
    library_.close();
    if (!failure.empty()) {
        throw LoadError(path_ + ": " + failure);
    }
}

} // namespace scorvane::sim
