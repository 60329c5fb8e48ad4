// The text functions: the escaped form, field extraction and the font's text
// form.
#include "platform/codepage.h"
#include "tests/support/scopedenv.h"
#include "titles/textstrings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TextStrings, EscapingUsesCEscapesInsideAndEntitiesOutside)
{
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u"{}"},
        {u"abc", u"{abc}"},
        {u"a\\b", u"{a\\\\b}"},
        {u"<", u"{&lt;}"},
        {u">", u"{&gt;}"},
        {u"&", u"{&amp;}"},
        {u"\"", u"{\\&quot;}"},
        {u"?'", u"{\\?\\'}"},
        {u"\a\b\f\n\r\t\v", u"{\\a\\b\\f\\n\\r\\t\\v}"},
        {u"&backslash;", u"{&amp;backslash;}"},
    };
    for (const auto& [in, out] : cases) {
        std::u16string text = in;
        escapeText(text);
        EXPECT_EQ(out, text);
    }
}

// What the typewriter's rows rely on: every leading part of a text escapes to
// the same leading part of the whole text's escape.
TEST(TextStrings, TheEscapeOfALeadingPartIsTheSameLeadingPartOfTheEscape)
{
    const std::u16string text = u"a\\b<>&\"?'\a\b\f\n\r\t\v&backslash;\\\"\U0001F600\u00e9";
    std::u16string whole = text;
    escapeText(whole);
    const std::vector<size_t> ends = escapedEnds(text);
    ASSERT_EQ(text.size() + 1, ends.size());
    for (size_t units = 0; units <= text.size(); ++units) {
        std::u16string part = text.substr(0, units);
        escapeText(part);
        EXPECT_EQ(part, escapedPrefix(whole, ends[units])) << units;
    }
}

TEST(TextStrings, ReplacingNeverMatchesWhatItInserted)
{
    std::u16string text = u"aaa";
    replaceAll(text, u"a", u"aa");
    EXPECT_EQ(u"aaaaaa", text);
    text = u"x_30_30.avi";
    replaceAll(text, u"_30", u"_25");
    EXPECT_EQ(u"x_25_25.avi", text);
}

TEST(TextStrings, FieldsAreCountedFromZeroAndTheLastOneRepeats)
{
    const struct {
        const char16_t* text;
        int index;
        const char16_t* field;
    } cases[] = {
        {u"-29,0,0", 0, u"-29"}, {u"-29,0,0", 5, u"0"}, {u"a,,b", 1, u""},
        {u"a,,b", 2, u"b"},      {u"", 3, u""},         {u"one", 0, u"one"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.field, splitCommaField(c.text, c.index)) << c.index;
    EXPECT_EQ(u"b", splitField(u"a--b--c", u"--", 1));
}

TEST(TextStrings, AFontReadsItsFourteenFields)
{
    LOGFONTA font{};
    parseLogFont(font, u"-29,1,2,3,400,1,0,1,128,3,2,1,34,Arial");
    EXPECT_EQ(-29, font.lfHeight);
    EXPECT_EQ(1, font.lfWidth);
    EXPECT_EQ(400, font.lfWeight);
    EXPECT_EQ(1, font.lfItalic);
    EXPECT_EQ(128, font.lfCharSet);
    EXPECT_EQ(34, font.lfPitchAndFamily);
    EXPECT_STREQ("Arial", font.lfFaceName);

    parseLogFont(font, u"");
    EXPECT_EQ(0, font.lfHeight);
    EXPECT_STREQ("", font.lfFaceName);
    parseLogFont(font, u"-18");
    EXPECT_EQ(-18, font.lfWeight);
    EXPECT_STREQ("-18", font.lfFaceName);
}

// The face name comes from descriptions and the host: it is cut to what the
// record holds, never inside a character, and always ended.
TEST(TextStrings, ALongFaceNameIsCutBetweenCharactersAndEnded)
{
    LOGFONTA font{};
    std::memset(font.lfFaceName, 'x', sizeof font.lfFaceName);
    parseLogFont(font, u"-29,0,0,0,400,0,0,0,0,3,2,1,34," + std::u16string(40, u'A'));
    EXPECT_EQ(std::string(31, 'A'), font.lfFaceName);
    // Three bytes each in UTF-8: ten fit in 31 bytes.
    parseLogFont(font, u"-1,0,0,0,0,0,0,0,0,0,0,0,0," + std::u16string(20, u'明'));
    EXPECT_EQ(30u, std::strlen(font.lfFaceName));
    // A character outside the basic plane is one surrogate pair, four bytes.
    parseLogFont(font, u"-1,0,0,0,0,0,0,0,0,0,0,0,0," + std::u16string(30, u'A') + u"\U0001F600");
    EXPECT_EQ(std::string(30, 'A'), font.lfFaceName);
}

TEST(TextStrings, TheFaceNameIsConvertedToTheProcessCodePage)
{
    const ScopedEnv codePage("KX_CODEPAGE", "1252");
    LOGFONTA font{};
    parseLogFont(font, u"-1,0,0,0,0,0,0,0,0,0,0,0,0,Caf\u00e9");
    EXPECT_STREQ("Caf\xe9", font.lfFaceName);
}

TEST(TextStrings, CharacterPrefixesKeepSurrogatePairsWhole)
{
    EXPECT_EQ((std::vector<size_t>{1, 3, 4}), characterPrefixLengths(u"a\U0001F600b"));
    EXPECT_EQ((std::vector<size_t>{1, 2}), characterPrefixLengths(std::u16string{u'\xD800', u'x'}));
    EXPECT_TRUE(characterPrefixLengths(u"").empty());
}

} // namespace
