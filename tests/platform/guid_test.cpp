/*
 * Tests GUID text conversion against one sample value. CLSIDFromString must accept braced
 * hexadecimal in either letter case and reject anything else with CO_E_CLASSSTRING.
 * StringFromCLSID yields upper case in task memory, and guidToText and guidFromText round-trip
 * narrow text.
 */
#include "platform/combase.h"
#include "platform/guid.h"
#include "platform/widestring.h"

#include <gtest/gtest.h>

namespace {

// Data1, Data2 and Data3 give the first three digit groups, and the eight bytes give the last 4
// and 12 digits.
constexpr GUID kSample{0x986644D1, 0x6A97, 0x4C23, {0x8B, 0xA7, 0xCD, 0x67, 0xB1, 0x14, 0x63, 0xE1}};

TEST(ClsidText, ParsesBracedTextInAnyLetterCase)
{
    for (const char* text : {"{986644D1-6A97-4C23-8BA7-CD67B11463E1}", "{986644d1-6a97-4c23-8ba7-cd67b11463e1}"}) {
        CLSID parsed{};
        EXPECT_EQ(S_OK, CLSIDFromString(widenBytes(text).c_str(), &parsed)) << text;
        EXPECT_EQ(kSample, parsed) << text;
    }
}

TEST(ClsidText, RejectsMalformedTextWithoutReadingPastIt)
{
    const char* bad[] = {
        "",
        "986644D1-6A97-4C23-8BA7-CD67B11463E1",     // no braces
        "{986644D1-6A97-4C23-8BA7-CD67B11463E}",    // one digit short
        "{986644D1-6A97-4C23-8BA7-CD67B11463E1}x",  // trailing text
        "{986644D1+6A97-4C23-8BA7-CD67B11463E1}",   // wrong separator
        "{986644G1-6A97-4C23-8BA7-CD67B11463E1}",   // not hexadecimal
        "{986644D1-6A97-4C23-8BA7-CD67B11463E1}{986644D1-6A97-4C23-8BA7-CD67B11463E1}",
    };
    for (const char* text : bad) {
        // Starting from kSample shows that a failed parse resets the output to GUID_NULL.
        CLSID parsed = kSample;
        EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(widenBytes(text).c_str(), &parsed)) << text;
        EXPECT_EQ(GUID_NULL, parsed) << text;
    }
    CLSID parsed{};
    // Null text fails with the same code as malformed text.
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(nullptr, &parsed));
}

TEST(ClsidText, FormatsUpperCaseBracedTextInTaskMemory)
{
    LPOLESTR text = nullptr;
    ASSERT_EQ(S_OK, StringFromCLSID(kSample, &text));
    EXPECT_EQ(u"{986644D1-6A97-4C23-8BA7-CD67B11463E1}", std::u16string(text));
    // The text was allocated in task memory, so it is released with CoTaskMemFree.
    CoTaskMemFree(text);
    EXPECT_EQ("{00000000-0000-0000-0000-000000000000}", guidToText(GUID_NULL));
}

TEST(ClsidText, RoundTripsNarrowText)
{
    GUID parsed{};
    ASSERT_TRUE(guidFromText(guidToText(kSample), parsed));
    EXPECT_EQ(kSample, parsed);
    EXPECT_FALSE(guidFromText("{not a guid}", parsed));
}

} // namespace
