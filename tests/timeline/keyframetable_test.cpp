/*
 * Tests KeyframeTable, whose columns each carry a one-letter kind that sends a row's values into
 * per-kind vectors, and ValueMapping, which scales a fraction to the output frame or maps it
 * linearly. Rows are checked for routing, for refusal of misfit values and for deep copying.
 * Mappings are checked for frame scaling, for results left unclamped, and for defined values on a
 * zero frame or an empty range.
 */
#include "platform/codepage.h"
#include "timeline/keyframetable.h"
#include "timeline/valuemapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

TEST(KeyframeTable, ColumnsOfOneLetterTakeOneValueEach)
{
    KeyframeTable table{{"ScaleX", 'f'}, {"ScaleY", 'f'}};
    table.addJumpRow(0, {1.0, 1.0});
    ASSERT_EQ(1u, table.rows.size());
    EXPECT_EQ((std::vector<float>{1.0f, 1.0f}), table.rows[0].floatValues);
    EXPECT_FALSE(table.rows[0].interpolate);
    EXPECT_FALSE(table.timesInSeconds);

    // The one-letter form gives every named column the same kind and equals the pairwise form.
    KeyframeTable same('f', {"ScaleX", "ScaleY"});
    EXPECT_EQ(table.types, same.types);
    EXPECT_EQ(table.names, same.names);
}

TEST(KeyframeTable, ValuesGoToTheListOfTheirColumnKind)
{
    // Six columns take only five values because the 'x' column takes none. Both string kinds fill
    // one stringValues list in column order, and the narrow 's' text is stored converted to wide
    // text.
    KeyframeTable table{{"Count", 'l'}, {"Skip", 'x'}, {"Label", 's'}, {"Pos", 'f'}, {"Rate", 'd'}, {"Font", 'S'}};
    table.addInterpolatedRow(0.5f, {5, "caf\xC3\xA9", 0.25, 2.0, u"Arial"});
    const KeyframeRow& row = table.rows[0];
    EXPECT_TRUE(row.interpolate);
    EXPECT_EQ(0.5f, row.time);
    EXPECT_EQ(std::vector<int32_t>{5}, row.longValues);
    EXPECT_EQ(std::vector<float>{0.25f}, row.floatValues);
    EXPECT_EQ(std::vector<double>{2.0}, row.doubleValues);
    ASSERT_EQ(2u, row.stringValues.size());
    EXPECT_EQ(u"caf\u00E9", row.stringValues[0].str());
    EXPECT_EQ(u"Arial", row.stringValues[1].str());
}

TEST(KeyframeTable, MisfitValuesAreRefused)
{
    KeyframeTable table{{"Pos", 'f'}, {"Label", 's'}};
    // Too few values, a string for a float column, and too many values each throw. A refused row
    // is never partly added.
    EXPECT_THROW(table.addJumpRow(0, {0.5}), std::invalid_argument);
    EXPECT_THROW(table.addJumpRow(0, {"text", "text"}), std::invalid_argument);
    EXPECT_THROW(table.addJumpRow(0, {0.5, 1.0}), std::invalid_argument);
    EXPECT_TRUE(table.rows.empty());
}

TEST(KeyframeTable, CopiesAreIndependent)
{
    KeyframeTable first{{"Label", 'S'}};
    first.addJumpRow(0, {u"one"});
    KeyframeTable copy = first;
    copy.addJumpRow(1, {u"two"});
    // The copy's rows are its own, so changing them leaves the first table with its single row and
    // its text.
    copy.rows[0].stringValues[0] = u"changed";
    ASSERT_EQ(1u, first.rows.size());
    EXPECT_EQ(u"one", first.rows[0].stringValues[0].str());
}

TEST(ValueMapping, ScalesToTheFrameAndMapsWithoutClamping)
{
    const double size = std::sqrt(720.0 * 576.0);
    struct Case {
        int kind;
        double input;
        double expected;
        bool integer;
    } cases[] = {
        {ValueMapping::FrameWidth, 0.5, 360.0, true},
        {ValueMapping::FrameWidth, 1.25, 900.0, true},
        {ValueMapping::FrameHeight, 0.5, 288.0, true},
        {ValueMapping::FrameSize, 1.0, size, true},
        {ValueMapping::Linear, 0.5, 0.5, false},
        {ValueMapping::None, 7.0, 7.0, false},
    };
    for (const Case& c : cases) {
        ValueMapping mapping(c.kind);
        // Frame kinds scale by the width 720, the height 576 or the given size. So 0.5 gives 360
        // and 288, and 1.25 gives 900 instead of being clamped to the frame.
        mapping.scaleToFrame(720, 576, size);
        EXPECT_NEAR(c.expected, mapping.map(c.input), 1e-9) << c.kind;
        EXPECT_EQ(c.integer, mapping.isInteger()) << c.kind;
    }
}

TEST(ValueMapping, UnknownFrameSizeAndEmptyRangeGiveDefinedValues)
{
    ValueMapping mapping(ValueMapping::FrameWidth);
    mapping.scaleToFrame(0, 0, 0);
    // A zero frame makes every pixel value 0 instead of failing.
    EXPECT_EQ(0.0, mapping.map(0.75));

    ValueMapping empty;
    empty.set(ValueMapping::Linear, 0.3, 0.3, 10, 20);
    // An input range of zero width maps every input to the output start, 10, without dividing by
    // that width.
    EXPECT_EQ(10.0, empty.map(0.9));
}

} // namespace
