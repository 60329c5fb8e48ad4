/*
 * Holds the module-wide lookup language and resolves a LocalizedText table to a new BSTR. The
 * lookup falls back from the current language to English, then to the first row.
 */
#include "style/localizedtext.h"

#include "platform/bstr.h"
#include "platform/widestring.h"

namespace {

constexpr uint32_t kEnglish = 1033;

// Starts equal to kEnglish, since 0x409 is 1033.
uint32_t language = 0x409;

} // namespace

void setCurrentLanguage(uint32_t value)
{
    language = value;
}

uint32_t currentLanguage()
{
    return language;
}

const LocalizedRow* LocalizedText::find(uint32_t wanted) const
{
    // Linear scan up to the language-0 row, so rows_ must be non-null.
    for (const LocalizedRow* row = rows_; row->language != 0; ++row)
        if (row->language == wanted)
            return row;
    return nullptr;
}

bool LocalizedText::getText(BSTR* out) const
{
    // Frees whatever *out holds, so it must be a valid BSTR or null.
    SysFreeString(*out);
    if (!rows_) {
        *out = SysAllocString(u"");
        return false;
    }
    const LocalizedRow* row = find(language);
    const bool found = row != nullptr;
    if (!found)
        row = find(kEnglish);
    if (!row)
        row = rows_;
    *out = CComBSTR(utf8ToWide(row->text ? row->text : "")).Detach();
    return found;
}

bool LocalizedText::getBstr(BSTR* out) const
{
    if (!out)
        return false;
    CComBSTR text;
    // text starts empty, so getText frees nothing. The caller's previous *out is overwritten, not
    // freed.
    const bool found = getText(&text);
    *out = text.Detach();
    return found;
}
