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
//
// A class tree that already derives from its interfaces (a shared base
// implementing them for several final classes) becomes a COM object by wrapping
// its final class instead:
//
//     class StyleBase : public IKXStyle, public IKXMakeStat {
//         using ComInterfaces = InterfaceList<IKXStyle, IKXMakeStat>;
//     };
//     class Orrisdale : public StyleBase { ... };
//     createComObject<CComObject<Orrisdale>>
//
// The first of ComInterfaces is the object's IUnknown.
#pragma once

#include "platform/servermodule.h"
#include "platform/unknown.h"

#include <atomic>
#include <type_traits>

template <class... Interfaces>
struct InterfaceList {};

template <class List>
struct FirstInterface;

template <class First, class... Rest>
struct FirstInterface<InterfaceList<First, Rest...>> {
    using type = First;
};

// Reference count, QueryInterface over the interface list and the module lock,
// for a final class Derived that derives from Bases.
template <bool HoldsModuleLock, class Derived, class Interfaces, class... Bases>
class ComObjectCore : public Bases... {
public:
    using AlsoAnswers = InterfaceList<>;

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        using Main = typename FirstInterface<Interfaces>::type;
        *object = riid == IID_IUnknown ? static_cast<IUnknown*>(static_cast<Main*>(self()))
                                       : find(riid, Interfaces());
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

    ComObjectCore(const ComObjectCore&) = delete;
    ComObjectCore& operator=(const ComObjectCore&) = delete;

protected:
    ComObjectCore()
    {
        if constexpr (HoldsModuleLock)
            lockModule();
    }
    ~ComObjectCore()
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

template <bool HoldsModuleLock, class Derived, class... Interfaces>
using ComObjectBase = ComObjectCore<HoldsModuleLock, Derived, InterfaceList<Interfaces...>, Interfaces...>;

template <class Derived, class... Interfaces>
using ComObject = ComObjectBase<true, Derived, Interfaces...>;

template <class Derived, class... Interfaces>
using ComObjectNoLock = ComObjectBase<false, Derived, Interfaces...>;

template <class T>
class CComObject final : public ComObjectCore<true, CComObject<T>, typename T::ComInterfaces, T> {};
