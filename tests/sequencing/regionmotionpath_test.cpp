// The motion around a region the user marked on a picture: raising and framing
// the region, fitting rectangles into the picture, and the motions drawn for
// regions of each size and place.
#include "platform/crand.h"
#include "sequencing/imagecomp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace effects {

// Lives in the effects namespace beside KeyRect, so that argument-dependent lookup finds it when
// near builds its failure message and when a test streams a region after an expectation.
std::ostream& operator<<(std::ostream& out, const KeyRect& rect)
{
    return out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}

} // namespace effects

namespace {

using effects::ImageComp;
using effects::KeyRect;

constexpr float kTolerance = 1e-5f;

::testing::AssertionResult near(const KeyRect& expected, const KeyRect& actual, float tolerance = kTolerance)
{
    // Passes only if each of the four edges lies within the tolerance of the expected one, so a
    // single edge off by more fails the whole rectangle, and the message prints both rectangles in
    // left, top, right, bottom order.
    if (std::fabs(expected.left - actual.left) <= tolerance && std::fabs(expected.top - actual.top) <= tolerance &&
        std::fabs(expected.right - actual.right) <= tolerance &&
        std::fabs(expected.bottom - actual.bottom) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

// The compositor with medium 0 a picture of the given size as shown.
class Picture : public ImageComp {
public:
    // Sets one width and one height, so medium 0 is the only medium the picture knows; every call
    // in these tests passes medium 0.
    Picture(int width, int height)
    {
        pictureWidths = {width};
        pictureHeights = {height};
    }
};

// A seed after which the generator's next draw modulo `choices` is `outcome`.
unsigned seedFor(int outcome, int choices)
{
    // Tries seeds 0, 1, 2 and so on, reseeding before each single draw, and returns the first seed
    // that yields the outcome. `outcome` must lie in 0 to choices - 1, or no seed matches and the
    // loop never ends. The generator is left one draw past that seed, which is why path reseeds.
    for (unsigned seed = 0;; ++seed) {
        crt::srand(seed);
        if (crt::rand() % choices == outcome)
            return seed;
    }
}

std::vector<KeyRect> path(const Picture& picture, const KeyRect& region, bool portrait, float slotLength,
                          int outcome, int choices)
{
    // Reseeding with the found seed makes the generator's next draw give `outcome` modulo
    // `choices`, so each case names the motion it expects by outcome and choices instead of by a
    // raw seed.
    crt::srand(seedFor(outcome, choices));
    std::vector<KeyRect> rects;
    picture.regionMotionPath(region.left, region.top, region.right, region.bottom, rects, portrait, 0, slotLength);
    return rects;
}

TEST(RegionFraming, RaisesTheTopByAFifthOfTheHeightDownTo0)
{
    const struct {
        KeyRect rect;
        float top;
    } cases[] = {{{0.2f, 0.1f, 0.6f, 0.7f}, 0.0f}, {{0.2f, 0.5f, 0.6f, 0.7f}, 0.46f}, {{0, 0, 1, 1}, 0.0f}};
    // Worked: {0.2, 0.1, 0.6, 0.7} has height 0.6, a fifth of which is 0.12, and 0.1 - 0.12 is
    // below 0, so the top stops at 0. {0.2, 0.5, 0.6, 0.7} has height 0.2, so its top goes to 0.5
    // - 0.04 = 0.46. The other three edges must come back unchanged.
    for (const auto& c : cases) {
        KeyRect rect = c.rect;
        ImageComp::raiseRectTop(rect);
        EXPECT_TRUE(near({c.rect.left, c.top, c.rect.right, c.rect.bottom}, rect));
    }
}

TEST(RegionFraming, RoundsToMillisTowardZero)
{
    // Truncates toward zero at three decimals: 0.33379 becomes 0.333, 0.9999 becomes 0.999 and not
    // 1, and -0.0004 becomes 0 and not -0.001; values already on a thousandth, such as -0.25,
    // stay.
    const std::pair<float, float> cases[] = {{0.33379f, 0.333f}, {-0.0004f, 0.0f}, {0.9999f, 0.999f},
                                             {1.0f, 1.0f},       {-0.25f, -0.25f}, {0.0f, 0.0f}};
    for (const auto& [value, expected] : cases) {
        float rounded = value;
        effects::roundToMillis(rounded);
        EXPECT_FLOAT_EQ(expected, rounded) << value;
    }
}

TEST(FitRect, MovesIntoThePictureAndKeepsTheAspect)
{
    const struct {
        const char* label;
        KeyRect rect;
        KeyRect expected;
    } cases[] = {
        {"moved right", {-0.1f, 0.2f, 0.3f, 0.5f}, {0.0f, 0.2f, 0.4f, 0.5f}},
        {"too wide: cut to the width, then the height from the bottom edge",
         {0.5f, 0.2f, 1.7f, 0.8f},
         {0.0f, 0.3f, 1.0f, 0.8f}},
        {"moved left and down", {0.8f, -0.2f, 1.2f, 0.4f}, {0.6f, 0.0f, 1.0f, 0.6f}},
        {"too tall: cut to the height, then the width from the left edge",
         {0.1f, -0.5f, 0.9f, 1.1f},
         {0.1f, 0.0f, 0.6f, 1.0f}},
        {"inside stays", {0.2f, 0.3f, 0.6f, 0.7f}, {0.2f, 0.3f, 0.6f, 0.7f}},
        {"no height stays", {-0.2f, 0.5f, 0.4f, 0.5f}, {-0.2f, 0.5f, 0.4f, 0.5f}},
    };
    // Worked for the too-wide case: {0.5, 0.2, 1.7, 0.8} is 1.2 by 0.6. Cut to width 1, the height
    // at the same aspect is 0.5, kept up from the bottom edge 0.8, so the top becomes 0.3 and the
    // left moves to 0. A rectangle with no height is left alone even though its left lies outside.
    for (const auto& c : cases) {
        KeyRect rect = c.rect;
        ImageComp::fitRect(rect);
        EXPECT_TRUE(near(c.expected, rect)) << c.label;
    }
}

TEST(SeparateRects, ShrinksAStartThatIsTheEnd)
{
    const KeyRect whole{0, 0, 1, 1};
    const struct {
        const char* label;
        KeyRect start;
        KeyRect expected;
    } cases[] = {
        {"the same", whole, {0.15f, 0.15f, 0.8725f, 0.8725f}},
        {"within a thousandth", {0.0005f, 0, 1, 0.9995f}, {0.150425f, 0.149925f, 0.8725638f, 0.8720638f}},
        {"a thousandth apart", {0.001f, 0, 1, 1}, {0.001f, 0, 1, 1}},
    };
    // Only a start within a thousandth of the end on every edge is shrunk: 0.0005 off still
    // shrinks, while a left edge 0.001 off is kept as it is. A start equal to the whole picture
    // becomes the rectangle that the path test calls shrunk.
    for (const auto& c : cases) {
        KeyRect start = c.start;
        ImageComp::separateRects(start, whole);
        EXPECT_TRUE(near(c.expected, start)) << c.label;
    }
}

TEST(FitRectToPicture, GrowsTheRegionToAThirdAnd4To3InPixels)
{
    const struct {
        const char* label;
        int width;
        int height;
        KeyRect region;
        KeyRect expected;
    } cases[] = {
        {"a small region grows about its centre", 800, 600, {0.45f, 0.45f, 0.55f, 0.55f},
         {0.333f, 0.333f, 0.666f, 0.666f}},
        {"a tall one at the left edge grows to the right", 800, 600, {0.0f, 0.0f, 0.2f, 0.9f},
         {0.0f, 0.0f, 0.9f, 0.9f}},
        {"a wide one grows up and down", 800, 600, {0.1f, 0.4f, 0.9f, 0.6f}, {0.1f, 0.1f, 0.9f, 0.9f}},
        {"a wide one at the bottom stops there and is narrowed about its centre", 800, 600,
         {0.0f, 0.7f, 1.0f, 1.0f}, {0.175f, 0.35f, 0.825f, 1.0f}},
    };
    // The first case ends a third of the picture wide and high: 0.333 x 800 = 266.4 px over 0.333
    // x 600 = 199.8 px, which is 4:3, while the region itself is only 80 by 60 px.
    for (const auto& c : cases) {
        Picture picture(c.width, c.height);
        KeyRect rect = c.region;
        picture.fitRectToPicture(rect, 0);
        EXPECT_TRUE(near(c.expected, rect, 0.0011f)) << c.label;
        // Aspect as shown in pixels: the wide region grown to {0.1, 0.1, 0.9, 0.9} gives 640 / 480
        // = 4/3, and the bottom one gives 0.65 x 800 = 520 over 0.65 x 600 = 390, also 4/3.
        const float shown = (rect.right - rect.left) * c.width / ((rect.bottom - rect.top) * c.height);
        EXPECT_NEAR(4.0f / 3.0f, shown, 0.01f) << c.label;
    }
}

// One expected motion: outcome and choices pick the generator's draw through seedFor, slotLength
// is passed on as the slot's length, and start and end are the two rectangles the path must hold.
struct PathCase {
    const char* label;
    int width;
    int height;
    KeyRect region;
    float slotLength;
    int outcome;
    int choices;
    KeyRect start;
    KeyRect end;
};

TEST(RegionMotionPath, DrawsOneMotionForTheRegionsSizeAndPlace)
{
    const KeyRect whole{0, 0, 1, 1};
    const KeyRect shrunk{0.15f, 0.15f, 0.8725f, 0.8725f};
    const KeyRect small{0.4f, 0.4f, 0.6f, 0.6f};
    const KeyRect middle{0.2f, 0.2f, 0.8f, 0.8f};
    const KeyRect offCentre{0.445f, 0.2f, 0.995f, 0.8f};
    const KeyRect large{0.1f, 0.1f, 0.9f, 0.9f};
    // Choices is 2 where a region size has two motions (zoom in or out) and 4 for the middle
    // size's four pans. For the small region, only the slot length changes the zoomed rectangle:
    // 0.096 in from each edge at 3, 0.048 at 1 and at 0, and 0.24 at 9. The whole 4:3 picture goes
    // from shrunk to whole for both draws.
    const PathCase cases[] = {
        {"small region, zoom out from it", 800, 600, small, 3, 1, 2, {0.096f, 0.096f, 0.904f, 0.904f}, whole},
        {"small region, zoom in to it", 800, 600, small, 3, 0, 2, whole, {0.096f, 0.096f, 0.904f, 0.904f}},
        {"small region in a short slot", 800, 600, small, 1, 0, 2, whole, {0.048f, 0.048f, 0.952f, 0.952f}},
        {"small region in a slot of no length", 800, 600, small, 0, 0, 2, whole, {0.048f, 0.048f, 0.952f, 0.952f}},
        {"small region in a long slot", 800, 600, small, 9, 0, 2, whole, {0.24f, 0.24f, 0.76f, 0.76f}},
        {"middle region, pan right", 800, 600, middle, 3, 0, 4, {0.056f, 0.2f, 0.656f, 0.8f},
         {0.344f, 0.2f, 0.944f, 0.8f}},
        {"middle region, pan left", 800, 600, middle, 3, 1, 4, {0.344f, 0.2f, 0.944f, 0.8f},
         {0.056f, 0.2f, 0.656f, 0.8f}},
        {"middle region, pan down", 800, 600, middle, 3, 2, 4, {0.2f, 0.056f, 0.8f, 0.656f},
         {0.2f, 0.344f, 0.8f, 0.944f}},
        {"middle region, pan up", 800, 600, middle, 3, 3, 4, {0.2f, 0.344f, 0.8f, 0.944f},
         {0.2f, 0.056f, 0.8f, 0.656f}},
        {"off-centre region, zoom in", 800, 600, offCentre, 3, 1, 2, middle, offCentre},
        {"off-centre region, zoom out", 800, 600, offCentre, 3, 0, 2, offCentre, middle},
        {"large region, zoom in from the full height", 800, 600, large, 3, 1, 2, whole, large},
        {"large region, zoom out", 800, 600, large, 3, 0, 2, large, whole},
        {"the whole 4:3 picture zooms out slightly either way", 800, 600, whole, 3, 1, 2, shrunk, whole},
        {"the whole 4:3 picture, other draw", 800, 600, whole, 3, 0, 2, shrunk, whole},
        {"portrait, tall region in the lower half: bottom band zooms in", 600, 800, {0.3f, 0.1f, 0.7f, 0.9f}, 1, 0,
         2, {0.0f, 0.4075f, 1.0f, 0.97f}, {0.05f, 0.435625f, 0.95f, 0.941875f}},
        {"portrait, tall region in the upper half: top band zooms out", 600, 800, {0.3f, 0.05f, 0.7f, 0.85f}, 1,
         1, 2, {0.05f, 0.058125f, 0.95f, 0.564375f}, {0.0f, 0.03f, 1.0f, 0.5925f}},
        {"portrait, wide region: band", 600, 800, {0.1f, 0.4f, 0.9f, 0.6f}, 6, 0, 2, {0.0f, 0.4075f, 1.0f, 0.97f},
         {0.2f, 0.52f, 0.8f, 0.8575f}},
        {"portrait pan up in a 4 s slot", 600, 800, {0.3f, 0.4f, 0.7f, 0.6f}, 4, 1, 2, {0.0f, 0.4f, 1.0f, 0.9625f},
         {0.0f, 0.0375f, 1.0f, 0.6f}},
        {"portrait pan down in a 1 s slot", 600, 800, {0.3f, 0.4f, 0.7f, 0.6f}, 1, 0, 2,
         {0.15f, 0.21875f, 0.85f, 0.6f}, {0.15f, 0.4f, 0.85f, 0.78125f}},
    };
    for (const PathCase& c : cases) {
        Picture picture(c.width, c.height);
        const std::vector<KeyRect> rects =
            path(picture, c.region, c.height > c.width, c.slotLength, c.outcome, c.choices);
        // Asserted rather than expected, so that a path of fewer than two rectangles stops the
        // case before rects[1] is read.
        ASSERT_EQ(2u, rects.size()) << c.label;
        EXPECT_TRUE(near(c.start, rects[0], 1e-3f)) << c.label;
        EXPECT_TRUE(near(c.end, rects[1], 1e-3f)) << c.label;
    }
}

TEST(RegionMotionPath, DrawsOnceFromTheGenerator)
{
    Picture picture(800, 600);
    const KeyRect regions[] = {{0.4f, 0.4f, 0.6f, 0.6f}, {0.2f, 0.2f, 0.8f, 0.8f}, {0.1f, 0.1f, 0.9f, 0.9f}};
    for (const KeyRect& region : regions) {
        // The test seeds 77, runs the path and takes the next draw, then reseeds and skips one
        // draw. Equal draws show that the path took one draw for each of the small, middle and
        // large regions.
        crt::srand(77);
        std::vector<KeyRect> rects;
        picture.regionMotionPath(region.left, region.top, region.right, region.bottom, rects, false, 0, 3);
        const int next = crt::rand();
        crt::srand(77);
        crt::rand();
        EXPECT_EQ(crt::rand(), next) << region;
    }
}

} // namespace
