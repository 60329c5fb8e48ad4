// The reference-counted COM object that the platform's and the plug-ins'
// classes are made of.
//
//     class Style final : public ComObject<Style, IKXStyle> { ... };
//
// The class derives from each interface it lists and answers QueryInterface for
// IUnknown and for each of them. Interfaces that are reached through another one
// (the base of a derived interface) are added with a nested
// `using AlsoAnswers = InterfaceList<...>;`. Live objects hold the module's lock
// (DllCanUnloadNow); class factories use ComObjectNoLock, since only
// LockServer keeps a module loaded for its factories.
#pragma once

#include "platform/servermodule.h"
#include "platform/unknown.h"

#include <atomic>
#include <type_traits>

template <class... Interfaces>
struct InterfaceList {};

template <bool HoldsModuleLock, class Derived, class First, class... Rest>
class ComObjectBase : public First, public Rest... {
public:
    using AlsoAnswers = InterfaceList<>;

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = riid == IID_IUnknown ? static_cast<IUnknown*>(static_cast<First*>(self()))
                                       : find(riid, InterfaceList<First, Rest...>());
        if (!*object)
            *object = find(riid, typename Derived::AlsoAnswers());
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        static_assert(std::is_final<Derived>::value, "the class that deletes itself must be final");
        ULONG left = --references_;
        if (left == 0)
            delete self();
        return left;
    }

    ComObjectBase(const ComObjectBase&) = delete;
    ComObjectBase& operator=(const ComObjectBase&) = delete;

protected:
    ComObjectBase()
    {
        if constexpr (HoldsModuleLock)
            lockModule();
    }
    ~ComObjectBase()
    {
        if constexpr (HoldsModuleLock)
            unlockModule();
    }

private:
    Derived* self() { return static_cast<Derived*>(this); }

    template <class... List>
    void* find(REFIID riid, InterfaceList<List...>)
    {
        void* found = nullptr;
        ((found = found ? found : riid == uuidof<List>() ? static_cast<List*>(self()) : nullptr), ...);
        return found;
    }

    std::atomic<ULONG> references_{0};
};

template <class Derived, class... Interfaces>
using ComObject = ComObjectBase<true, Derived, Interfaces...>;

template <class Derived, class... Interfaces>
using ComObjectNoLock = ComObjectBase<false, Derived, Interfaces...>;
