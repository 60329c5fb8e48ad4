// UTF-16 text helpers: the engine's wide strings are std::u16string, since the
// C++ wchar_t is 32 bits here.
#pragma once

#include "platform/wintypes.h"

#include <string>

// Length of a NUL-terminated UTF-16 string; 0 for null.
size_t wideLength(const OLECHAR* text);

// Lossless conversions between UTF-8 and UTF-16. Malformed input gives U+FFFD
// (UTF-8 to UTF-16) or '?' per unpaired surrogate (UTF-16 to UTF-8).
std::u16string utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::u16string& text);

// Character-by-character widening, as a "%S" conversion of narrow text does: each
// byte becomes the code unit of the same value.
std::u16string widenBytes(const std::string& text);
// Character-by-character narrowing: code units above 0xFF become '?'.
std::string narrowUnits(const std::u16string& text);

// _wtol: optional white space and sign, then decimal digits up to the first other
// character; 0 when there are none; clamped to the 32-bit range.
LONG _wtol(const OLECHAR* text);
// swscanf(text, L"%x", ...) into a 32-bit value: optional white space and sign,
// an optional "0x", then hexadecimal digits up to the first other character;
// 0 when there are none. The digits' value is clamped to 0xFFFFFFFF, and a minus
// sign negates it modulo 2^32.
uint32_t scanHex(const OLECHAR* text);

// The UTF-8 file-system path that wide text names; empty when the text cannot name
// a file faithfully (empty, an embedded NUL, unpaired surrogates).
std::string utf8FilePath(const std::u16string& path);
