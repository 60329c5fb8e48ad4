// Length-prefixed UTF-16 strings as the automation layer hands them around:
// a 32-bit byte count, the characters, then a terminating NUL.
#pragma once

#include "platform/wintypes.h"

#include <string>

BSTR SysAllocString(const OLECHAR* text);
// A null source gives a string of `length` zero characters.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);

// For tests of the out-of-memory paths: the allocation `countdown` allocations
// from now (0: the next one) fails as if memory were short; -1 fails none. One
// setting for the whole module.
void failBstrAllocation(int countdown);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// Owns one BSTR; copies are deep.
class CComBSTR {
public:
    BSTR m_str = nullptr;

    CComBSTR() = default;
    CComBSTR(const OLECHAR* text) : m_str(SysAllocString(text)) {}
    CComBSTR(const std::u16string& text) : m_str(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
    CComBSTR(CComBSTR&& other) noexcept : m_str(other.m_str) { other.m_str = nullptr; }
    ~CComBSTR() { SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& other);
    CComBSTR& operator=(CComBSTR&& other) noexcept;
    CComBSTR& operator=(const OLECHAR* text);

    operator BSTR() const { return m_str; }
    BSTR* operator&() { return &m_str; }

    UINT Length() const { return SysStringLen(m_str); }
    BSTR Copy() const;
    // Hands the string over to the caller.
    BSTR Detach();
    void Attach(BSTR text);
    void Empty();
    std::u16string str() const;
};
