// Reference counting and QueryInterface for a COM class that has one interface.
#pragma once

#include "platform/unknown.h"

#include <atomic>

// Derived is the final class; it is deleted as such when its last reference goes.
template <class Derived, class Interface>
class SingleInterfaceObject : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown && riid != uuidof<Interface>())
            return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG left = --refs_;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

private:
    std::atomic<ULONG> refs_{0};
};
