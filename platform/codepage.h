// Code pages: the process code page and conversions between it (or a named page)
// and UTF-16, with the Win32 calling rules.
//
// The process code page is UTF-8 (65001) unless the environment variable
// KX_CODEPAGE names another page that can be converted here: 1252 (by its own
// table) or any page iconv knows as "CP<number>" (932, 1250, ...). A value that is
// missing, malformed or names no such page leaves UTF-8. It is read on every call,
// so a test can switch it; set it before any other thread starts.
#pragma once

#include "platform/wintypes.h"

#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x1;

UINT GetACP();

// The C runtime's current multibyte code page: 0 while the process code page is a
// single-byte one, which every conversion then reads as CP_ACP; otherwise the page
// itself (65001, or a double-byte page such as 932).
int _getmbcp();

// Both conversions:
// - take CP_ACP (the process code page), CP_UTF8, 1252 or another page GetACP
//   could name; any other page fails with ERROR_INVALID_PARAMETER;
// - count -1 means up to and including the terminating NUL, which is converted too;
//   a count of 0 or below -1, or a null text, fails with ERROR_INVALID_PARAMETER;
// - an output count of 0 asks for the needed size and writes nothing; an output too
//   small for the whole result fails with ERROR_INSUFFICIENT_BUFFER and writes
//   nothing; nothing is ever written past the given count;
// - return the count of units or bytes written (or needed), 0 on failure with the
//   reason in GetLastError.
//
// Narrow to wide: flags 0 or MB_PRECOMPOSED (text is not recomposed either way),
// else ERROR_INVALID_FLAGS. A byte sequence the page does not define becomes U+FFFD,
// except that in 1252 the five bytes the page leaves open (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become the code points of the same value.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int byteCount, WCHAR* out, int outCount);

// Wide to narrow: flags must be 0, else ERROR_INVALID_FLAGS. A character the page
// lacks becomes the first byte of defaultChar, or '?' without one, and sets
// *usedDefaultChar when that pointer is given. UTF-8 writes every character (an
// unpaired surrogate becomes '?') and takes neither pointer: giving one fails with
// ERROR_INVALID_PARAMETER, as the original does.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int unitCount, LPSTR out, int outBytes,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

// Whole-string conversions in one code page (CP_ACP included). Empty text, and
// text the page cannot take, give an empty result; characters the page lacks
// become its default character.
std::u16string codePageToWide(UINT codePage, const std::string& text);
std::string wideToCodePage(UINT codePage, const std::u16string& text);

// Text in the character set iconv knows by `charset` (a name such as "UTF-16LE"
// or "Shift_JIS", not a page number), converted to UTF-8 up to its end or to the
// first byte sequence that does not convert; false, with nothing converted, when
// iconv does not know the name.
bool charsetToUtf8(const char* charset, std::string_view text, std::string& utf8);
