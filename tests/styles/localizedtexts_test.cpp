// The deliverables' display names and descriptions: sixteen languages in the
// host's order, readable UTF-8, the English texts as shipped, and display names
// that put one family name per language before the style's own name.
#include "platform/widestring.h"
#include "styles/S52598_Pellory/pellorytexts.h"
#include "styles/S52599_Mirandel/mirandeltexts.h"
#include "styles/S52600_Wendlow/wendlowtexts.h"
#include "styles/S52601_Tamblin/tamblintexts.h"
#include "styles/S52602_Dorrance/dorrancetexts.h"
#include "styles/S52603_Quenby/quenbytexts.h"
#include "styles/S52604_Casseril/casseriltexts.h"
#include "styles/S52605_Harlowe/harlowetexts.h"
#include "styles/S52606_Orrisdale/orrisdaletexts.h"
#include "styles/S52607_Lisket/liskettexts.h"
#include "styles/S52608_Fennick/fennicktexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One expected language: the id that sits at this position in every localized table, and the text
// that every display name in that language must start with.
struct Language {
    uint32_t id;
    const char* familyName;
    // Between the family name and the style's own name.
    const char* joiner;
};

// In the order every table lists them.
const Language languages[] = {
    {0x406, "Hvert billede", ": "},  // Danish
    {0x407, "Jedes Bild", ": "},  // German
    {0x409, "Every Frame", ": "},  // English (United States)
    {0xC0A, "Cada fotograma", ": "},  // Spanish
    {0x40B, "Joka ruutu", ": "},  // Finnish
    {0x40C, "Chaque image", ": "},  // French
    {0x410, "Ogni fotogramma", ": "},  // Italian
    {0x411, "一コマ一コマ", "、"},  // Japanese
    {0x412, "모든 프레임", ", "},  // Korean
    {0x413, "Elk beeld", ": "},  // Dutch
    {0x414, "Hvert bilde", ": "},  // Norwegian
    {0x816, "Cada fotograma", ": "},  // Portuguese (Portugal)
    {0x416, "Cada quadro", ": "},  // Portuguese (Brazil)
    {0x41D, "Varje bildruta", ": "},  // Swedish
    {0x804, "每一帧", ": "},  // Chinese (simplified)
    {0x404, "每一影格", "："},  // Chinese (traditional)
};
// The tables are checked against all sixteen entries, and each table holds one more row as its
// terminator.
constexpr size_t languageCount = sizeof languages / sizeof languages[0];
// The index of the 0x409 entry in languages, which the English-text test reads. If the order of
// languages changes, this index must change with it.
constexpr size_t englishRow = 2;

// A style's static row array and its element count, so tables of any length share one type.
struct Table {
    const LocalizedRow* rows;
    size_t size;
};

// N is deduced from the array reference, so the size comes from the array's declaration. SetUp
// then requires it to be languageCount + 1.
template <size_t N>
Table tableOf(const LocalizedRow (&rows)[N])
{
    return {rows, N};
}

struct StyleTexts {
    const char* style;
    Table names;
    Table descriptions;
    const char* englishName;
    const char* englishDescription;
};

// Texts must provide static LocalizedRow arrays named names and descriptions. Passing them through
// tableOf keeps their full declared sizes.
template <class Texts>
StyleTexts textsOf(const char* style, const char* englishName, const char* englishDescription)
{
    return {style, tableOf(Texts::names), tableOf(Texts::descriptions), englishName, englishDescription};
}

// The shipped English texts, one entry per style. Every English name starts with "Every Frame: ",
// which is the English family name and joiner.
const StyleTexts styles[] = {
    textsOf<TamblinTexts>("Tamblin", "Every Frame: Beat Keeper", "Follows the pace of the music."),
    textsOf<OrrisdaleTexts>("Orrisdale", "Every Frame: Dusty Reel", "Very old scratched film."),
    textsOf<QuenbyTexts>("Quenby", "Every Frame: Quickstep", "Lots of speed-up."),
    textsOf<HarloweTexts>("Harlowe", "Every Frame: Grain Story", "A grainy aged-film look."),
    textsOf<PelloryTexts>("Pellory", "Every Frame: Bare Bones",
                          "No edits, no transitions, no special effects.  Just add titles, credits & music."),
    textsOf<WendlowTexts>("Wendlow", "Every Frame: Lazy Drift", "Lots of slo-mo."),
    textsOf<CasserilTexts>("Casseril", "Every Frame: Velvet Glow", "Soft focus & smooth transitions."),
    textsOf<MirandelTexts>("Mirandel", "Every Frame: Gentle Fades", "Fades between your shots."),
    textsOf<FennickTexts>("Fennick", "Every Frame: Silver Fade", "Black & white, with fades and simple transitions."),
    textsOf<DorranceTexts>("Dorrance", "Every Frame: Big Picture", "Widescreen, color-enhanced."),
    textsOf<LisketTexts>("Lisket", "Every Frame: Silver Plain", "Black & white, with no edits or transitions."),
};

// A label shown in failure messages, such as "Tamblin names".
struct NamedTable {
    std::string label;
    Table table;
};

// Returns 22 entries: the names table and then the descriptions table for each of the eleven
// styles, in the order of styles. A fresh vector is built on each call, and all of them point at
// the same static rows.
std::vector<NamedTable> allTables()
{
    std::vector<NamedTable> tables;
    for (const StyleTexts& s : styles) {
        tables.push_back({std::string(s.style) + " names", s.names});
        tables.push_back({std::string(s.style) + " descriptions", s.descriptions});
    }
    return tables;
}

// An empty string also comes back unchanged, so emptiness is checked separately.
bool isUtf8(const std::string& text)
{
    // Malformed, overlong or surrogate sequences do not come back unchanged.
    return wideToUtf8(utf8ToWide(text)) == text;
}

// Every test reads the sixteen language rows of every table.
class LocalizedTexts : public ::testing::Test {
protected:
    // If an ASSERT fails here, SetUp returns and gtest does not run the test body. The tests can
    // therefore read rows[languageCount] and the sixteen rows before it without checking bounds.
    void SetUp() override
    {
        for (const NamedTable& t : allTables())
            ASSERT_EQ(languageCount + 1, t.table.size) << t.label;
    }
};

// The terminating row is recognised by language 0 and an empty text.
TEST_F(LocalizedTexts, EveryTableListsTheSixteenLanguagesInOrderThenTheEndRow)
{
    for (const NamedTable& t : allTables()) {
        SCOPED_TRACE(t.label);
        for (size_t i = 0; i < languageCount; ++i)
            EXPECT_EQ(languages[i].id, t.table.rows[i].language) << "row " << i;
        EXPECT_EQ(0u, t.table.rows[languageCount].language);
        EXPECT_STREQ("", t.table.rows[languageCount].text);
    }
}

TEST_F(LocalizedTexts, EveryTextIsNonEmptyUtf8)
{
    for (const NamedTable& t : allTables()) {
        for (size_t i = 0; i < languageCount; ++i) {
            SCOPED_TRACE(t.label + ", row " + std::to_string(i));
            // Stops this test on a null text before the string comparisons read through it.
            ASSERT_NE(nullptr, t.table.rows[i].text);
            EXPECT_STRNE("", t.table.rows[i].text);
            EXPECT_TRUE(isUtf8(t.table.rows[i].text));
        }
    }
}

// The names and descriptions at englishRow must equal the strings listed in styles. Only the
// descriptions are compared against the other fifteen rows.
TEST_F(LocalizedTexts, EnglishTextsAreTheShippedOnesAndNoOtherLanguageKeepsThem)
{
    for (const StyleTexts& s : styles) {
        SCOPED_TRACE(s.style);
        EXPECT_STREQ(s.englishName, s.names.rows[englishRow].text);
        EXPECT_STREQ(s.englishDescription, s.descriptions.rows[englishRow].text);
        for (size_t i = 0; i < languageCount; ++i) {
            if (i != englishRow) {
                EXPECT_STRNE(s.englishDescription, s.descriptions.rows[i].text) << "row " << i;
            }
        }
    }
}

TEST_F(LocalizedTexts, DisplayNamesAreTheLanguagesFamilyNameAndJoinerThenTheStylesName)
{
    for (size_t i = 0; i < languageCount; ++i) {
        // The prefix is built once per language. For Japanese it is "一コマ一コマ" followed by "、", with
        // no space.
        const std::string prefix = std::string(languages[i].familyName) + languages[i].joiner;
        for (const StyleTexts& s : styles) {
            SCOPED_TRACE(std::string(s.style) + ", row " + std::to_string(i));
            const std::string name = s.names.rows[i].text;
            // substr(0, n) never throws. A name shorter than the prefix yields a shorter string
            // and simply fails the equality.
            EXPECT_EQ(prefix, name.substr(0, prefix.size()));
            // The name must have at least one byte after the prefix.
            EXPECT_GT(name.size(), prefix.size()) << "no style name after the family name";
        }
    }
}

// insert returns false in second when the text is already in the set, which flags a duplicate. The
// sets are rebuilt for each language, so the same text may appear in two languages; Spanish and
// Portuguese (Portugal) share "Cada fotograma".
TEST_F(LocalizedTexts, NoTwoStylesShareADisplayNameOrDescriptionInOneLanguage)
{
    for (size_t i = 0; i < languageCount; ++i) {
        std::set<std::string> names;
        std::set<std::string> descriptions;
        for (const StyleTexts& s : styles) {
            SCOPED_TRACE(std::string(s.style) + ", row " + std::to_string(i));
            EXPECT_TRUE(names.insert(s.names.rows[i].text).second) << s.names.rows[i].text;
            EXPECT_TRUE(descriptions.insert(s.descriptions.rows[i].text).second) << s.descriptions.rows[i].text;
        }
    }
}

}  // namespace
