// Globally unique identifiers and their braced registry text form.
#pragma once

#include "platform/wintypes.h"

#include <string>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID must be 16 bytes");

using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPCLSID = CLSID*;

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
bool operator<(const GUID& a, const GUID& b);

constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr GUID IID_NULL = GUID_NULL;
constexpr GUID CLSID_NULL = GUID_NULL;

// Length of "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" without the terminator.
constexpr size_t GUID_TEXT_LENGTH = 38;

// Parses the braced form, hexadecimal digits in any letter case. Bad text or a
// null pointer gives CO_E_CLASSSTRING and leaves *clsid as GUID_NULL.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

// Upper-case braced text in memory from CoTaskMemAlloc; the caller frees it.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);

// The same conversions on narrow text, for the platform's own registry code.
bool guidFromText(const std::string& text, GUID& out);
std::string guidToText(REFGUID guid);
