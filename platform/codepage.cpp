/*
 * Converts between UTF-16 and narrow code pages under Win32 rules. Each entry point checks flags
 * and counts, resolves CP_ACP through GetACP, then dispatches to the UTF-8 helpers, the built-in
 * 1252 table or an iconv Converter. deliver then copies the whole result or fails. Input that does
 * not convert is replaced, not rejected: U+FFFD when widening, the default character when
 * narrowing. The whole-string helpers call an entry point twice, once to size and once to fill.
 */
#include "platform/codepage.h"

#include "platform/lasterror.h"
#include "platform/widestring.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <string>

namespace {

// 1252 is converted by the table below and never by iconv, so it works even where iconv cannot
// open it.
constexpr UINT CP_WINDOWS_1252 = 1252;
// The wide side of every iconv conversion.
constexpr char utf16[] = "UTF-16LE";

// Windows-1252 from 0x80 to 0x9F. The five bytes the page leaves undefined map to
// the code point of the same value, as Windows maps them.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Records the reason and returns 0, the Win32 failure value, so each check can exit with a single
// return.
int fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// One iconv conversion; undecodable input is the caller's to step over.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : descriptor_(iconv_open(to.c_str(), from.c_str())) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter()
    {
        if (valid())
            iconv_close(descriptor_);
    }

    bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    // Converts until the input ends or cannot be converted; returns 0 or the errno.
    int convert(const char*& input, size_t& left, std::string& output)
    {
        // Output passes through a 256-byte chunk; E2BIG from a full chunk only means flush and go
        // on.
        char chunk[256];
        while (left > 0) {
            char* in = const_cast<char*>(input);
            char* out = chunk;
            size_t room = sizeof chunk;
            const size_t result = iconv(descriptor_, &in, &left, &out, &room);
            // errno is read at once because the append below may change it.
            const int error = errno;
            output.append(chunk, static_cast<size_t>(out - chunk));
            input = in;
            // Any other failure (an invalid or incomplete sequence) stops here with input and left
            // at the offending bytes; success ends with left at 0.
            if (result == static_cast<size_t>(-1) && error != E2BIG)
                return error;
        }
        return 0;
    }

private:
    iconv_t descriptor_;
};

std::string iconvName(UINT page)
{
    return "CP" + std::to_string(page);
}

bool iconvKnows(UINT page)
{
    // A page is known when iconv opens a converter from it to UTF-16LE; the descriptor is closed
    // again at once.
    return Converter(utf16, iconvName(page)).valid();
}

bool isConvertible(UINT page)
{
    return page == CP_UTF8 || page == CP_WINDOWS_1252 || iconvKnows(page);
}

bool isDoubleByte(UINT page)
{
    // Only these numbers count as double-byte, and that only changes what _getmbcp reports.
    return page == 932 || page == 936 || page == 949 || page == 950 || page == 1361;
}

// A decimal page number of one to five digits, or 0 (which names no page).
UINT namedPage(const char* text)
{
    // "932" gives 932; "", "12a", "+932" and "123456" give 0. At most five digits keep strtoul
    // below 100000, inside UINT.
    if (!text || !*text || std::strlen(text) > 5 || std::strspn(text, "0123456789") != std::strlen(text))
        return 0;
    return static_cast<UINT>(std::strtoul(text, nullptr, 10));
}

std::u16string fromWindows1252(const char* text, size_t length)
{
    std::u16string wide;
    wide.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes 0x80 to 0x9F index the table (0x85 reads entry 5); every other byte is its own
        // code point.
        wide.push_back(byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : byte);
    }
    return wide;
}

std::string toWindows1252(const char16_t* text, size_t length, char defaultChar, bool& usedDefault)
{
    std::string narrow;
    narrow.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            narrow.push_back(static_cast<char>(unit));
            continue;
        }
        const char16_t* found = std::find(std::begin(windows1252High), std::end(windows1252High), unit);
        if (found != std::end(windows1252High)) {
            // A hit at table entry i becomes byte 0x80 + i (entry 3 gives 0x83); a miss takes the
            // default character.
            narrow.push_back(static_cast<char>(0x80 + (found - windows1252High)));
        } else {
            narrow.push_back(defaultChar);
            usedDefault = true;
        }
    }
    return narrow;
}

std::optional<std::u16string> fromIconvPage(UINT page, const char* text, size_t length)
{
    Converter converter(utf16, iconvName(page));
    if (!converter.valid())
        return std::nullopt;
    std::string units;
    while (length > 0) {
        // convert returns 0 only once all input is used; on an error the offending byte is skipped
        // and one replacement added, so each bad byte costs one U+FFFD.
        if (converter.convert(text, length, units) != 0) {
            units.append("\xFD\xFF", 2); // U+FFFD
            ++text;
            --length;
        }
    }
    // Output bytes are paired little-endian: 0x41 then 0x01 give U+0141.
    std::u16string wide(units.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(units[2 * i]) |
                                        static_cast<unsigned char>(units[2 * i + 1]) << 8);
    return wide;
}

std::optional<std::string> toIconvPage(UINT page, const char16_t* text, size_t length, char defaultChar,
                                       bool& usedDefault)
{
    Converter converter(iconvName(page), utf16);
    if (!converter.valid())
        return std::nullopt;
    std::string units;
    units.reserve(2 * length);
    for (size_t i = 0; i < length; ++i) {
        // Units are laid out as the UTF-16LE bytes the converter reads: 0x0141 becomes 0x41 then
        // 0x01.
        units.push_back(static_cast<char>(text[i] & 0xFF));
        units.push_back(static_cast<char>(text[i] >> 8));
    }
    std::string narrow;
    const char* input = units.data();
    size_t left = units.size();
    while (left > 0) {
        // A failure skips one UTF-16 unit (two bytes) and puts the default character in its place.
        if (converter.convert(input, left, narrow) != 0) {
            narrow.push_back(defaultChar);
            usedDefault = true;
            input += 2;
            left -= 2;
        }
    }
    return narrow;
}

std::optional<std::u16string> toUnicode(UINT page, const char* text, size_t length)
{
    if (page == CP_UTF8)
        return utf8ToWide(std::string(text, length));
    if (page == CP_WINDOWS_1252)
        return fromWindows1252(text, length);
    return fromIconvPage(page, text, length);
}

std::optional<std::string> fromUnicode(UINT page, const char16_t* text, size_t length, char defaultChar,
                                       bool& usedDefault)
{
    if (page == CP_UTF8)
        return wideToUtf8(std::u16string(text, length));
    if (page == CP_WINDOWS_1252)
        return toWindows1252(text, length, defaultChar, usedDefault);
    return toIconvPage(page, text, length, defaultChar, usedDefault);
}

UINT resolve(UINT codePage)
{
    return codePage == CP_ACP ? GetACP() : codePage;
}

bool badCounts(const void* text, int count, const void* out, int outCount)
{
    // Refused: null text, a count of 0 or below -1, a negative output count, or null output with a
    // non-zero count; null output with count 0 is the size query.
    return !text || count == 0 || count < -1 || outCount < 0 || (!out && outCount != 0);
}

// Hands a whole result to a caller's buffer under the Win32 size rules.
template <typename Text>
int deliver(const Text& result, typename Text::value_type* out, int outCount)
{
    // A result longer than INT_MAX cannot be returned as an int count, so it fails instead of
    // being cut short.
    if (result.size() > static_cast<size_t>(INT_MAX))
        return fail(ERROR_INVALID_PARAMETER);
    const int size = static_cast<int>(result.size());
    if (outCount == 0)
        return size;
    if (size > outCount)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::copy(result.begin(), result.end(), out);
    return size;
}

} // namespace

UINT GetACP()
{
    // KX_CODEPAGE=1252 gives 1252; unset, "abc", or a page iconv cannot open gives 65001.
    const UINT page = namedPage(std::getenv("KX_CODEPAGE"));
    return page != 0 && isConvertible(page) ? page : CP_UTF8;
}

int _getmbcp()
{
    const UINT page = GetACP();
    // With 1252 this returns 0; with 932 or 65001 it returns the page itself.
    return page == CP_UTF8 || isDoubleByte(page) ? static_cast<int>(page) : 0;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int byteCount, WCHAR* out, int outCount)
{
    if ((flags & ~MB_PRECOMPOSED) != 0)
        return fail(ERROR_INVALID_FLAGS);
    if (badCounts(text, byteCount, out, outCount))
        return fail(ERROR_INVALID_PARAMETER);
    // With -1 the NUL is included: "ab" converts 3 bytes and returns 3 units.
    const size_t length = byteCount == -1 ? std::strlen(text) + 1 : static_cast<size_t>(byteCount);
    const std::optional<std::u16string> wide = toUnicode(resolve(codePage), text, length);
    if (!wide)
        return fail(ERROR_INVALID_PARAMETER);
    return deliver(*wide, out, outCount);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int unitCount, LPSTR out, int outBytes,
                        LPCSTR defaultChar, BOOL* usedDefaultChar)
{
    if (flags != 0)
        return fail(ERROR_INVALID_FLAGS);
    const UINT page = resolve(codePage);
    // The UTF-8 check follows resolve, so CP_ACP under a UTF-8 process page refuses the default
    // pointers as well.
    if (badCounts(text, unitCount, out, outBytes) || (page == CP_UTF8 && (defaultChar || usedDefaultChar)))
        return fail(ERROR_INVALID_PARAMETER);
    const size_t length = unitCount == -1 ? wideLength(text) + 1 : static_cast<size_t>(unitCount);
    bool usedDefault = false;
    const std::optional<std::string> narrow =
        fromUnicode(page, text, length, defaultChar ? defaultChar[0] : '?', usedDefault);
    if (!narrow)
        return fail(ERROR_INVALID_PARAMETER);
    const int result = deliver(*narrow, out, outBytes);
    // *usedDefaultChar is written only on success, size queries included; a failure leaves it as
    // it was.
    if (result != 0 && usedDefaultChar)
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    return result;
}

std::u16string codePageToWide(UINT codePage, const std::string& text)
{
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(text.size());
    // The first call sizes and the second fills. An explicit length adds no NUL, and a size of 0
    // for non-empty text means failure, which yields the empty result.
    const int size = MultiByteToWideChar(codePage, MB_PRECOMPOSED, text.data(), length, nullptr, 0);
    std::u16string wide(static_cast<size_t>(size), u'\0');
    if (size == 0 || MultiByteToWideChar(codePage, MB_PRECOMPOSED, text.data(), length, wide.data(), size) != size)
        return {};
    return wide;
}

std::string wideToCodePage(UINT codePage, const std::u16string& text)
{
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(text.size());
    // Null defaults make missing characters '?' and keep UTF-8 acceptable, since that page refuses
    // either pointer.
    const int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    if (size == 0 || WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), size, nullptr, nullptr) != size)
        return {};
    return narrow;
}

bool charsetToUtf8(const char* charset, std::string_view text, std::string& utf8)
{
    utf8.clear();
    // The name goes to iconv as given, without the "CP" prefix used for page numbers.
    Converter converter("UTF-8", charset);
    if (!converter.valid())
        return false;
    const char* input = text.data();
    size_t left = text.size();
    // The result is ignored: at a bad sequence the converted prefix stays in utf8 and true is
    // still returned.
    converter.convert(input, left, utf8);
    return true;
}
