/*
 * Registers and unregisters a type library through a Registrar whose placeholders are filled from
 * TypeLibraryInfo and the module path; both calls build the same replacements and run the one
 * script, and they differ only in the module path they pass.
 */
#include "platform/typelibrary.h"

#include "platform/registrar.h"

#include <cstdio>

namespace {

// The entries as a registration script, so that unregistration removes exactly
// what registration made and leaves other versions alone.
const char kScript[] = R"(
HKCR
{
    NoRemove TypeLib
    {
        '%LIBID%'
        {
            ForceRemove '%VERSION%' = s '%HELPSTRING%'
            {
                '%LCID%'
                {
                    linux = s '%MODULE%'
                }
                FLAGS = s '0'
                HELPDIR = s '%HELPDIR%'
            }
        }
    }
}
)";

// Lowercase hex without leading zeros: version 1.10 gives "1.a", and lcid 0x409 gives "409".
std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// "/usr/lib/x.so" gives "/usr/lib", "/x.so" gives "/" (the root is kept rather than emptied), and
// a bare name gives an empty folder.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

Registrar registrarFor(const TypeLibraryInfo& library, const std::string& modulePath)
{
    Registrar registrar;
    registrar.addReplacement("LIBID", guidToText(library.libid));
    registrar.addReplacement("VERSION", hex(library.majorVersion) + "." + hex(library.minorVersion));
    registrar.addReplacement("HELPSTRING", library.helpString);
    registrar.addReplacement("LCID", hex(library.lcid));
    registrar.addReplacement("MODULE", modulePath);
    registrar.addReplacement("HELPDIR", folderOf(modulePath));
    return registrar;
}

} // namespace

HRESULT registerTypeLibrary(const TypeLibraryInfo& library, const std::string& modulePath)
{
    return registrarFor(library, modulePath).registerScript(kScript);
}

HRESULT unregisterTypeLibrary(const TypeLibraryInfo& library)
{
    // The module path fills only values in the script, while the key names come from the libid,
    // version and lcid, so an empty path is enough here.
    return registrarFor(library, "").unregisterScript(kScript);
}
