/*
 * Reads and writes GUIDs in the 38-character braced form, as in
 * {01234567-89AB-CDEF-0123-456789ABCDEF}. parseBraced checks the brace and hyphen positions, then
 * reads each field with readHex. CLSIDFromString first bounds the length of NUL-terminated wide
 * text, while guidFromText uses the string's own size. guidToText writes upper-case digits, and
 * StringFromCLSID widens them into memory from CoTaskMemAlloc.
 */
#include "platform/guid.h"

#include "platform/combase.h"

#include <cstring>

namespace {

int hexValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Reads `digits` hexadecimal digits at text[pos]; the caller has checked the length.
template <class Char>
bool readHex(const Char* text, size_t pos, int digits, uint64_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        int v = hexValue(static_cast<char32_t>(text[pos + i]));
        if (v < 0)
            return false;
        // Each digit shifts in four bits: for "1F", v is 1 and then 0x1F.
        value = (value << 4) | static_cast<uint64_t>(v);
    }
    return true;
}

// Layout of the braced form: positions of the hyphens and of each field.
template <class Char>
bool parseBraced(const Char* text, size_t length, GUID& out)
{
    if (length != GUID_TEXT_LENGTH || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    uint64_t v = 0;
    // Fields go into a local first, so out is left unchanged when any digit fails.
    GUID g{};
    if (!readHex(text, 1, 8, v))
        return false;
    g.Data1 = static_cast<uint32_t>(v);
    if (!readHex(text, 10, 4, v))
        return false;
    g.Data2 = static_cast<uint16_t>(v);
    if (!readHex(text, 15, 4, v))
        return false;
    g.Data3 = static_cast<uint16_t>(v);
    // Data4 spans the last two groups. Bytes 0 and 1 sit at 20 and 22, before the hyphen at 24;
    // the other six follow at 25 through 35, two characters apart.
    static const size_t bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!readHex(text, bytePos[i], 2, v))
            return false;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    out = g;
    return true;
}

template <class Char>
size_t boundedLength(const Char* text, size_t limit)
{
    size_t n = 0;
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

} // namespace

bool operator<(const GUID& a, const GUID& b)
{
    // Orders by the bytes in memory, so Data1 to Data3 compare in the host's byte order rather
    // than as numbers.
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    *clsid = GUID_NULL;
    if (!text)
        return CO_E_CLASSSTRING;
    // One character beyond the form is enough to reject longer text without
    // reading further than its terminator.
    size_t length = boundedLength(text, GUID_TEXT_LENGTH + 1);
    return parseBraced(text, length, *clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid)
{
    HRESULT hr = CLSIDFromString(text, iid);
    // Only the malformed-text result is renamed; E_INVALIDARG and S_OK pass through unchanged.
    return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text)
{
    if (!text)
        return E_INVALIDARG;
    std::string narrow = guidToText(clsid);
    // One extra OLECHAR holds the terminator written after the copy.
    auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((narrow.size() + 1) * sizeof(OLECHAR)));
    if (!out) {
        *text = nullptr;
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < narrow.size(); ++i)
        out[i] = static_cast<OLECHAR>(narrow[i]);
    out[narrow.size()] = 0;
    *text = out;
    return S_OK;
}

bool guidFromText(const std::string& text, GUID& out)
{
    return parseBraced(text.c_str(), text.size(), out);
}

std::string guidToText(REFGUID g)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(GUID_TEXT_LENGTH);
    auto put = [&](uint64_t value, int nibbles) {
        for (int i = nibbles - 1; i >= 0; --i)
            s.push_back(digits[(value >> (4 * i)) & 0xF]);
    };
    s.push_back('{');
    put(g.Data1, 8);
    s.push_back('-');
    put(g.Data2, 4);
    s.push_back('-');
    put(g.Data3, 4);
    s.push_back('-');
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    s.push_back('-');
    for (int i = 2; i < 8; ++i)
        put(g.Data4[i], 2);
    s.push_back('}');
    return s;
}
