// The four functions a plug-in exports, as the host and CoCreateInstance call
// them. A plug-in defines them with KX_SERVER_EXPORT; kx_add_plugin (CMake)
// keeps every other symbol of the plug-in local.
#pragma once

#include "platform/guid.h"

#define KX_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

KX_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
KX_SERVER_EXPORT HRESULT DllCanUnloadNow();
KX_SERVER_EXPORT HRESULT DllRegisterServer();
KX_SERVER_EXPORT HRESULT DllUnregisterServer();

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
// DllCanUnloadNow, DllRegisterServer and DllUnregisterServer.
using DllServerFunction = HRESULT (*)();
