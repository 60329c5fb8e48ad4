#include "platform/builtinclasses.h"

#include "platform/componentcategories.h"
#include "platform/mediadet.h"
#include "platform/comptr.h"
#include "platform/propertysetter.h"
#include "platform/registry.h"
#include "platform/serverexports.h"
#include "platform/timelinemodel.h"
#include "platform/xmldom.h"

#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every component the platform provides by class identifier.
const std::vector<std::pair<CLSID, ClassCreator>>& builtinClasses()
{
    static const std::vector<std::pair<CLSID, ClassCreator>> classes = {
        {CLSID_AMTimeline, createTimeline},
        {CLSID_PropertySetter, createPropertySetter},
        {CLSID_DOMDocument, createDomDocument},
        {CLSID_StdComponentCategoriesMgr, createComponentCategoriesManager},
        {CLSID_MediaDet, createMediaDet},
    };
    return classes;
}

// The shared library that CLSID\{clsid}\InprocServer32 names.
HRESULT inprocServerPath(REFCLSID clsid, std::string& path)
{
    const std::string keyPath = "CLSID\\" + guidToText(clsid) + "\\InprocServer32";
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return status == ERROR_FILE_NOT_FOUND ? REGDB_E_CLASSNOTREG : REGDB_E_READREGDB;
    char text[PATH_MAX];
    DWORD size = sizeof text;
    DWORD type = REG_NONE;
    status = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status == ERROR_FILE_NOT_FOUND)
        return REGDB_E_CLASSNOTREG;
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return REGDB_E_READREGDB;
    path.assign(text, strnlen(text, size));
    return path.empty() ? REGDB_E_CLASSNOTREG : S_OK;
}

// Servers stay loaded until CoFreeUnusedLibraries finds one that says it may
// be unloaded: objects and factories they made may be anywhere in the process.
class ServerLibraries {
public:
    HRESULT classObjectEntry(const std::string& path, DllGetClassObjectFunction& entry)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = loaded_.find(path);
            if (it != loaded_.end()) {
                entry = it->second.getClassObject;
                return S_OK;
            }
        }
        // A relative name would depend on the working folder and the library
        // search path; only a full path names one file.
        if (path[0] != '/')
            return CO_E_DLLNOTFOUND;
        // Not under the lock: the library's initialisation may create objects.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return CO_E_DLLNOTFOUND;
        Server server{library, reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject")),
                      reinterpret_cast<DllServerFunction>(dlsym(library, "DllCanUnloadNow"))};
        if (!server.getClassObject) {
            dlclose(library);
            return CO_E_ERRORINDLL;
        }
        entry = server.getClassObject;
        std::lock_guard<std::mutex> guard(lock_);
        // Another thread may have loaded it meanwhile: keep one load.
        if (!loaded_.emplace(path, server).second)
            dlclose(library);
        return S_OK;
    }

    // A server without DllCanUnloadNow never says so.
    void freeUnused()
    {
        std::vector<void*> unused;
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (auto it = loaded_.begin(); it != loaded_.end();) {
                if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
                    unused.push_back(it->second.library);
                    it = loaded_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Not under the lock: the library's exit routines may hand objects back.
        for (void* library : unused)
            dlclose(library);
    }

private:
    struct Server {
        void* library;
        DllGetClassObjectFunction getClassObject;
        DllServerFunction canUnloadNow;
    };

    std::mutex lock_;
    std::map<std::string, Server> loaded_;
};

ServerLibraries& serverLibraries()
{
    static ServerLibraries libraries;
    return libraries;
}

} // namespace

ClassCreator findBuiltinClass(REFCLSID clsid)
{
    for (const auto& entry : builtinClasses())
        if (entry.first == clsid)
            return entry.second;
    return {};
}

void freeUnusedInprocServers()
{
    serverLibraries().freeUnused();
}

HRESULT createFromInprocServer(REFCLSID clsid, IUnknown* outer, REFIID riid, void** object)
{
    std::string path;
    DllGetClassObjectFunction getClassObject = nullptr;
    CComPtr<IClassFactory> factory;
    HRESULT hr = inprocServerPath(clsid, path);
    if (SUCCEEDED(hr))
        hr = serverLibraries().classObjectEntry(path, getClassObject);
    if (SUCCEEDED(hr))
        hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr))
        hr = factory ? factory->CreateInstance(outer, riid, object) : CO_E_ERRORINDLL;
    return hr;
}
