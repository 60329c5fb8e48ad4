/*
 * Releases, deep-copies and reads the format block of media type records. The format block is
 * owned through CoTaskMemAlloc and the extra interface through its reference count, so a copy gets
 * its own block and one more reference, and a free gives both back.
 */
#include "platform/mediatype.h"

#include "platform/combase.h"

#include <cstring>

void FreeMediaType(AM_MEDIA_TYPE& type)
{
    if (type.pbFormat)
        CoTaskMemFree(type.pbFormat);
    if (type.pUnk)
        type.pUnk->Release();
    std::memset(&type, 0, sizeof(type));
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* dest, const AM_MEDIA_TYPE* src)
{
    if (!dest || !src)
        return E_POINTER;
    *dest = *src;
    if (src->cbFormat && src->pbFormat) {
        dest->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src->cbFormat));
        if (!dest->pbFormat) {
            // The shallow copy above still holds src's pointers, so zeroing keeps a failed copy
            // from sharing src's block or interface.
            std::memset(dest, 0, sizeof(*dest));
            return E_OUTOFMEMORY;
        }
        std::memcpy(dest->pbFormat, src->pbFormat, src->cbFormat);
    } else {
        dest->pbFormat = nullptr;
        dest->cbFormat = 0;
    }
    if (dest->pUnk)
        dest->pUnk->AddRef();
    return S_OK;
}

const VIDEOINFOHEADER* videoInfoOf(const AM_MEDIA_TYPE& type)
{
    if (type.formattype != FORMAT_VideoInfo || !type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}
