// A small in-process server built like the deliverables: one class, its
// registration script, a type library and a component category, behind the
// platform's four exports.
#include "tests/platform/testplugin/testcomponent.h"

#include "platform/bstr.h"
#include "platform/comobject.h"
#include "platform/module.h"
#include "platform/moduleresources.h"
#include "platform/serverexports.h"
#include "platform/servermodule.h"
#include "platform/widestring.h"

namespace {

// Shared by every TestComponent in the module, so NextCount numbers calls across all objects.
LONG counter = 0;

class TestComponent final : public ComObject<TestComponent, ITestComponent> {
public:
    // Returns the path of the module that holds this code, converted to a wide BSTR that the
    // caller owns after Detach.
    HRESULT GetModulePath(BSTR* path) override
    {
        if (!path)
            return E_POINTER;
        *path = CComBSTR(utf8ToWide(moduleFileName(currentModule()))).Detach();
        return S_OK;
    }
    // Pre-increment, so the first call in the module answers 1.
    HRESULT NextCount(LONG* value) override
    {
        if (!value)
            return E_POINTER;
        *value = ++counter;
        return S_OK;
    }
};

// The class's registration script; %MODULE% is filled in when the server registers.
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

// Long enough for the compiler to align it, so that padding may lie between
// the resources.
KX_MODULE_RESOURCE const char kVersionInfo[] = R"rc(VERSIONINFO 1
FILEVERSION 1,2,3,4
VALUE "InternalName", "KxTestPlugin")rc";
// A short resource placed after the longer one, so finding it checks that the reader gets past
// whatever follows kVersionInfo.
KX_MODULE_RESOURCE const char kNameOnly[] = "MARKER";

} // namespace

// Built on the first call as a function-local static and shared afterwards. It holds one class
// created by createComObject, the type library with its help text, and the category binding.
const ServerModule& pluginServer()
{
    static const ServerModule server(currentModule(),
                                     {{CLSID_TestComponent, createComObject<TestComponent>, kRegistrationScript}},
                                     {LIBID_TestPlugin, 1, 0, 0x409, "KxTestPlugin 1.0 Type Library"},
                                     {{CLSID_TestComponent, CATID_TestComponents, u"KX Test Components"}});
    return server;
}
