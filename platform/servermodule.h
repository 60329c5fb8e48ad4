// The in-process server module: its lock count, its object map and its
// registration, behind the four exports of a plug-in (serverexports.h).
#pragma once

#include "platform/combase.h"
#include "platform/typelibrary.h"

#include <string>
#include <vector>

// The module's lock count: one per live object of the module and per
// LockServer(TRUE). The engine is linked into each plug-in with local symbol
// binding, so every plug-in counts on its own.
void lockModule();
void unlockModule();
LONG moduleLockCount();

// One creatable class of the server: its class identifier, the function that
// makes instances (createComObject<T> for the usual class) and its
// registration script (registrar.h; %MODULE% is the module's path).
struct ObjectMapEntry {
    CLSID clsid;
    ClassCreator creator;
    std::string registrationScript;
};

class ServerModule {
public:
    ServerModule(HMODULE module, std::vector<ObjectMapEntry> objects, TypeLibraryInfo typeLibrary);

    // S_OK when the lock count is 0, otherwise S_FALSE.
    HRESULT canUnloadNow() const;
    // A new class factory for the class; CLASS_E_CLASSNOTAVAILABLE for a class
    // not in the object map.
    HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** object) const;
    // Runs every class's script, in map order, then registers the type library;
    // stops at the first failure and returns it.
    HRESULT registerServer(bool withTypeLibrary) const;
    // Runs every script in removal mode, then removes the type library.
    HRESULT unregisterServer(bool withTypeLibrary) const;

private:
    HRESULT runScripts(bool registering) const;

    HMODULE module_;
    std::vector<ObjectMapEntry> objects_;
    TypeLibraryInfo typeLibrary_;
};
