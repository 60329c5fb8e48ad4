#include "platform/variant.h"

#include "platform/bstr.h"

#include <cstring>

namespace {

bool isSupported(VARTYPE vt)
{
    return vt == VT_EMPTY || vt == VT_I4 || vt == VT_R4 || vt == VT_R8 || vt == VT_BSTR || vt == VT_BOOL;
}

} // namespace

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
    if (!isSupported(v->vt))
        return DISP_E_BADVARTYPE;
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (!isSupported(src->vt))
        return DISP_E_BADVARTYPE;
    if (dest == src)
        return S_OK;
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
    std::memcpy(dest, src, sizeof(VARIANT));
    return S_OK;
}
