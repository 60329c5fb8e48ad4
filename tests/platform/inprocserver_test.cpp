/*
 * Tests in-process server loading against a test plug-in: registration through its exported entry
 * points, the registry entries this writes, creation through CoCreateInstance, the errors reported
 * for broken registrations, and unloading. Plugin opens a plug-in file directly to reach its
 * exports, while CoCreateInstance finds the library through the InprocServer32 value that
 * registration writes. Each fixture test gets a ScopedRegistryFolder and its own Plugin on the
 * built test plug-in. Copies of the plug-in file show that each loaded file keeps its own module
 * state and its own unload answer.
 */
#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/registry.h"
#include "platform/serverexports.h"
#include "platform/widestring.h"
#include "tests/platform/testplugin/testcomponent.h"
#include "tests/support/scopedregistry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

// Resolves symbolic links and relative parts. If realpath fails, for instance on a missing file,
// the path comes back unchanged. Tests compare paths in this resolved form.
std::string absolute(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : path;
}

// The exports of one plug-in file, loaded as CoCreateInstance loads it.
class Plugin {
public:
    // path_ is declared before library_, so it is resolved before dlopen uses it. RTLD_NOW binds
    // every symbol at load time.
    explicit Plugin(const std::string& path)
        : path_(absolute(path)), library_(dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_NE(nullptr, library_) << dlerror();
    }
    // Closes the handle only if it opened. The class is not copyable, so the handle is closed
    // exactly once.
    ~Plugin()
    {
        if (library_)
            dlclose(library_);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Looks up an export that takes no arguments and calls it. A missing export gives E_UNEXPECTED
    // instead of a call through null.
    HRESULT call(const char* name) const
    {
        auto function = reinterpret_cast<DllServerFunction>(dlsym(library_, name));
        return function ? function() : E_UNEXPECTED;
    }
    HRESULT registerServer() const { return call("DllRegisterServer"); }
    HRESULT unregisterServer() const { return call("DllUnregisterServer"); }
    HRESULT canUnloadNow() const { return call("DllCanUnloadNow"); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    void* library_;
};

// On failure the returned pointer is empty, so callers ASSERT_TRUE before using it.
CComPtr<ITestComponent> createComponent()
{
    CComPtr<ITestComponent> component;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_TestComponent, nullptr, CLSCTX_INPROC_SERVER, IID_ITestComponent,
                                     reinterpret_cast<void**>(&component)));
    return component;
}

// Asks the object which library file it lives in and converts the BSTR to UTF-8, so tests can tell
// which copy of the plug-in served it.
std::string modulePathOf(ITestComponent* component)
{
    CComBSTR path;
    EXPECT_EQ(S_OK, component->GetModulePath(&path));
    return wideToUtf8(path.str());
}

// Returns the next value of a counter held in the object's module. The tests show it starts at 1
// in a freshly loaded library.
LONG nextCount(ITestComponent* component)
{
    LONG value = 0;
    EXPECT_EQ(S_OK, component->NextCount(&value));
    return value;
}

// What the plug-in's registration leaves in HKEY_CLASSES_ROOT, for a plug-in file.
std::string registeredEntries(const std::string& module)
{
    // The expected dump lists each key on its own line. Each value appears as its key, its name in
    // brackets ([] for the default value), a type number, and its data with the terminating zero
    // shown as \x00; type 1 is REG_SZ. module appears as the server, the category value and the
    // type library file, and folder, the part before the last slash, appears as HELPDIR.
    const std::string clsid = "CLSID\\{5E1A7C22-3B0D-4F6E-9A41-2C7D1055E302}";
    const std::string category = "{5E1A7C24-3B0D-4F6E-9A41-2C7D1055E304}";
    const std::string typeLib = "TypeLib\\{5E1A7C23-3B0D-4F6E-9A41-2C7D1055E303}\\1.0";
    const std::string folder = module.substr(0, module.rfind('/'));
    return "CLSID\n" +
           clsid + "\n" +
           clsid + " [] 1:TestComponent Class\\x00\n" +
           clsid + "\\Implemented Categories\n" +
           clsid + "\\Implemented Categories [] 1:" + module + "\\x00\n" +
           clsid + "\\Implemented Categories\\" + category + "\n" +
           clsid + "\\InprocServer32\n" +
           clsid + "\\InprocServer32 [] 1:" + module + "\\x00\n" +
           clsid + "\\ProgID\n" +
           clsid + "\\ProgID [] 1:KxTestPlugin.TestComponent.1\\x00\n" +
           clsid + "\\Programmable\n" +
           clsid + "\\TypeLib\n" +
           clsid + "\\TypeLib [] 1:{5E1A7C23-3B0D-4F6E-9A41-2C7D1055E303}\\x00\n" +
           clsid + "\\VersionIndependentProgID\n" +
           clsid + "\\VersionIndependentProgID [] 1:KxTestPlugin.TestComponent\\x00\n" +
           "Component Categories\n"
           "Component Categories\\" + category + "\n" +
           "Component Categories\\" + category + " [409] 1:KX Test Components\\x00\n" +
           "KxTestPlugin.TestComponent\n"
           "KxTestPlugin.TestComponent [] 1:TestComponent Class\\x00\n"
           "KxTestPlugin.TestComponent\\CLSID\n"
           "KxTestPlugin.TestComponent\\CLSID [] 1:{5E1A7C22-3B0D-4F6E-9A41-2C7D1055E302}\\x00\n"
           "KxTestPlugin.TestComponent\\CurVer\n"
           "KxTestPlugin.TestComponent\\CurVer [] 1:KxTestPlugin.TestComponent.1\\x00\n"
           "KxTestPlugin.TestComponent.1\n"
           "KxTestPlugin.TestComponent.1 [] 1:TestComponent Class\\x00\n"
           "KxTestPlugin.TestComponent.1\\CLSID\n"
           "KxTestPlugin.TestComponent.1\\CLSID [] 1:{5E1A7C22-3B0D-4F6E-9A41-2C7D1055E302}\\x00\n"
           "TypeLib\n"
           "TypeLib\\{5E1A7C23-3B0D-4F6E-9A41-2C7D1055E303}\n" +
           typeLib + "\n" +
           typeLib + " [] 1:KxTestPlugin 1.0 Type Library\\x00\n" +
           typeLib + "\\409\n" +
           typeLib + "\\409\\linux\n" +
           typeLib + "\\409\\linux [] 1:" + module + "\\x00\n" +
           typeLib + "\\FLAGS\n" +
           typeLib + "\\FLAGS [] 1:0\\x00\n" +
           typeLib + "\\HELPDIR\n" +
           typeLib + "\\HELPDIR [] 1:" + folder + "\\x00\n";
}

class InprocServerTest : public ::testing::Test {
protected:
    // Creates the class key path if needed and writes its default value with any type, counting
    // the terminating zero in the size. This lets tests point a class at any file or break its
    // registration.
    void setInprocServer(const CLSID& clsid, DWORD type, const std::string& value)
    {
        const std::string path = "CLSID\\" + guidToText(clsid) + "\\InprocServer32";
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                                static_cast<DWORD>(value.size() + 1)));
        RegCloseKey(key);
    }

    // Declared before plugin_, so it is set up first and torn down after the plug-in closes.
    ScopedRegistryFolder folder_;
    Plugin plugin_{KX_TEST_PLUGIN};
};

// Registering twice leaves the same hive as registering once, so entries are replaced rather than
// duplicated.
TEST_F(InprocServerTest, RegistersOnceHoweverOftenItRegisters)
{
    ASSERT_EQ(S_OK, plugin_.registerServer());
    EXPECT_EQ(registeredEntries(plugin_.path()), dumpHive(Hive::ClassesRoot));
    ASSERT_EQ(S_OK, plugin_.registerServer());
    EXPECT_EQ(registeredEntries(plugin_.path()), dumpHive(Hive::ClassesRoot));
}

// Unregistering removes the class, the ProgIDs and the type library version. It keeps the category
// with its name and the empty CLSID and TypeLib parents, and afterwards the class cannot be
// created.
TEST_F(InprocServerTest, UnregisteringRemovesTheClassAndKeepsTheCategory)
{
    ASSERT_EQ(S_OK, plugin_.registerServer());
    ASSERT_EQ(S_OK, plugin_.unregisterServer());
    EXPECT_EQ("CLSID\n"
              "Component Categories\n"
              "Component Categories\\{5E1A7C24-3B0D-4F6E-9A41-2C7D1055E304}\n"
              "Component Categories\\{5E1A7C24-3B0D-4F6E-9A41-2C7D1055E304} [409] 1:KX Test Components\\x00\n"
              "TypeLib\n",
              dumpHive(Hive::ClassesRoot));
    void* object = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(CLSID_TestComponent, nullptr, CLSCTX_INPROC_SERVER, IID_ITestComponent, &object));
}

// DllCanUnloadNow answers S_OK with no live objects and S_FALSE while one exists. The module path
// shows that CoCreateInstance used the very file Plugin opened.
TEST_F(InprocServerTest, CreatesRegisteredClassesFromTheirLibrary)
{
    ASSERT_EQ(S_OK, plugin_.registerServer());
    ASSERT_EQ(S_OK, plugin_.canUnloadNow());
    {
        CComPtr<ITestComponent> component = createComponent();
        ASSERT_TRUE(component);
        EXPECT_EQ(plugin_.path(), modulePathOf(component));
        EXPECT_EQ(S_FALSE, plugin_.canUnloadNow());
    }
    EXPECT_EQ(S_OK, plugin_.canUnloadNow());
}

TEST_F(InprocServerTest, PassesTheServersErrorsThrough)
{
    ASSERT_EQ(S_OK, plugin_.registerServer());
    CComPtr<ITestComponent> outer = createComponent();
    // object starts non-null so the test can see the failed aggregated creation clear it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              CoCreateInstance(CLSID_TestComponent, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(E_NOINTERFACE,
              CoCreateInstance(CLSID_TestComponent, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object));

    // This class's InprocServer32 names the plug-in, but the plug-in does not serve the class, so
    // creation gives CLASS_E_CLASSNOTAVAILABLE.
    constexpr CLSID kNotServed{0x5E1A7C2F, 0x3B0D, 0x4F6E, {0x9A, 0x41, 0x2C, 0x7D, 0x10, 0x55, 0xE3, 0x0F}};
    setInprocServer(kNotServed, REG_SZ, plugin_.path());
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
              CoCreateInstance(kNotServed, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
}

TEST_F(InprocServerTest, ReportsWhyAServerCouldNotBeReached)
{
    // dladdr finds the file of the library holding cbrt: a real shared library that loads but is
    // not a server, which gives CO_E_ERRORINDLL.
    Dl_info mathLibrary{};
    ASSERT_NE(0, dladdr(reinterpret_cast<const void*>(&::cbrt), &mathLibrary));
    constexpr CLSID kBroken{0x5E1A7C30, 0x3B0D, 0x4F6E, {0x9A, 0x41, 0x2C, 0x7D, 0x10, 0x55, 0xE3, 0x10}};
    // A missing file, a bare file name and a folder give CO_E_DLLNOTFOUND. An empty value counts
    // as no registration, and a binary value cannot be read as a path.
    struct Case {
        DWORD type;
        std::string value;
        HRESULT expected;
    } cases[] = {
        {REG_SZ, folder_.path() + "/Missing.so", CO_E_DLLNOTFOUND},
        {REG_SZ, "KxTestPlugin.so", CO_E_DLLNOTFOUND},
        {REG_SZ, folder_.path(), CO_E_DLLNOTFOUND},
        {REG_SZ, absolute(mathLibrary.dli_fname), CO_E_ERRORINDLL},
        {REG_SZ, "", REGDB_E_CLASSNOTREG},
        {REG_BINARY, plugin_.path(), REGDB_E_READREGDB},
    };
    void* object = nullptr;
    for (const Case& c : cases) {
        setInprocServer(kBroken, c.type, c.value);
        EXPECT_EQ(c.expected, CoCreateInstance(kBroken, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object))
            << c.value;
    }

    // With the default value deleted the key still exists, yet the class counts as not registered.
    HKEY server = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{5E1A7C30-3B0D-4F6E-9A41-2C7D1055E310}\\InprocServer32", 0,
                            KEY_ALL_ACCESS, &server));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(server, nullptr));
    RegCloseKey(server);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kBroken, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
}

// Registering the copy moves InprocServer32 to it, so the next creation loads the copy while the
// earlier object stays in the original.
TEST_F(InprocServerTest, TwoCopiesOfAPluginKeepTheirOwnModuleState)
{
    const std::string copyPath = folder_.path() + "/KxTestPluginCopy.so";
    std::filesystem::copy_file(plugin_.path(), copyPath);

    ASSERT_EQ(S_OK, plugin_.registerServer());
    CComPtr<ITestComponent> original = createComponent();
    Plugin copy(copyPath);
    ASSERT_EQ(S_OK, copy.registerServer());
    EXPECT_EQ(absolute(copyPath), readRegistryString(HKEY_CLASSES_ROOT,
                                                     "CLSID\\{5E1A7C22-3B0D-4F6E-9A41-2C7D1055E302}\\InprocServer32"));
    CComPtr<ITestComponent> copied = createComponent();
    ASSERT_TRUE(original);
    ASSERT_TRUE(copied);
    EXPECT_EQ(plugin_.path(), modulePathOf(original));
    EXPECT_EQ(absolute(copyPath), modulePathOf(copied));

    // The original's counter is read as a base rather than assumed. The copy's counter starts at
    // 1, and its steps do not touch the original's.
    const LONG first = nextCount(original);
    EXPECT_EQ(first + 1, nextCount(original));
    EXPECT_EQ(1, nextCount(copied));
    EXPECT_EQ(first + 2, nextCount(original));

    // Each module's DllCanUnloadNow counts only its own live objects.
    EXPECT_EQ(S_FALSE, plugin_.canUnloadNow());
    EXPECT_EQ(S_FALSE, copy.canUnloadNow());
    original.Release();
    EXPECT_EQ(S_OK, plugin_.canUnloadNow());
    EXPECT_EQ(S_FALSE, copy.canUnloadNow());
    copied.Release();
    EXPECT_EQ(S_OK, copy.canUnloadNow());
}

} // namespace

namespace {

// RTLD_NOLOAD returns a handle only for a library that is already loaded, and it loads nothing.
// The dlclose drops the reference that handle added.
bool isLoaded(const std::string& path)
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library)
        dlclose(library);
    return library != nullptr;
}

TEST_F(InprocServerTest, FreeingUnusedLibrariesUnloadsOnlyServersWithoutLiveObjects)
{
    // A copy of its own, which nothing but CoCreateInstance loads.
    const std::string copyPath = absolute(folder_.path()) + "/KxTestPluginCopy.so";
    std::filesystem::copy_file(plugin_.path(), copyPath);
    ASSERT_EQ(S_OK, Plugin(copyPath).registerServer());
    ASSERT_FALSE(isLoaded(copyPath));

    CComPtr<ITestComponent> component = createComponent();
    ASSERT_TRUE(component);
    EXPECT_EQ(1, nextCount(component));
    // CoFreeUnusedLibraries must keep a library whose object is still alive. The counter carrying
    // on at 2 shows the module state is the same one.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(isLoaded(copyPath));
    EXPECT_EQ(2, nextCount(component));

    component.Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(isLoaded(copyPath));
    // Loaded afresh, with fresh module state.
    component = createComponent();
    ASSERT_TRUE(component);
    EXPECT_EQ(1, nextCount(component));
    component.Release();
    // Frees the copy again so it is left unloaded after the test.
    CoFreeUnusedLibraries();
}

} // namespace
