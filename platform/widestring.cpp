/*
 * Converts text between UTF-8 and the engine's UTF-16 strings by decoding each input into code
 * points and encoding them again, and parses decimal and hexadecimal numbers the way _wtol and
 * swscanf do. utf8ToWide takes one code point at a time from decodeUtf8 and passes it to
 * appendCodePoint. wideToUtf8 joins surrogate pairs itself and passes each code point to
 * appendUtf8. utf8FilePath runs both directions to check that a path comes back unchanged. No
 * state is shared between calls.
 */
#include "platform/widestring.h"

#include <algorithm>
#include <cstdint>
#include <limits>

size_t wideLength(const OLECHAR* text)
{
    size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

namespace {

void appendCodePoint(std::u16string& out, char32_t cp)
{
    // Code points from 0x10000 up become a surrogate pair: for U+1F600, cp - 0x10000 = 0xF600, so
    // the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void appendUtf8(std::string& out, char32_t cp)
{
    // Takes one to four bytes depending on the range: U+00E9 gives 0xC0 | 3 = 0xC3 and then 0x80 |
    // 0x29 = 0xA9.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at text[i]; advances i. Rejects overlong forms,
// surrogates and values beyond U+10FFFF.
char32_t decodeUtf8(const std::string& text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    // Counts the continuation bytes from the lead byte's high bits. A stray continuation byte
    // (10xxxxxx), or a lead of 0xF8 or more, gives -1. Leads 0xF5 to 0xF7 give 3, and the range
    // check below rejects their value.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) {
        ++i;
        return 0xFFFD;
    }
    // All continuation bytes must lie inside the text. A truncated sequence uses up only its lead
    // byte, so each byte after it is decoded on its own.
    if (extra > 0 && i + extra >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the lead's payload bits: 0x1F for two-byte forms, 0x0F for three-byte forms and 0x07
    // for four-byte forms.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char c = byte(i + k);
        // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
        // new lead.
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    static const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    // The index moves past the whole sequence before the value is checked, so an overlong form
    // such as 0xC0 0x80 (value 0, below the minimum of 0x80) or an encoded surrogate becomes a
    // single U+FFFD.
    i += static_cast<size_t>(extra) + 1;
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    return cp;
}

} // namespace

std::u16string utf8ToWide(const std::string& text)
{
    std::u16string out;
    // A UTF-16 result never has more units than the UTF-8 input has bytes, so this one reservation
    // is enough.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        appendCodePoint(out, decodeUtf8(text, i));
    return out;
}

std::string wideToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Joins a high and a low surrogate: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = '?';
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string widenBytes(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    // The cast through unsigned char turns bytes 0x80 to 0xFF into units 0x80 to 0xFF instead of
    // sign-extended values.
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

std::string narrowUnits(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

namespace {

// The white space and sign that _wtol and swscanf skip before a number; the
// index of the first character after them.
size_t skipSpaceAndSign(const OLECHAR* text, bool& negative)
{
    size_t i = 0;
    // Skips the space character and tab through carriage return (tab, LF, VT, FF, CR).
    while (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))
        ++i;
    negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    return i;
}

int hexDigitValue(OLECHAR c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

LONG _wtol(const OLECHAR* text)
{
    if (!text)
        return 0;
    bool negative = false;
    size_t i = skipSpaceAndSign(text, negative);
    int64_t value = 0;
    // The limit is one more than the largest LONG, so "-2147483648" gives the smallest LONG.
    // Clamping at every digit keeps value * 10 within int64_t, however many digits follow.
    const int64_t limit = static_cast<int64_t>(std::numeric_limits<LONG>::max()) + 1;
    for (; text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), limit);
    if (negative)
        return static_cast<LONG>(-value);
    // A positive value at the limit is pulled back to 2147483647.
    return static_cast<LONG>(std::min<int64_t>(value, std::numeric_limits<LONG>::max()));
}

uint32_t scanHex(const OLECHAR* text)
{
    if (!text)
        return 0;
    bool negative = false;
    size_t i = skipSpaceAndSign(text, negative);
    // "0x" is skipped only when a hex digit follows it. On its own, "0x" reads the digit 0, stops
    // at 'x' and gives 0.
    if (text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && hexDigitValue(text[i + 2]) >= 0)
        i += 2;
    uint64_t value = 0;
    for (int digit; (digit = hexDigitValue(text[i])) >= 0; ++i)
        value = std::min<uint64_t>(value * 16 + static_cast<uint64_t>(digit), std::numeric_limits<uint32_t>::max());
    const auto magnitude = static_cast<uint32_t>(value);
    // A minus sign negates the value in unsigned arithmetic, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - magnitude : magnitude;
}

std::string utf8FilePath(const std::u16string& path)
{
    std::string narrow = wideToUtf8(path);
    // The round trip rejects unpaired surrogates, which wideToUtf8 turned into '?'. An empty path
    // gives an empty result anyway.
    if (narrow.find('\0') != std::string::npos || utf8ToWide(narrow) != path)
        return {};
    return narrow;
}
