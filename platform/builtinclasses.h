// The platform's own components and the registry's in-process servers, as
// CoCreateInstance reaches them. Internal to the platform layer.
#pragma once

#include "platform/combase.h"

// The creator of a platform component, or an empty function for any other class.
ClassCreator findBuiltinClass(REFCLSID clsid);

// Creates an object through the shared library that the registry names for the
// class (InprocServer32); REGDB_E_CLASSNOTREG when the class is not registered.
HRESULT createFromInprocServer(REFCLSID clsid, IUnknown* outer, REFIID riid, void** object);
// Unloads the servers whose DllCanUnloadNow answers S_OK.
void freeUnusedInprocServers();
