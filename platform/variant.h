// The automation VARIANT, reduced to the value types this system writes.
#pragma once

#include "platform/wintypes.h"

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;

using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        float fltVal;
        double dblVal;
        BSTR bstrVal;
        VARIANT_BOOL boolVal;
    };
};
static_assert(sizeof(VARIANT) == 16, "VARIANT must be 16 bytes");

void VariantInit(VARIANT* v);
// Frees what the variant owns and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// Deep copy: the destination is cleared first; a string is duplicated.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
