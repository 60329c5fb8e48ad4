// Module identity: the loaded file (executable or shared library) that code
// belongs to, and that file's path.
#pragma once

#include "platform/wintypes.h"

#include <string>

// The module whose image holds the address (its load address); null when no
// loaded module holds it.
HMODULE moduleContaining(const void* address);

// The module of the code that calls it. The anchor is a local object of a
// function with internal linkage, so every source file has its own copy, in the
// image of the module that file is linked into, whatever symbol binding the
// final link uses: an engine linked statically into several plug-ins names each
// plug-in's own file.
static inline HMODULE currentModule()
{
    static const char anchor = 0;
    return moduleContaining(&anchor);
}

// Absolute path of the module's file; the executable's for a null module; empty
// when the handle names no loaded module.
std::string moduleFileName(HMODULE module);

// Copies the path and its NUL into the buffer and returns its length. A path
// that does not fit is cut to size - 1 characters and size is returned; 0 when
// the module is unknown.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// The parts of a module's path the engine names things after.
struct ModulePathParts {
    // With its trailing '/'; empty for a bare file name.
    std::string folder;
    // The file name without its extension.
    std::string name;
};
ModulePathParts splitModulePath(const std::string& path);
