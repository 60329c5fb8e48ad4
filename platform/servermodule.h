// The in-process server module: its lock count, its object map and its
// registration, behind the four exports of a plug-in (serverexports.h).
#pragma once

#include "platform/combase.h"
#include "platform/typelibrary.h"

#include <map>
#include <string>
#include <vector>

// The module's lock count: one per live object of the module and per
// LockServer(TRUE). The engine is linked into each plug-in with local symbol
// binding, so every plug-in counts on its own.
void lockModule();
void unlockModule();
LONG moduleLockCount();

// One class of the server: its class identifier, the function that makes
// instances (createComObject<T> for the usual class), its registration script
// (registrar.h) and the texts of the script's %NAME% replacements besides
// %MODULE%, the module's path. A class without a creator is registered, but this
// build makes none of its objects: its class object is CLASS_E_CLASSNOTAVAILABLE.
struct ObjectMapEntry {
    CLSID clsid;
    ClassCreator creator;
    std::string registrationScript;
    std::map<std::string, std::string> replacements = {};
};

// A component category that a class of the server implements. Registering the
// server registers it first, and goes on whatever that gives; unregistering
// the server leaves it.
struct ImplementedCategory {
    CLSID clsid;
    CATID catid;
    std::u16string description;
};

class ServerModule {
public:
    ServerModule(HMODULE module, std::vector<ObjectMapEntry> objects, TypeLibraryInfo typeLibrary,
                 std::vector<ImplementedCategory> categories = {});

    // S_OK when the lock count is 0, otherwise S_FALSE.
    HRESULT canUnloadNow() const;
    // A new class factory for the class; CLASS_E_CLASSNOTAVAILABLE for a class
    // not in the object map.
    HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** object) const;
    // Registers the categories, then runs every class's script, in map order,
    // then registers the type library; stops at the first failure of a script
    // or of the library and returns it.
    HRESULT registerServer(bool withTypeLibrary) const;
    // Runs every script in removal mode, then removes the type library.
    HRESULT unregisterServer(bool withTypeLibrary) const;

private:
    HRESULT runScripts(bool registering) const;

    HMODULE module_;
    std::vector<ObjectMapEntry> objects_;
    TypeLibraryInfo typeLibrary_;
    std::vector<ImplementedCategory> categories_;
};
