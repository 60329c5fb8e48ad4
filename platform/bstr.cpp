/*
 * Implements the BSTR allocation calls and CComBSTR on plain malloc: each string is one block
 * holding a 32-bit byte count, then the characters and a terminating zero, and the BSTR points at
 * the characters. SysFreeString, SysStringByteLen and SysStringLen step back to the count through
 * headerOf. failBstrAllocation arms a countdown that makes one later SysAllocStringLen return
 * null, and the CComBSTR operations pass that on as a null string.
 */
#include "platform/bstr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The byte count sits in the four bytes before the characters; the block is
// allocated with one more 32-bit slot in front so the characters stay aligned.
constexpr size_t kHeader = sizeof(uint32_t);

uint32_t* headerOf(BSTR text)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kHeader);
}

std::atomic<int> allocationsBeforeFailure{-1};

// Example: after failBstrAllocation(2) the calls see 2, 1, then 0; only the third returns true,
// and the count then rests at -1.
bool allocationFails()
{
    int countdown = allocationsBeforeFailure.load();
    while (countdown >= 0 && !allocationsBeforeFailure.compare_exchange_weak(countdown, countdown - 1)) {
    }
    return countdown == 0;
}

} // namespace

void failBstrAllocation(int countdown)
{
    allocationsBeforeFailure = countdown;
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    if (allocationFails())
        return nullptr;
    // Caps length so the byte count fits the 32-bit header together with the header and
    // terminator.
    constexpr size_t maxLength = (std::numeric_limits<uint32_t>::max() - kHeader) / sizeof(OLECHAR) - 1;
    if (length > maxLength)
        return nullptr;
    size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
    auto* block = static_cast<char*>(std::malloc(kHeader + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    *reinterpret_cast<uint32_t*>(block) = static_cast<uint32_t>(bytes);
    auto* chars = reinterpret_cast<OLECHAR*>(block + kHeader);
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    // The terminator sits past the counted bytes, so SysStringByteLen excludes it.
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    UINT n = 0;
    while (text[n])
        ++n;
    return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(headerOf(text));
}

UINT SysStringByteLen(BSTR text)
{
    return text ? *headerOf(text) : 0;
}

UINT SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

CComBSTR& CComBSTR::operator=(const CComBSTR& other)
{
    if (this != std::addressof(other)) {
        // Copying before freeing keeps the old string intact until the copy exists; a failed copy
        // leaves m_str null.
        BSTR copy = other.Copy();
        SysFreeString(m_str);
        m_str = copy;
    }
    return *this;
}

CComBSTR& CComBSTR::operator=(CComBSTR&& other) noexcept
{
    if (this != std::addressof(other)) {
        SysFreeString(m_str);
        m_str = other.m_str;
        other.m_str = nullptr;
    }
    return *this;
}

CComBSTR& CComBSTR::operator=(const OLECHAR* text)
{
    // The new string is allocated before the old one is freed, so text may point into m_str.
    BSTR copy = SysAllocString(text);
    SysFreeString(m_str);
    m_str = copy;
    return *this;
}

BSTR CComBSTR::Copy() const
{
    // Uses the stored length, so embedded zero characters survive the copy.
    return m_str ? SysAllocStringLen(m_str, SysStringLen(m_str)) : nullptr;
}

BSTR CComBSTR::Detach()
{
    BSTR s = m_str;
    m_str = nullptr;
    return s;
}

void CComBSTR::Attach(BSTR text)
{
    // Attaching the string already held does nothing, which keeps it from being freed while it
    // stays in use.
    if (text != m_str) {
        SysFreeString(m_str);
        m_str = text;
    }
}

void CComBSTR::Empty()
{
    SysFreeString(m_str);
    m_str = nullptr;
}

std::u16string CComBSTR::str() const
{
    return m_str ? std::u16string(m_str, SysStringLen(m_str)) : std::u16string();
}
