// The styles the registry lists: every class that implements the style
// category, created through CoCreateInstance and asked for its details.
#pragma once

#include "platform/guid.h"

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

// In order of style id; styles that could not be asked come last, in the
// registry's order. Each style is asked in the language (SetLocale).
std::vector<RegisteredStyle> registeredStyles(ULONG locale);
