// The automation VARIANT, reduced to the value types this system writes, and
// the one array it hands over: a one-dimensional SAFEARRAY of bytes (VT_ARRAY |
// VT_UI1), the bytes an XML document loads from.
#pragma once

#include "platform/wintypes.h"

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_ARRAY = 0x2000;

constexpr HRESULT DISP_E_ARRAYISLOCKED = MAKE_HRESULT_CODE(0x8002000Du);

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

// A one-dimensional array of `elements` zeroed bytes from the lower bound on;
// null for an element type other than VT_UI1 or when memory runs out.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// Frees the array and its bytes; S_OK for null, DISP_E_ARRAYISLOCKED while its
// data is accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// The array's bytes, locked until the matching SafeArrayUnaccessData.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
// E_UNEXPECTED when the data is not accessed.
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);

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
        SAFEARRAY* parray;
    };
};
static_assert(sizeof(VARIANT) == 16, "VARIANT must be 16 bytes");

void VariantInit(VARIANT* v);
// Frees what the variant owns (a string, an array) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// Deep copy: the destination is cleared first; a string or an array is
// duplicated.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
