// The styles the registry lists: every class that implements the style
// category, created through CoCreateInstance and asked for its details.
#pragma once

#include "platform/guid.h"

#include <stdexcept>
#include <string>
#include <vector>

struct RegisteredStyle {
    CLSID clsid = GUID_NULL;
    // What the style reports; empty when it could not be created.
    UINT styleId = 0;
    std::string module;
    std::string name;
    std::string description;
    // Of the creation or of the details.
    HRESULT result = S_OK;
};

class StyleLookupError : public std::runtime_error {
public:
    explicit StyleLookupError(const std::string& message, bool nothingRegistered = false)
        : std::runtime_error(message), nothingRegistered(nothingRegistered)
    {
    }

    // The registry lists no style at all: perhaps the wrong registry.
    const bool nothingRegistered;
};

// In order of style id; styles that could not be asked come last, in the
// registry's order. Each style is asked in the language (SetLocale). A
// registry that cannot be read is a StyleLookupError naming its file and the
// reason.
std::vector<RegisteredStyle> registeredStyles(ULONG locale);

// The module file of every class the registry names, which creating the class
// loads (a name that is not absolute is never loaded, and not listed).
// A registry that cannot be read is a StyleLookupError.
std::vector<std::string> registeredModules();

// "no styles are registered in the registry DIR".
std::string noStylesRegistered();

// A registered style as the registry names it.
struct FoundStyle {
    CLSID clsid = GUID_NULL;
    // From the registry's program identifier "S52608_Fennick.Fennick".
    std::string module;
    std::string styleClass;
    // The style folder, whose files the style reads: beside the module's
    // file, named after the module (no '/' at its end); empty when the
    // registry names no file.
    std::string folder;
};

// The registered style that `name` names: its style class ("Fennick") or its
// module ("S52608_Fennick"), as the registry's program identifier gives them,
// without regard to case; or, all digits, the style id the style reports
// (each registered style is created and asked until one answers it). A name
// that names no style, or more than one, is a StyleLookupError saying which
// styles there are; so is a registry that cannot be read.
FoundStyle findStyle(const std::string& name);
