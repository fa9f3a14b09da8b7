/*
 * Loads a plug-in module and takes it through its life. Constructing a LoadedPlugin opens the
 * library, checks and copies its "exports" record, fetches the plug-in, hands it the host's
 * managers and calls onLoad. unload goes the other way: onUnload, deleteMe, release of the
 * plug-in, then closing the library, which must come last because the plug-in's code lives in it.
 * Failures on the way reach the caller as LoadError, with the module's own exceptions turned into
 * text.
 */
#include "ModuleLoader.h"

#include <cstdint>
#include <exception>
#include <utility>

namespace scorvane::sim {

namespace {

// Keeps a record's text in the host, so the record outlives the module.
const char* keep(const char* text, std::string& store) {
    if (text == nullptr) {
        return nullptr;
    }
    store = text;
    return store.c_str();
}

// Rethrowing is the way to get at what an exception_ptr holds. The message is copied into a
// string, so nothing of the exception is needed afterwards.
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
    auto loaded = system::SharedLibrary::load(path);
    if (!loaded) {
        throw LoadError("cannot load " + path + ": " + loaded.error());
    }
    library_ = std::move(*loaded);
}

// Also runs after unload has closed the library, so closing has to tolerate a second call.
ModuleLibrary::~ModuleLibrary() {
    close();
}

void* ModuleLibrary::symbol(const std::string& name) const {
    return library_.symbol(name);
}

void ModuleLibrary::close() {
    library_.close();
}

LoadedPlugin::LoadedPlugin(const std::string& path, Host& host) : path_(path), library_(path) {
    using BakkesMod::Plugin::BakkesModPlugin;
    using BakkesMod::Plugin::HOST_INTERFACE_VERSION;
    using BakkesMod::Plugin::PluginInfo;

    const auto* record = static_cast<const PluginInfo*>(library_.symbol("exports"));
    if (record == nullptr) {
        throw LoadError(path + ": no \"exports\" record exported");
    }
    // Checked before the rest of the record is used, since a module built for another interface
    // version may lay it out differently.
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
    // The copy and its kept texts can still be read through info after the library is closed. The
    // function pointers in it still point into the module and must not be called then.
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
            // The address is that of a shared_ptr; copying it makes the host a co-owner of the
            // plug-in.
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

    // The managers are set before onLoad so that it can use them. loaded_ is set before it too, as
    // unload does nothing without it and must clean up when onLoad throws: the destructor does not
    // run for a constructor that failed.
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
    // Cleared first, so a second unload or the destructor does not call onUnload and deleteMe
    // again, even when this call throws.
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
        // The first failure is the one reported; a later one from deleteMe does not replace it.
        if (failure.empty()) {
            failure = "deleteMe failed: " + describe(std::current_exception());
        }
    }
    // The host's share goes while the module is still loaded, since the plug-in's destructor is
    // module code. The throw waits until after the close, so a failing onUnload does not leave the
    // library open.
    plugin_.reset();
    library_.close();
    if (!failure.empty()) {
        throw LoadError(path_ + ": " + failure);
    }
}

} // namespace scorvane::sim
