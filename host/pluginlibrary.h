// A plug-in file loaded into the host for its four exports, as a registration
// tool or CoCreateInstance loads it.
#pragma once

#include "platform/serverexports.h"

#include <stdexcept>
#include <string>

class PluginError : public std::runtime_error {
public:
    explicit PluginError(const std::string& message) : std::runtime_error(message) {}
};

class PluginLibrary {
public:
    // Loads the file by its absolute path, so that the module names itself by
    // that path. A file that cannot be loaded, or lacks one of the four exports,
    // is a PluginError naming the file and the reason.
    explicit PluginLibrary(const std::string& path);
    // Unloading only drops this load: CoCreateInstance keeps a plug-in it has
    // loaded until CoFreeUnusedLibraries finds it unused.
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& path() const { return path_; }

    HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** object) const;
    HRESULT canUnloadNow() const;
    HRESULT registerServer() const;
    HRESULT unregisterServer() const;

private:
    template <class Function>
    Function entry(const char* name) const;

    std::string path_;
    void* library_;
    DllGetClassObjectFunction getClassObject_;
    DllServerFunction canUnloadNow_;
    DllServerFunction registerServer_;
    DllServerFunction unregisterServer_;
};
