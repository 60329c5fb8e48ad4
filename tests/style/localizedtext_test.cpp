// Localized texts: the current language, then English, then the first row;
// and the one current language a module's style and texts share.
#include "style/localizedtext.h"

#include "platform/bstr.h"
#include "teststyle.h"

#include <gtest/gtest.h>

namespace {

// Each table ends with a row of language 0. The lookup stops there, so that row is never returned
// as text.
const LocalizedRow kGermanEnglishFrench[] = {
    {0x407, "Hafen bei Nacht"}, {0x409, "Harbour at night"}, {0x40C, "Port la nuit"}, {0, ""}};
const LocalizedRow kFrenchEnglish[] = {{0x40C, "Port la nuit"}, {0x409, "Harbour at night"}, {0, ""}};
const LocalizedRow kFrenchJapanese[] = {{0x40C, "Épisode à quai"}, {0x411, "夜の港"}, {0, ""}};
// A table holding only the end row, whose text is null.
const LocalizedRow kEndOnly[] = {{0, nullptr}};

class Localized : public ::testing::Test {
protected:
    // Resets the module-wide language after each test, because setCurrentLanguage and SetLocale
    // change state that every LocalizedText shares.
    void TearDown() override { setCurrentLanguage(0x409); }
};

struct LookupCase {
    const char* name;
    const LocalizedRow* table;
    uint32_t language;
    std::u16string text;
    bool found;
};

TEST_F(Localized, CurrentLanguageThenEnglishThenTheFirstRow)
{
    const LookupCase cases[] = {
        {"current language present", kGermanEnglishFrench, 0x407, u"Hafen bei Nacht", true},
        {"English present", kFrenchEnglish, 0x407, u"Harbour at night", false},
        {"neither", kFrenchJapanese, 0x407, u"Épisode à quai", false},
        {"current language is not the first", kFrenchJapanese, 0x411, u"夜の港", true},
        {"English asked for", kFrenchEnglish, 0x409, u"Harbour at night", true},
        {"only the end row", kEndOnly, 0x407, u"", false},
        {"no table", nullptr, 0x409, u"", false},
    };
    for (const LookupCase& c : cases) {
        setCurrentLanguage(c.language);
        const LocalizedText text(c.table);
        // The out parameter is filled beforehand, so each case also proves that getText replaces
        // the old value, even with an empty string when nothing is found.
        CComBSTR out(u"held before");
        // The result is true only when the current language has its own row; the English and
        // first-row fallbacks still write text but return false.
        EXPECT_EQ(c.found, text.getText(&out)) << c.name;
        EXPECT_EQ(c.text, out.str()) << c.name;
    }
}

TEST_F(Localized, GetBstrWritesAFreshStringOverWhateverTheOutHolds)
{
    const LocalizedText text(kFrenchEnglish);
    // A null out parameter gives false rather than writing through it.
    EXPECT_FALSE(text.getBstr(nullptr));
    // An out parameter holds no string the callee may free.
    BSTR out = reinterpret_cast<BSTR>(uintptr_t{0x10});
    EXPECT_TRUE(text.getBstr(&out));
    // The length is taken from SysStringLen, so the check covers the whole string as allocated.
    EXPECT_EQ(u"Harbour at night", std::u16string(out, SysStringLen(out)));
    SysFreeString(out);
}

TEST_F(Localized, SetRowsPointsAtAnotherTable)
{
    setCurrentLanguage(0x40C);
    // A default-constructed text is given its table afterwards, with the current language set to
    // the table's first row.
    LocalizedText text;
    text.setRows(kFrenchJapanese);
    CComBSTR out;
    EXPECT_TRUE(text.getText(&out));
    EXPECT_EQ(u"Épisode à quai", out.str());
}

TEST_F(Localized, TheStylesLocaleIsTheLanguageOfEveryTextOfTheModule)
{
    StyleUnderTest style;
    EXPECT_EQ(S_OK, style.style->SetLocale(0x411));
    ULONG locale = 0;
    EXPECT_EQ(S_OK, style.style->GetLocale(&locale));
    EXPECT_EQ(0x411u, locale);
    // SetLocale sets the one language shared by the module, so a text made afterwards, elsewhere,
    // reads its Japanese row.
    EXPECT_EQ(0x411u, currentLanguage());

    const LocalizedText elsewhere(kFrenchJapanese);
    CComBSTR out;
    EXPECT_TRUE(elsewhere.getText(&out));
    EXPECT_EQ(u"夜の港", out.str());
    // A null out pointer to GetLocale gives E_POINTER.
    EXPECT_EQ(E_POINTER, style.style->GetLocale(nullptr));
}

} // namespace
