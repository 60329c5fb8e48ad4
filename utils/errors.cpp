/*
 * Finds an HRESULT by rethrowing the exception being handled and catching it by type.
 */
#include "utils/errors.h"

HRESULT resultOfFailure(HRESULT otherwise) noexcept
{
    try {
        throw;
    } catch (const EngineError& error) {
        return error.result();
    } catch (...) {
        return otherwise;
    }
}
