/*
 * Tests the conversion of seconds to 100 ns reference time, and the way a keyframe list grows and
 * starts over.
 */
#include "timeline/paramproperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The product seconds × 10^7 is truncated toward zero: 2.5e-8 gives 0.25 and so 0, and -1.5e-7
// gives -1.5 and so -1. Infinities saturate to the int64 limits and NaN gives 0.
TEST(SecondsToRefTime, TruncatesTheExactProduct)
{
    struct Case {
        float seconds;
        REFERENCE_TIME expected;
    } cases[] = {
        {1.0f, 10000000},
        {0.1f, 1000000},
        {2.5e-8f, 0},
        {-1.5e-7f, -1},
        {0.0f, 0},
        {3600.5f, 36005000000},
        {std::numeric_limits<float>::infinity(), INT64_MAX},
        {-std::numeric_limits<float>::infinity(), INT64_MIN},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, secondsToRefTime(c.seconds)) << c.seconds;
}

// Keys are appended with their time converted, so 1.0 s becomes 10000000. A key at time 0 empties
// the list first and is stored with interpolate false whatever was asked. The string list takes
// CComBSTR values the same way.
TEST(AddKeyframe, TimeZeroStartsTheListAgain)
{
    IntKeys keys;
    destl::addKeyframe(keys, LONG{1}, 0.5f, true);
    destl::addKeyframe(keys, LONG{2}, 1.0f, false);
    destl::addKeyframe(keys, LONG{3}, 1.5f, true);
    ASSERT_EQ(3u, keys.size());
    EXPECT_EQ(10000000, keys[1].time);
    EXPECT_FALSE(keys[1].interpolate);
    EXPECT_TRUE(keys[2].interpolate);

    destl::addKeyframe(keys, LONG{9}, 0.0f, true);
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ(9, keys[0].value);
    EXPECT_EQ(0, keys[0].time);
    EXPECT_FALSE(keys[0].interpolate);

    StringKeys styles;
    destl::addKeyframe(styles, CComBSTR(u"PLUS"), 1.0f, false);
    ASSERT_EQ(1u, styles.size());
    EXPECT_EQ(u"PLUS", styles[0].value.str());
}

TEST(TimeRange, ClearsToZero)
{
    TimeRange range{1.5, 2.5};
    range.clear();
    EXPECT_EQ(0.0, range.start);
    EXPECT_EQ(0.0, range.stop);
}

} // namespace
