// Nothing leaves a COM method as an exception: the caller is another module,
// often another language's runtime, and an exception that crosses into it ends
// the process. At the boundary running out of memory becomes E_OUTOFMEMORY and
// anything else `otherwise`.
#pragma once

#include "platform/wintypes.h"

#include <new>

template <class Body>
HRESULT atComBoundary(Body&& body, HRESULT otherwise = E_FAIL) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return otherwise;
    }
}
