/*
 * Keeps this module's table of class creators behind a mutex and resolves CoCreateInstance in
 * order: that table, then the built-in classes, then the registry's in-process servers when the
 * context includes CLSCTX_INPROC_SERVER. Task memory is plain malloc and free.
 */
#include "platform/combase.h"

#include "platform/builtinclasses.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

struct ClassTable {
    std::mutex lock;
    std::map<CLSID, ClassCreator> classes;
};

ClassTable& registeredClasses()
{
    static ClassTable table;
    return table;
}

ClassCreator findRegistered(REFCLSID clsid)
{
    ClassTable& table = registeredClasses();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.classes.find(clsid);
    // A copy of the creator is returned, so it runs after the lock is released and may itself
    // register classes.
    return it == table.classes.end() ? ClassCreator() : it->second;
}

} // namespace

void* CoTaskMemAlloc(size_t bytes)
{
    // A zero-byte request still gets a block, so a null return means allocation failed.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void CoTaskMemFree(void* block)
{
    std::free(block);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // A context with none of the CLSCTX_ALL bits fails before lookup; registered and built-in
    // classes ignore which bit was set.
    if ((context & CLSCTX_ALL) == 0)
        return E_INVALIDARG;
    if (ClassCreator creator = findRegistered(clsid))
        return creator(outer, riid, object);
    if (ClassCreator creator = findBuiltinClass(clsid))
        return creator(outer, riid, object);
    if (context & CLSCTX_INPROC_SERVER)
        return createFromInprocServer(clsid, outer, riid, object);
    return REGDB_E_CLASSNOTREG;
}

void CoFreeUnusedLibraries()
{
    freeUnusedInprocServers();
}

void registerInProcessClass(REFCLSID clsid, ClassCreator creator)
{
    ClassTable& table = registeredClasses();
    std::lock_guard<std::mutex> guard(table.lock);
    table.classes[clsid] = std::move(creator);
}

void unregisterInProcessClass(REFCLSID clsid)
{
    ClassTable& table = registeredClasses();
    std::lock_guard<std::mutex> guard(table.lock);
    table.classes.erase(clsid);
}

ScopedClassRegistration::ScopedClassRegistration(REFCLSID clsid, ClassCreator creator)
    : clsid_(clsid), previous_(findRegistered(clsid))
{
    registerInProcessClass(clsid, std::move(creator));
}

ScopedClassRegistration::~ScopedClassRegistration()
{
    if (previous_)
        registerInProcessClass(clsid_, previous_);
    else
        unregisterInProcessClass(clsid_);
}
