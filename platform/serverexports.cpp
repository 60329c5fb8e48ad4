// Linked into a plug-in only: kx_add_plugin asks the linker for these four
// symbols, which brings this file in from the platform library; no other
// program refers to them, so none needs a pluginServer().
#include "platform/serverexports.h"

#include "platform/comboundary.h"
#include "platform/servermodule.h"

KX_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    return atComBoundary([&] { return pluginServer().getClassObject(clsid, riid, object); });
}

KX_SERVER_EXPORT HRESULT DllCanUnloadNow()
{
    return atComBoundary([] { return pluginServer().canUnloadNow(); });
}

KX_SERVER_EXPORT HRESULT DllRegisterServer()
{
    return atComBoundary([] { return pluginServer().registerServer(true); });
}

KX_SERVER_EXPORT HRESULT DllUnregisterServer()
{
    return atComBoundary([] { return pluginServer().unregisterServer(true); });
}
