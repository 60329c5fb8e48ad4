// The four functions a plug-in exports, as the host and CoCreateInstance call
// them. The platform defines them (serverexports.cpp) to forward to the
// plug-in's server, which each plug-in defines once as pluginServer();
// kx_add_plugin (CMake) links them in and keeps every other symbol of the
// plug-in local.
#pragma once

#include "platform/guid.h"

class ServerModule;

#define KX_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

KX_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
KX_SERVER_EXPORT HRESULT DllCanUnloadNow();
KX_SERVER_EXPORT HRESULT DllRegisterServer();
KX_SERVER_EXPORT HRESULT DllUnregisterServer();

// The plug-in's server, made on first use and kept until the module unloads.
const ServerModule& pluginServer();

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
// DllCanUnloadNow, DllRegisterServer and DllUnregisterServer.
using DllServerFunction = HRESULT (*)();
