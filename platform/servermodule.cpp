/*
 * Implements the in-process server behind the plug-in exports. A module-wide atomic lock count
 * decides whether the module may unload. A class lookup hands out a fresh class factory on each
 * request. Registration runs each class's script through a Registrar, and both registerServer and
 * unregisterServer go through runScripts, which gives every class its own Registrar so that
 * replacements never carry over between classes.
 */
#include "platform/servermodule.h"

#include "platform/classfactory.h"
#include "platform/componentcategories.h"
#include "platform/comptr.h"
#include "platform/module.h"
#include "platform/registrar.h"

#include <atomic>
#include <utility>

namespace {

// Shared by every object of the module; atomic so that increments and decrements from several
// threads are not lost.
std::atomic<LONG> lockCount{0};

} // namespace

void lockModule()
{
    ++lockCount;
}

void unlockModule()
{
    --lockCount;
}

LONG moduleLockCount()
{
    return lockCount;
}

ServerModule::ServerModule(HMODULE module, std::vector<ObjectMapEntry> objects, TypeLibraryInfo typeLibrary,
                           std::vector<ImplementedCategory> categories)
    : module_(module), objects_(std::move(objects)), typeLibrary_(std::move(typeLibrary)),
      categories_(std::move(categories))
{
}

HRESULT ServerModule::canUnloadNow() const
{
    return moduleLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT ServerModule::getClassObject(REFCLSID clsid, REFIID riid, void** object) const
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    for (const ObjectMapEntry& entry : objects_) {
        if (entry.clsid == clsid) {
            if (!entry.creator)
                return CLASS_E_CLASSNOTAVAILABLE;
            // The CComPtr holds the creation reference and QueryInterface adds the caller's, so
            // when QueryInterface fails the factory is freed on return.
            CComPtr<IClassFactory> factory(new ClassFactory(entry.creator));
            return factory->QueryInterface(riid, object);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerModule::registerServer(bool withTypeLibrary) const
{
    // Category results are ignored, so a failing category never stops the scripts or the type
    // library.
    for (const ImplementedCategory& category : categories_)
        registerClassCategory(category.clsid, category.catid, category.description);
    HRESULT hr = runScripts(true);
    if (SUCCEEDED(hr) && withTypeLibrary)
        hr = registerTypeLibrary(typeLibrary_, moduleFileName(module_));
    return hr;
}

HRESULT ServerModule::unregisterServer(bool withTypeLibrary) const
{
    HRESULT hr = runScripts(false);
    if (SUCCEEDED(hr) && withTypeLibrary)
        hr = unregisterTypeLibrary(typeLibrary_);
    return hr;
}

HRESULT ServerModule::runScripts(bool registering) const
{
    const std::string modulePath = moduleFileName(module_);
    for (const ObjectMapEntry& entry : objects_) {
        Registrar registrar;
        registrar.addReplacement("MODULE", modulePath);
        for (const auto& [name, text] : entry.replacements)
            registrar.addReplacement(name, text);
        HRESULT hr = registering ? registrar.registerScript(entry.registrationScript)
                                 : registrar.unregisterScript(entry.registrationScript);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
