/*
 * Tests the C runtime style random generator in crt and the UTF-8 and UTF-16 text helpers. The
 * text checks cover conversion both ways, replacement of malformed input, byte-wise widening and
 * narrowing, the number readers _wtol and scanHex, and utf8FilePath.
 */
#include "platform/crand.h"
#include "platform/widestring.h"

#include <gtest/gtest.h>

namespace {

TEST(CRuntimeRandom, MatchesTheOriginalGenerator)
{
    // Seed 1 must give this exact sequence, and reseeding with 1 must start it over.
    crt::srand(1);
    EXPECT_EQ(41, crt::rand());
    EXPECT_EQ(18467, crt::rand());
    EXPECT_EQ(6334, crt::rand());
    crt::srand(1);
    EXPECT_EQ(41, crt::rand());
    // Every value must lie from 0 to RAND_MAX_VALUE.
    for (int i = 0; i < 10000; ++i) {
        int r = crt::rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, crt::RAND_MAX_VALUE);
    }
}

TEST(WideText, Utf8RoundTripKeepsEveryPlane)
{
    const std::string text = "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC";
    std::u16string wide = utf8ToWide(text);
    EXPECT_EQ(u"Caf\u00E9 \u65E5\u672C \U0001F3AC", wide);
    EXPECT_EQ(text, wideToUtf8(wide));
}

TEST(WideText, MalformedUtf8BecomesReplacementCharacters)
{
    // Each malformed input and the units it must turn into; the number of U+FFFD units differs
    // from case to case and is pinned here.
    struct Case {
        std::string input;
        std::u16string expected;
    } cases[] = {
        {"\xC3", u"\uFFFD"},                 // truncated sequence
        {"a\xE6\x97", u"a\uFFFD\uFFFD"},     // truncated three-byte sequence
        {"\xC0\xAF", u"\uFFFD"},             // overlong
        {"\xED\xA0\x80", u"\uFFFD"},         // surrogate
        {"\xFF" "b", u"\uFFFD" "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, utf8ToWide(c.input)) << c.input;
    // A lone high surrogate has no UTF-8 form and becomes '?'.
    EXPECT_EQ("?", wideToUtf8(std::u16string(1, char16_t(0xD800))));
}

TEST(WideText, ByteWiseWideningAndNarrowing)
{
    // Each byte becomes the unit of the same value, so 0xE9 gives U+00E9.
    EXPECT_EQ(u"vel\u00E9", widenBytes("vel\xE9"));
    // A unit beyond one byte, here U+65E5, becomes '?'.
    EXPECT_EQ("a?b", narrowUnits(u"a\u65E5b"));
}

TEST(WideText, WtolReadsLeadingDecimalNumber)
{
    // Leading spaces and one sign are taken, reading stops at the first non-digit, and values
    // beyond LONG clamp to its limits; null reads as 0.
    struct Case {
        const char16_t* text;
        LONG value;
    } cases[] = {
        {u"42", 42},        {u"  -17x", -17},         {u"+8", 8},
        {u"abc", 0},        {u"", 0},                 {u"99999999999", 2147483647},
        {u"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, _wtol(c.text));
    EXPECT_EQ(0, _wtol(nullptr));
}

TEST(WideText, ScanHexReadsLeadingHexadecimalNumber)
{
    // A 0x prefix is skipped, and text with no hex digit gives 0. A minus sign negates in 32 bits,
    // so -ff is 0x100000000 - 0xFF = 0xFFFFFF01. More than eight digits clamp to 0xFFFFFFFF, and a
    // full-width digit does not count as a digit.
    struct Case {
        const char16_t* text;
        uint32_t value;
    } cases[] = {
        {u"ff0000", 0xFF0000},   {u"FFaa", 0xFFAA},         {u"  1f!", 0x1F},       {u"0x1F", 0x1F},
        {u"0X", 0},              {u"0xg", 0},               {u"", 0},               {u"g1", 0},
        {u"+10", 0x10},          {u"-1", 0xFFFFFFFF},       {u"-ff", 0xFFFFFF01},   {u"123456789", 0xFFFFFFFF},
        {u"\uFF11", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, scanHex(c.text)) << wideToUtf8(c.text);
    EXPECT_EQ(0u, scanHex(nullptr));
}

TEST(WideText, Utf8FilePathOnlyForTextThatNamesAFileFaithfully)
{
    // A path is converted only when every unit maps faithfully; empty text, an embedded zero or a
    // lone surrogate give the empty string.
    EXPECT_EQ("/tmp/\xC3\xBC.xml", utf8FilePath(u"/tmp/\u00FC.xml"));
    EXPECT_EQ("", utf8FilePath(u""));
    EXPECT_EQ("", utf8FilePath(std::u16string(u"a\0b", 3)));
    EXPECT_EQ("", utf8FilePath(u"a" + std::u16string(1, char16_t(0xDC00))));
}

} // namespace
