// Transfer curves: exact points, linear and step values between points, the
// end points' values beyond them, names, and points that repeat an x or come
// out of order.
#include "selection/transfercurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using constr::TransferCurve;
using constr::TransferPoint;

// A quiet NaN is used both as a query, which must resolve to the last point, and as an x that
// addPoint must refuse.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// One row of the float table: the curve's mode and points, the query x, and the exact value lookup
// must write; name is streamed into every failure message so a failing row can be told apart.
struct FloatCase {
    const char* name;
    bool interpolate;
    std::vector<TransferPoint<float>> points;
    float query;
    float value;
};

TEST(TransferCurve, FloatCurvesGiveExactLinearOrStepValues)
{
    // A line from (0, 1) to (1, 3): at x = 0.5 interpolation gives 1 + 0.5·(3 − 1) = 2, while a
    // step curve holds the lower point's 1 until x reaches 1.
    const std::vector<TransferPoint<float>> line = {{0, 1}, {1, 3}};
    // The rows cover queries between, on, above and below the points, points given in descending x
    // order, a single point, and a NaN query; every query must return true.
    const FloatCase cases[] = {
        {"interpolating, between the points", true, line, 0.5f, 2.0f},
        {"step, between the points: the lower point", false, line, 0.5f, 1.0f},
        {"interpolating, on the upper point", true, line, 1.0f, 3.0f},
        {"step, on the upper point", false, line, 1.0f, 3.0f},
        {"step, above the last point: the last", false, line, 1.5f, 3.0f},
        {"points added out of order", true, {{1, 3}, {0, 1}}, 0.5f, 2.0f},
        {"points added out of order, step", false, {{1, 3}, {0, 1}}, 0.25f, 1.0f},
        {"interpolating, above the last point: clamped to it", true, line, 7.0f, 3.0f},
        {"interpolating, below the first point: clamped to it", true, line, -2.0f, 1.0f},
        {"step, below the first point: clamped to it", false, line, -0.5f, 1.0f},
        {"one point answers every query", true, {{0.5f, 4}}, 0.1f, 4.0f},
        {"a query that is not a number takes the last point", true, line, kNaN, 3.0f},
        // ((3 - 1)·0.3 + 0.8·1 - 0.2·3) / (0.8 - 0.2) in float, in that order.
        {"the float order of the linear formula",
         true,
         {{0.2f, 1}, {0.8f, 3}},
         0.3f,
         ((3.0f - 1.0f) * 0.3f + 0.8f * 1.0f - 0.2f * 3.0f) / (0.8f - 0.2f)},
    };
    for (const FloatCase& c : cases) {
        TransferCurve<float> curve(c.interpolate, c.points);
        // -99 is a sentinel that no row expects, so a lookup that returned true without writing
        // would fail the comparison.
        float value = -99.0f;
        EXPECT_TRUE(curve.lookup(c.query, value)) << c.name;
        // EXPECT_EQ rather than a tolerance, because the last row demands the bit-exact float
        // result of the formula evaluated in its stated order.
        EXPECT_EQ(c.value, value) << c.name;
    }
}

TEST(TransferCurve, AnEmptyCurveFindsNothingAndLeavesTheCallersValue)
{
    // An interpolating float curve built with no points at all.
    TransferCurve<float> numbers(true);
    float value = 1.5f;
    EXPECT_FALSE(numbers.hasPoints());
    // With no points, lookup reports false and must not touch the caller's value, which stays 1.5.
    EXPECT_FALSE(numbers.lookup(0.5f, value));
    EXPECT_EQ(1.5f, value);

    // The same empty-curve rule is checked for a step curve of names.
    TransferCurve<std::string> names(false);
    std::string name = "TRANSITION";
    EXPECT_FALSE(names.hasPoints());
    EXPECT_FALSE(names.lookup(0.5f, name));
    EXPECT_EQ("TRANSITION", name);
}

TEST(TransferCurve, APointWhoseXIsPresentIsRefusedAndTheOldValueKept)
{
    // The refused duplicate is tried on a one-point curve and on a curve where x = 0.5 sits
    // between two other points.
    for (const auto& points :
         {std::vector<TransferPoint<float>>{{0.5f, 7}}, std::vector<TransferPoint<float>>{{0, 1}, {0.5f, 7}, {1, 3}}}) {
        TransferCurve<float> curve(true, points);
        EXPECT_FALSE(curve.addPoint(0.5f, 2));
        float value = 0;
        // Looking up the repeated x still yields 7, so a refused addPoint leaves the earlier value
        // in place.
        curve.lookup(0.5f, value);
        EXPECT_EQ(7.0f, value) << points.size() << " points";
    }
    TransferCurve<float> curve(true);
    EXPECT_TRUE(curve.addPoint(0.5f, 2));
    // A NaN x is refused as well; the curve still has the point at 0.5 added just before.
    EXPECT_FALSE(curve.addPoint(kNaN, 2)) << "no query could reach it";
    EXPECT_TRUE(curve.hasPoints());
}

struct NameCase {
    const char* name;
    bool interpolate;
    float query;
    std::string value;
};

TEST(TransferCurve, NameCurvesGiveExactNamesAndStepOrEmptyBetween)
{
    // Names cannot be blended, so an interpolating name curve yields an exact name only on a point
    // and an empty string between points.
    const std::vector<TransferPoint<std::string>> points = {{0.2f, "CUT"}, {0.6f, "WIPE"}};
    const NameCase cases[] = {
        {"interpolating, on a point", true, 0.6f, "WIPE"},
        {"interpolating, between points: empty", true, 0.4f, ""},
        {"step, between points: the lower name", false, 0.4f, "CUT"},
        {"step, above the last", false, 0.9f, "WIPE"},
        {"step, below the first: clamped to it", false, 0.1f, "CUT"},
        {"interpolating, below the first: clamped to it", true, 0.1f, "CUT"},
    };
    for (const NameCase& c : cases) {
        TransferCurve<std::string> curve(c.interpolate, points);
        // "unset" is a sentinel, so the row expecting an empty name proves lookup actually wrote
        // the empty string.
        std::string value = "unset";
        EXPECT_TRUE(curve.lookup(c.query, value)) << c.name;
        EXPECT_EQ(c.value, value) << c.name;
    }
}

} // namespace
