// Registration of a server's type library: the registry entries under
// HKEY_CLASSES_ROOT\TypeLib that name the library's version, help text and file.
#pragma once

#include "platform/guid.h"

#include <string>

struct TypeLibraryInfo {
    GUID libid;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
    std::string helpString;
};

// TypeLib\{libid}\<major>.<minor> (hexadecimal numbers) = help string, with
// sub-keys <lcid in hexadecimal>\linux = module path, FLAGS = "0" and HELPDIR =
// the module's folder. Registering again replaces the version's entries.
HRESULT registerTypeLibrary(const TypeLibraryInfo& library, const std::string& modulePath);
// Removes the version's entries, and the library's key once no version is left.
HRESULT unregisterTypeLibrary(const TypeLibraryInfo& library);
