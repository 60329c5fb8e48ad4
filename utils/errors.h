// The engine's errors. Inside the engine a failure is an exception; at the
// COM boundary it becomes an HRESULT. Each error carries the HRESULT that the
// request it ends returns:
//
//   CancelException             S_FALSE        the user cancelled
//   InsufficientDiskSpaceError  E_OUTOFMEMORY  no room for the score tables
//   ConstructionError           E_UNEXPECTED   the material makes no production
//   NoMaterialError             E_UNEXPECTED   no usable footage and no picture
//   HostObjectMissing           E_UNEXPECTED   the host gave no data processor
//
// Anything else that ends a construction gives E_UNEXPECTED, running out of
// memory included.
#pragma once

#include "platform/wintypes.h"

#include <stdexcept>
#include <string>

class EngineError : public std::runtime_error {
public:
    EngineError(const std::string& what, HRESULT result) : std::runtime_error(what), result_(result) {}
    // What the request that this error ends returns.
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

class CancelException : public EngineError {
public:
    explicit CancelException(const char* what) : EngineError(what, S_FALSE) {}
};

class InsufficientDiskSpaceError : public EngineError {
public:
    explicit InsufficientDiskSpaceError(const std::string& what) : EngineError(what, E_OUTOFMEMORY) {}
};

class ConstructionError : public EngineError {
public:
    explicit ConstructionError(const char* what) : EngineError(what, E_UNEXPECTED) {}
};

class NoMaterialError : public ConstructionError {
public:
    explicit NoMaterialError(const char* what) : ConstructionError(what) {}
};

class HostObjectMissing : public EngineError {
public:
    explicit HostObjectMissing(const char* what) : EngineError(what, E_UNEXPECTED) {}
};

// Inside a catch block: the HRESULT for the exception being handled. An
// EngineError gives its own, anything else `otherwise`.
HRESULT resultOfFailure(HRESULT otherwise) noexcept;
