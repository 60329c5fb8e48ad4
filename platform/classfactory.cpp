/*
 * Adapts a ClassCreator to IClassFactory: CreateInstance checks and clears the out pointer,
 * enforces the aggregation rule and runs the creator inside atComBoundary; LockServer moves the
 * module lock.
 */
#include "platform/classfactory.h"

#include "platform/comboundary.h"

#include <utility>

ClassFactory::ClassFactory(ClassCreator creator) : creator_(std::move(creator)) {}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer && riid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    return atComBoundary([&] { return creator_(outer, riid, object); });
}

HRESULT ClassFactory::LockServer(BOOL lock)
{
    if (lock)
        lockModule();
    else
        unlockModule();
    return S_OK;
}
