// The class factory an in-process server hands out for each of its classes.
#pragma once

#include "platform/combase.h"
#include "platform/comobject.h"

class ClassFactory final : public ComObjectNoLock<ClassFactory, IClassFactory> {
public:
    explicit ClassFactory(ClassCreator creator);

    // An outer object may only ask for IUnknown (CLASS_E_NOAGGREGATION
    // otherwise); whether the class aggregates at all is its creator's call.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    // Keeps the module loaded (DllCanUnloadNow) while locked.
    HRESULT LockServer(BOOL lock) override;

private:
    ClassCreator creator_;
};
