// Display texts in several languages, looked up in the module's current
// language, and that language.
#pragma once

#include "platform/wintypes.h"

#include <cstdint>

// One row of a text table; a table ends with a row of language 0.
struct LocalizedRow {
    uint32_t language;
    // UTF-8.
    const char* text;
};

// Points at a constant table of the module and never owns it.
class LocalizedText {
public:
    explicit LocalizedText(const LocalizedRow* table = nullptr) : rows_(table) {}
    void setRows(const LocalizedRow* table) { rows_ = table; }

    // The text of the current language, else of English (1033), else of the
    // first row, as a new BSTR in *out (the BSTR held there is freed first);
    // an empty one without a table. True only when the current language itself
    // was found.
    bool getText(BSTR* out) const;
    // The same into a caller's out parameter, whatever it holds; false without
    // writing for a null out.
    bool getBstr(BSTR* out) const;

private:
    const LocalizedRow* find(uint32_t language) const;

    const LocalizedRow* rows_;
};

// The module-wide language of every lookup: 0x409 when the module loads.
void setCurrentLanguage(uint32_t language);
uint32_t currentLanguage();
