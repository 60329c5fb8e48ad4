// Task memory and object creation by class identifier.
#pragma once

#include "platform/unknown.h"

#include <functional>

void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* block);

// Creates an object of the class and returns the requested interface.
// Looks the class up, in order: classes registered in this module with
// registerInProcessClass, the platform's own components, and the registry
// (HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 names a shared library that is
// loaded and asked through its DllGetClassObject).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

// Unloads the shared libraries CoCreateInstance loaded whose DllCanUnloadNow
// answers S_OK; their exit routines run then and hand back what the modules
// held for their lifetime. A later CoCreateInstance loads a library again.
void CoFreeUnusedLibraries();

// Makes an instance of one class: rejects a non-null outer object with
// CLASS_E_NOAGGREGATION unless the class supports aggregation.
using ClassCreator = std::function<HRESULT(IUnknown* outer, REFIID riid, void** object)>;

// Registers (or replaces) a class for this module's CoCreateInstance; tests and
// the test host use it to provide components or to make a creation fail.
void registerInProcessClass(REFCLSID clsid, ClassCreator creator);
void unregisterInProcessClass(REFCLSID clsid);

// Scoped registration for tests: restores the earlier entry on destruction.
class ScopedClassRegistration {
public:
    ScopedClassRegistration(REFCLSID clsid, ClassCreator creator);
    ~ScopedClassRegistration();
    ScopedClassRegistration(const ScopedClassRegistration&) = delete;
    ScopedClassRegistration& operator=(const ScopedClassRegistration&) = delete;

private:
    CLSID clsid_;
    ClassCreator previous_;
};

// Creates an object of a class whose C++ type has a default constructor and the
// reference-counting QueryInterface of a COM object; the usual creator body.
template <class Object>
HRESULT createComObject(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    Object* created = new Object();
    created->AddRef();
    HRESULT hr = created->QueryInterface(riid, object);
    created->Release();
    return hr;
}
