/*
 * Checks the platform layer's code page conversions: MultiByteToWideChar and WideCharToMultiByte
 * for Windows-1252, UTF-8 and pages handled through iconv, charsetToUtf8 for named charsets, and
 * how GetACP and _getmbcp pick the process page from the KX_CODEPAGE variable. The helpers toWide
 * and toNarrow convert in two calls. The first call passes a null output to ask for the size, and
 * the second converts into a buffer of exactly that size, so most tests cover both paths at once.
 * The later tests call the functions directly to pin down terminator counting, short buffers and
 * the last-error codes of bad arguments.
 */
#include "platform/codepage.h"
#include "platform/lasterror.h"
#include "tests/support/scopedenv.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Converts with an explicit length, so zero bytes inside text are converted rather than ending it,
// and the result carries no terminator.
std::u16string toWide(UINT page, const std::string& text)
{
    // A null output with size zero only asks for the number of UTF-16 units needed.
    const int size = MultiByteToWideChar(page, MB_PRECOMPOSED, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(size), u'\0');
    // The converting call must report the same count as the sizing call; a mismatch fails the
    // test, but the string is still returned.
    EXPECT_EQ(size, MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), wide.data(), size));
    return wide;
}

// Mirror of toWide; defaultChar and usedDefault go to both calls, so usedDefault reflects the last
// one.
std::string toNarrow(UINT page, const std::u16string& text, const char* defaultChar = nullptr,
                     BOOL* usedDefault = nullptr)
{
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(page, 0, text.data(), length, nullptr, 0, defaultChar, usedDefault);
    std::string narrow(static_cast<size_t>(size), '\0');
    EXPECT_EQ(size, WideCharToMultiByte(page, 0, text.data(), length, narrow.data(), size, defaultChar, usedDefault));
    return narrow;
}

TEST(CodePages, Windows1252MapsItsHighHalfAndKeepsTheFiveOpenBytes)
{
    // Each case pairs a single byte with the unit it must become. The page's high half gives 0x80
    // as U+20AC and 0x9F as U+0178. The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the page
    // leaves open, map to the control unit of the same value.
    const struct {
        unsigned char byte;
        char16_t unit;
    } cases[] = {
        {0x41, u'A'},     {0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x8A, u'\u0160'}, {0x8D, u'\u008D'},
        {0x8F, u'\u008F'}, {0x90, u'\u0090'}, {0x92, u'\u2019'}, {0x9D, u'\u009D'}, {0x9F, u'\u0178'},
        {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(1, c.unit), toWide(1252, std::string(1, static_cast<char>(c.byte)))) << int(c.byte);

    // Bytes 1 through 255 must give 255 units one for one, and narrowing them again must restore
    // every byte, so no byte is lost or merged.
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte.push_back(static_cast<char>(b));
    const std::u16string wide = toWide(1252, everyByte);
    ASSERT_EQ(everyByte.size(), wide.size());
    // Seeded TRUE so the check below proves the conversion cleared it.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(everyByte, toNarrow(1252, wide, nullptr, &usedDefault));
    EXPECT_FALSE(usedDefault);
}

TEST(CodePages, CharactersASingleBytePageLacksBecomeTheDefaultCharacter)
{
    BOOL usedDefault = FALSE;
    // U+65E5 and U+0100 have no byte in the page and each becomes '?', while é and € have bytes
    // (0xE9 and 0x80) and pass through; usedDefault turns TRUE.
    EXPECT_EQ("Caf\xE9 ?? \x80", toNarrow(1252, u"Caf\u00E9 \u65E5\u0100 \u20AC", nullptr, &usedDefault));
    EXPECT_TRUE(usedDefault);
    // A caller-given default character replaces '?'.
    EXPECT_EQ("a#b", toNarrow(1252, u"a\u65E5b", "#", &usedDefault));
}

TEST(CodePages, Utf8CarriesEveryCharacter)
{
    // Covers the one-, two-, three- and four-byte UTF-8 forms; U+1F3AC is a surrogate pair on the
    // wide side.
    const std::u16string wide = u"Caf\u00E9 \u65E5\u672C \U0001F3AC";
    const std::string narrow = "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC";
    EXPECT_EQ(wide, toWide(CP_UTF8, narrow));
    EXPECT_EQ(narrow, toNarrow(CP_UTF8, wide));
}

TEST(CodePages, OtherPagesGoThroughIconv)
{
    const std::string shiftJis = "\x93\xFA\x96\x7B";
    EXPECT_EQ(u"\u65E5\u672C", toWide(932, shiftJis));
    EXPECT_EQ(shiftJis, toNarrow(932, u"\u65E5\u672C"));
    // In page 932 a lone 0x80 does not decode and becomes U+FFFD, while the plain 'a' before it is
    // kept.
    EXPECT_EQ(u"a\uFFFD", toWide(932, "a\x80"));
    BOOL usedDefault = FALSE;
    // Only the output from its second byte on is compared, where a '?' must come before the x, and
    // the unmappable pair must set usedDefault.
    EXPECT_EQ("?x", toNarrow(932, u"\U0001F3ACx", nullptr, &usedDefault).substr(1));
    EXPECT_TRUE(usedDefault);
}

TEST(CodePages, NamedCharsetsConvertToUtf8UpToWhatDoesNotDecode)
{
    // In the UTF-16LE case the bytes 3C 00 give '<' and 3C 3C give U+3C3C, which is E3 B0 BC in
    // UTF-8. Bad UTF-8 keeps only what came before the bad byte. An unknown charset name returns
    // false and leaves an empty string.
    const struct {
        const char* label;
        const char* charset;
        std::string text;
        bool known;
        std::string utf8;
    } cases[] = {
        {"utf-16", "UTF-16LE", std::string("<\0\x3C\x3C", 4), true, "<\xE3\xB0\xBC"},
        {"shift-jis", "Shift_JIS", "\x93\xFA\x96\x7B", true, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"up to a sequence that does not decode", "UTF-8", "ab\xFF" "cd", true, "ab"},
        {"an unknown charset", "x-none", "ab", false, ""},
    };
    for (const auto& c : cases) {
        // Seeded so each case proves the output is replaced, even emptied, rather than appended
        // to.
        std::string utf8 = "left over";
        EXPECT_EQ(c.known, charsetToUtf8(c.charset, c.text, utf8)) << c.label;
        EXPECT_EQ(c.utf8, utf8) << c.label;
    }
}

TEST(CodePages, MinusOneCountsTheTerminatorAndZeroOutputAsksForTheSize)
{
    // A length of -1 reads up to and including the terminator, so "abc" needs 4 units.
    EXPECT_EQ(4, MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0));
    WCHAR wide[4] = {u'x', u'x', u'x', u'x'};
    // The terminator is written too, into the fourth slot.
    EXPECT_EQ(4, MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 4));
    EXPECT_EQ(u"abc", std::u16string(wide));
    EXPECT_EQ(u'\0', wide[3]);

    // 'a' takes 1 byte, é 2, € 3 and the terminator 1, which makes 7.
    EXPECT_EQ(7, WideCharToMultiByte(CP_UTF8, 0, u"a\u00E9\u20AC", -1, nullptr, 0, nullptr, nullptr));
    char narrow[7];
    EXPECT_EQ(7, WideCharToMultiByte(CP_UTF8, 0, u"a\u00E9\u20AC", -1, narrow, 7, nullptr, nullptr));
    EXPECT_STREQ("a\xC3\xA9\xE2\x82\xAC", narrow);
}

TEST(CodePages, AnOutputTooSmallFailsAndIsNotOverrun)
{
    // The filled vector shows whether anything was written: "abcdef" with its terminator needs 7
    // units, but only 3 are offered.
    std::vector<WCHAR> wide(8, u'#');
    // Cleared first, so the code read next can only come from this call.
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, wide.data(), 3));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(std::vector<WCHAR>(8, u'#'), wide);

    std::vector<char> narrow(8, '#');
    // Six units with an explicit length need six bytes in page 1252, and only five are offered.
    EXPECT_EQ(0, WideCharToMultiByte(1252, 0, u"abcdef", 6, narrow.data(), 5, nullptr, nullptr));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(std::vector<char>(8, '#'), narrow);
}

TEST(CodePages, BadArgumentsFailWithTheirReason)
{
    WCHAR wide[8];
    char narrow[8];
    // Each case pairs a call that must return 0 with the last-error code it must set. The cases
    // cover a null source, a source length of zero or -2, a null output with a nonzero size, a
    // negative output size, unknown flag bits, unknown pages, page 1200, and a default character
    // given for UTF-8.
    const struct {
        std::function<int()> call;
        DWORD error;
    } cases[] = {
        {[&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, wide, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(CP_UTF8, 0, "a", -2, wide, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, wide, -1); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(CP_UTF8, 0x8, "a", 1, wide, 8); }, ERROR_INVALID_FLAGS},
        {[&] { return MultiByteToWideChar(12345, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(1200, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, "?", nullptr); }, ERROR_INVALID_PARAMETER},
        {[&] { return WideCharToMultiByte(1252, 0x400, u"a", 1, narrow, 8, nullptr, nullptr); }, ERROR_INVALID_FLAGS},
        {[&] { return WideCharToMultiByte(1252, 0, nullptr, -1, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {[&] { return WideCharToMultiByte(54321, 0, u"a", 1, narrow, 8, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
    };
    // The last error is cleared before each call so a stale code cannot satisfy the check.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SetLastError(0);
        EXPECT_EQ(0, cases[i].call()) << i;
        EXPECT_EQ(cases[i].error, GetLastError()) << i;
    }
}

TEST(CodePages, TheProcessPageIsUtf8UnlessTheEnvironmentNamesAnother)
{
    // variable is the value set for KX_CODEPAGE, with nullptr meaning unset; GetACP must give page
    // and _getmbcp must give multibytePage. 1252 and 1250 give a multibyte page of 0, and 932
    // keeps 932. Each empty, non-numeric, zero, out-of-range, negative or 1200 value falls back to
    // UTF-8.
    const struct {
        const char* variable;
        UINT page;
        int multibytePage;
    } cases[] = {
        {nullptr, CP_UTF8, 65001}, {"1252", 1252, 0},     {"932", 932, 932}, {"1250", 1250, 0},
        {"65001", CP_UTF8, 65001}, {"", CP_UTF8, 65001},  {"12ab", CP_UTF8, 65001},
        {"0", CP_UTF8, 65001},     {"99999", CP_UTF8, 65001}, {"1200", CP_UTF8, 65001},
        {"-1252", CP_UTF8, 65001},
    };
    for (const auto& c : cases) {
        ScopedEnv page("KX_CODEPAGE", c.variable);
        // GetACP must follow the variable as it changes within one process.
        EXPECT_EQ(c.page, GetACP()) << (c.variable ? c.variable : "unset");
        EXPECT_EQ(c.multibytePage, _getmbcp()) << (c.variable ? c.variable : "unset");
    }
}

TEST(CodePages, CpAcpAndTheMultibytePageConvertInTheProcessPage)
{
    {
        ScopedEnv page("KX_CODEPAGE", "1252");
        // With the page at 1252, CP_ACP reads 0xE9 as é.
        EXPECT_EQ(u"Caf\u00E9", toWide(CP_ACP, "Caf\xE9"));
        // Here _getmbcp() gives 0, the value of CP_ACP, so this conversion also goes through the
        // process page.
        EXPECT_EQ(u"Caf\u00E9", toWide(static_cast<UINT>(_getmbcp()), "Caf\xE9"));
    }
    // With the variable unset the process page is UTF-8, so é is the two bytes C3 A9 and
    // _getmbcp() gives 65001.
    ScopedEnv page("KX_CODEPAGE", nullptr);
    EXPECT_EQ(u"Caf\u00E9", toWide(CP_ACP, "Caf\xC3\xA9"));
    EXPECT_EQ("Caf\xC3\xA9", toNarrow(static_cast<UINT>(_getmbcp()), u"Caf\u00E9"));
}

} // namespace
