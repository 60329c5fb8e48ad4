#include "utils/errors.h"

#include <new>

HRESULT resultOfFailure(HRESULT otherwise) noexcept
{
    try {
        throw;
    } catch (const EngineError& error) {
        return error.result();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return otherwise;
    }
}
