/*
 * Both conversions use the one code page captured at construction, so they always agree with each
 * other.
 */
#include "utils/stringutil.h"

#include "platform/codepage.h"

// Later changes to the runtime's code page leave an existing object unchanged.
StringUtil::StringUtil() : codePage_(static_cast<UINT>(_getmbcp())) {}

std::u16string StringUtil::toWide(const std::string& text) const
{
    return codePageToWide(codePage_, text);
}

std::string StringUtil::toNarrow(const std::u16string& text) const
{
    return wideToCodePage(codePage_, text);
}
