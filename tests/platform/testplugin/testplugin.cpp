// A small in-process server built like the deliverables: one class, its
// registration script, a type library, a component category, four exports.
#include "tests/platform/testplugin/testcomponent.h"

#include "platform/bstr.h"
#include "platform/componentcategories.h"
#include "platform/comobject.h"
#include "platform/comptr.h"
#include "platform/module.h"
#include "platform/serverexports.h"
#include "platform/servermodule.h"
#include "platform/widestring.h"

namespace {

LONG counter = 0;

class TestComponent final : public ComObject<TestComponent, ITestComponent> {
public:
    HRESULT GetModulePath(BSTR* path) override
    {
        if (!path)
            return E_POINTER;
        *path = CComBSTR(utf8ToWide(moduleFileName(currentModule()))).Detach();
        return S_OK;
    }
    HRESULT NextCount(LONG* value) override
    {
        if (!value)
            return E_POINTER;
        *value = ++counter;
        return S_OK;
    }
};

const char kRegistrationScript[] = R"(
HKCR
{
    KxTestPlugin.TestComponent.1 = s 'TestComponent Class'
    {
        CLSID = s '{5E1A7C22-3B0D-4F6E-9A41-2C7D1055E302}'
    }
    KxTestPlugin.TestComponent = s 'TestComponent Class'
    {
        CLSID = s '{5E1A7C22-3B0D-4F6E-9A41-2C7D1055E302}'
        CurVer = s 'KxTestPlugin.TestComponent.1'
    }
    NoRemove CLSID
    {
        ForceRemove {5E1A7C22-3B0D-4F6E-9A41-2C7D1055E302} = s 'TestComponent Class'
        {
            ProgID = s 'KxTestPlugin.TestComponent.1'
            VersionIndependentProgID = s 'KxTestPlugin.TestComponent'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            'TypeLib' = s '{5E1A7C23-3B0D-4F6E-9A41-2C7D1055E303}'
            'Implemented Categories' = s '%MODULE%'
            {
                {5E1A7C24-3B0D-4F6E-9A41-2C7D1055E304}
            }
        }
    }
}
)";

const ServerModule& serverModule()
{
    static const ServerModule module(currentModule(),
                                     {{CLSID_TestComponent, createComObject<TestComponent>, kRegistrationScript}},
                                     {LIBID_TestPlugin, 1, 0, 0x409, "KxTestPlugin 1.0 Type Library"});
    return module;
}

HRESULT registerCategory()
{
    CComPtr<ICatRegister> categories;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr,
                                  CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_ICatRegister,
                                  reinterpret_cast<void**>(&categories));
    if (FAILED(hr))
        return hr;
    CATEGORYINFO info{CATID_TestComponents, 1033, u"KX Test Components"};
    hr = categories->RegisterCategories(1, &info);
    CATID implemented = CATID_TestComponents;
    if (SUCCEEDED(hr))
        hr = categories->RegisterClassImplCategories(CLSID_TestComponent, 1, &implemented);
    return hr;
}

} // namespace

KX_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    return serverModule().getClassObject(clsid, riid, object);
}

KX_SERVER_EXPORT HRESULT DllCanUnloadNow()
{
    return serverModule().canUnloadNow();
}

KX_SERVER_EXPORT HRESULT DllRegisterServer()
{
    registerCategory();
    return serverModule().registerServer(true);
}

KX_SERVER_EXPORT HRESULT DllUnregisterServer()
{
    return serverModule().unregisterServer(true);
}
