// Runs registration scripts, the text form in which a server describes the
// registry entries of its classes:
//
//     HKCR
//     {
//         NoRemove CLSID
//         {
//             ForceRemove {...} = s 'Orrisdale Class'
//             {
//                 InprocServer32 = s '%MODULE%'
//                 val Flags = d 0x10
//             }
//         }
//     }
//
// A root (HKCR, HKCU, HKLM or their long names) holds keys. A key is a name,
// optionally a default value (`= s 'text'` or `= d number`, decimal or 0x
// hexadecimal) and optionally a block of named values (`val Name = ...`) and
// sub-keys. Names and texts are single words or single-quoted ('' is a quote).
//
// Registering creates every key and sets its values; a ForceRemove key is
// first deleted with everything below it. Unregistering deletes ForceRemove
// keys with everything below them, and plain keys with their named values once
// none of their sub-keys is left; NoRemove keys and their values always stay.
//
// %NAME% in a name or text is replaced by the text given for NAME (%% is one
// %), after the script's structure is read, so a replacement is only ever text.
#pragma once

#include "platform/wintypes.h"

#include <map>
#include <string>

class Registrar {
public:
    void addReplacement(const std::string& name, const std::string& text);

    // A malformed script (or an unknown %NAME%) gives DISP_E_EXCEPTION before
    // the registry is touched; a registry failure, its error as an HRESULT.
    HRESULT registerScript(const std::string& script) const;
    HRESULT unregisterScript(const std::string& script) const;

private:
    std::map<std::string, std::string> replacements_;
};
