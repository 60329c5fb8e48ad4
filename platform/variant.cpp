/*
 * Implements a small part of VARIANT and SAFEARRAY handling. Arrays are one-dimensional byte
 * vectors allocated with calloc; SafeArrayAccessData raises a lock count, SafeArrayUnaccessData
 * lowers it, and an array is freed only while that count is zero. VariantClear frees the string or
 * array a variant owns and resets the variant to VT_EMPTY. VariantCopy clears the destination
 * first, then copies strings and arrays deeply and the other supported types byte for byte.
 */
#include "platform/variant.h"

#include "platform/bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

bool isSupported(VARTYPE vt)
{
    return vt == VT_EMPTY || vt == VT_I4 || vt == VT_R4 || vt == VT_R8 || vt == VT_BSTR || vt == VT_BOOL ||
           vt == kByteArray;
}

// A new array holding the same bytes; null when memory runs out.
SAFEARRAY* copyArray(const SAFEARRAY* array)
{
    if (!array)
        return nullptr;
    // This assumes a one-dimensional byte array such as SafeArrayCreateVector makes; the copy
    // keeps the lower bound and starts unlocked.
    SAFEARRAY* copy = SafeArrayCreateVector(VT_UI1, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
    if (copy && array->rgsabound[0].cElements != 0)
        std::memcpy(copy->pvData, array->pvData, array->rgsabound[0].cElements);
    return copy;
}

} // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements)
{
    if (vt != VT_UI1)
        return nullptr;
    // calloc leaves every field not set below, cLocks included, at zero.
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    // One byte at least, so that an empty array has data to access too.
    void* data = std::calloc(elements == 0 ? 1 : elements, 1);
    if (!array || !data) {
        std::free(array);
        std::free(data);
        return nullptr;
    }
    array->cDims = 1;
    array->cbElements = 1;
    array->pvData = data;
    array->rgsabound[0] = {elements, lowerBound};
    return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return S_OK;
    // A locked array is neither freed nor changed, so a pointer obtained from SafeArrayAccessData
    // stays valid.
    if (array->cLocks != 0)
        return DISP_E_ARRAYISLOCKED;
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!array || !data)
        return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

void VariantInit(VARIANT* v)
{
    if (v) {
        std::memset(v, 0, sizeof(VARIANT));
        v->vt = VT_EMPTY;
    }
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    // An unsupported type, or a locked array, returns before VariantInit, so the variant keeps
    // what it holds.
    if (!isSupported(v->vt))
        return DISP_E_BADVARTYPE;
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    if (v->vt == kByteArray) {
        const HRESULT hr = SafeArrayDestroy(v->parray);
        if (FAILED(hr))
            return hr;
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (!isSupported(src->vt))
        return DISP_E_BADVARTYPE;
    // This comes after the type test, so copying a variant of unsupported type onto itself still
    // fails.
    if (dest == src)
        return S_OK;
    // The destination is cleared before the copy is made, so when memory runs out it is left
    // VT_EMPTY rather than holding its old value.
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr))
        return hr;
    if (src->vt == VT_BSTR) {
        BSTR copy = src->bstrVal ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal)) : nullptr;
        if (src->bstrVal && !copy)
            return E_OUTOFMEMORY;
        dest->vt = VT_BSTR;
        dest->bstrVal = copy;
        return S_OK;
    }
    if (src->vt == kByteArray) {
        SAFEARRAY* copy = copyArray(src->parray);
        if (src->parray && !copy)
            return E_OUTOFMEMORY;
        dest->vt = kByteArray;
        dest->parray = copy;
        return S_OK;
    }
    // The remaining supported types own nothing, so a byte copy of the whole VARIANT is enough.
    std::memcpy(dest, src, sizeof(VARIANT));
    return S_OK;
}
