// Conversion between wide text and the C runtime's multibyte code page.
#pragma once

#include "platform/wintypes.h"

#include <string>

class StringUtil {
public:
    // Takes the C runtime's current multibyte code page (_getmbcp) and keeps it.
    StringUtil();
    virtual ~StringUtil() = default;

    // Empty text, and text the code page cannot take, give an empty result.
    std::u16string toWide(const std::string& text) const;
    // Characters the code page lacks become its default character.
    std::string toNarrow(const std::u16string& text) const;

private:
    UINT codePage_;
};
