/*
 * Loads a plug-in with dlopen under its normalized absolute path and looks up its four exports
 * once at construction, so each public method just calls through a stored function pointer; the
 * destructor closes the load.
 */
#include "host/pluginlibrary.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

std::string absolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace

// path_ is declared before library_, so it already holds the absolute path when dlopen reads it;
// RTLD_NOW makes unresolved symbols fail here rather than at a later call.
PluginLibrary::PluginLibrary(const std::string& path)
    : path_(absolutePath(path)), library_(dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (!library_) {
        const char* reason = dlerror();
        throw PluginError(path + ": cannot be loaded: " + (reason ? reason : "unknown reason"));
    }
    try {
        getClassObject_ = entry<DllGetClassObjectFunction>("DllGetClassObject");
        canUnloadNow_ = entry<DllServerFunction>("DllCanUnloadNow");
        registerServer_ = entry<DllServerFunction>("DllRegisterServer");
        unregisterServer_ = entry<DllServerFunction>("DllUnregisterServer");
    } catch (...) {
        // A constructor that throws gets no destructor call, so a missing export must close the
        // load here before the PluginError is rethrown.
        dlclose(library_);
        throw;
    }
}

PluginLibrary::~PluginLibrary()
{
    dlclose(library_);
}

template <class Function>
Function PluginLibrary::entry(const char* name) const
{
    void* symbol = dlsym(library_, name);
    if (!symbol)
        throw PluginError(path_ + ": not a plug-in: it does not export " + name);
    return reinterpret_cast<Function>(symbol);
}

HRESULT PluginLibrary::getClassObject(REFCLSID clsid, REFIID riid, void** object) const
{
    return getClassObject_(clsid, riid, object);
}

HRESULT PluginLibrary::canUnloadNow() const
{
    return canUnloadNow_();
}

HRESULT PluginLibrary::registerServer() const
{
    return registerServer_();
}

HRESULT PluginLibrary::unregisterServer() const
{
    return unregisterServer_();
}
