/*
 * Round-trips the same text between narrow and UTF-16 strings in the code page that KX_CODEPAGE
 * selects; embedded nulls and empty strings must pass through unchanged.
 */
#include "tests/support/scopedenv.h"
#include "utils/stringutil.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtil, ConvertsInTheUtf8ProcessPage)
{
    ScopedEnv page("KX_CODEPAGE", nullptr);
    const StringUtil util;
    EXPECT_EQ(u"Caf\u00E9 \u65E5\u672C", util.toWide("Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"));
    EXPECT_EQ("Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", util.toNarrow(u"Caf\u00E9 \u65E5\u672C"));
    EXPECT_EQ(std::string("a\0b", 3), util.toNarrow(std::u16string(u"a\0b", 3)));
    EXPECT_EQ(u"", util.toWide(""));
    EXPECT_EQ("", util.toNarrow(u""));
}

TEST(StringUtil, ConvertsInASingleBytePageWithItsDefaultCharacter)
{
    ScopedEnv page("KX_CODEPAGE", "1252");
    const StringUtil util;
    EXPECT_EQ(u"Caf\u00E9 \u20AC", util.toWide("Caf\xE9 \x80"));
    // The last character, which the page cannot hold, narrows to the page's default character "?".
    EXPECT_EQ("Caf\xE9 \x80 ?", util.toNarrow(u"Caf\u00E9 \u20AC \u65E5"));
}

} // namespace
