// The root COM interfaces and the per-interface identifier lookup.
//
// Interfaces are abstract classes whose virtual functions stand in the order of
// their binary layout. They have no virtual destructor: on this ABI it would
// take two table slots and move every method after it.
#pragma once

#include "platform/guid.h"

// Binds an interface type to its identifier, so smart pointers can query for it.
template <class Interface>
struct InterfaceTraits;

template <class Interface>
constexpr const IID& uuidof()
{
    return InterfaceTraits<Interface>::iid;
}

// Declares IID_<name> and binds it to the interface type <name>.
#define KX_DEFINE_IID(name, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)                                  \
    inline constexpr IID IID_##name{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};                       \
    template <>                                                                                           \
    struct InterfaceTraits<name> {                                                                        \
        static constexpr const IID& iid = IID_##name;                                                     \
    }

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};
KX_DEFINE_IID(IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;
struct VARIANT;

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argError) = 0;
};
KX_DEFINE_IID(IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};
KX_DEFINE_IID(IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
