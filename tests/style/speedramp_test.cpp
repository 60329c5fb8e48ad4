// The speed ramp: long video shots cut into pieces that play faster to loud
// music and slower to quiet music, balanced so that each shot lasts its
// length times the style's time scale; short shots and pictures stay whole.
#include "construction.h"
#include "timelineparts.h"

namespace {

Project rampProject(std::vector<Medium> media, Music music)
{
    Project project = projectOf(std::move(media), std::move(music));
    return project;
}

struct RampCase {
    const char* name;
    // segmentLengths are the expected durations of the cut segments, and factors the expected
    // entries of lengthFactors, in order.
    std::vector<Medium> media;
    float timeScale;
    std::vector<float> segmentLengths;
    std::vector<float> factors;
};

TEST(SpeedRamp, CutsLongVideoShotsIntoBalancedPieces)
{
    const float twoThirds = 0.6666667f;
    // An 8 s shot gives four 2 s pieces; at a scale of 2/3 each lasts 4/3 s with a factor of 2/3.
    // A 5 s picture followed by a 4 s shot gives 5, 2 and 2.
    const RampCase cases[] = {
        {"a 3.9 s shot stays whole", {videoOfShots("/v/a.mp4", {3.9f})}, 1, {3.9f}, {1}},
        {"8 s under steady music: four even pieces", {videoOfShots("/v/a.mp4", {8})}, 1, {2, 2, 2, 2},
         {1, 1, 1, 1}},
        {"the time scale shortens the footage", {videoOfShots("/v/a.mp4", {8})}, twoThirds,
         {2 * twoThirds, 2 * twoThirds, 2 * twoThirds, 2 * twoThirds},
         {twoThirds, twoThirds, twoThirds, twoThirds}},
        {"a picture stays whole", {testPicture("/p/a.png"), videoOfShots("/v/b.mp4", {4})}, 1, {5, 2, 2},
         {1, 1, 1}},
    };
    for (const RampCase& c : cases) {
        // The music's level is 0.5 throughout, so no piece differs from another.
        Construction construction(rampProject(c.media, steadyMusic(600, 0.5f)));
        construction.object().speedRamp = true;
        construction.object().timeScale = c.timeScale;
        ASSERT_EQ(S_OK, construction.construct()) << c.name;
        const std::vector<TimeSlot>& segments = construction.built().cutSegments;
        ASSERT_EQ(c.segmentLengths.size(), segments.size()) << c.name;
        for (size_t i = 0; i < segments.size(); ++i)
            EXPECT_NEAR(c.segmentLengths[i], segments[i].end - segments[i].start, 1e-5) << c.name << ' ' << i;
        ASSERT_EQ(c.factors.size(), construction.object().lengthFactors.size()) << c.name;
        for (size_t i = 0; i < c.factors.size(); ++i)
            EXPECT_NEAR(c.factors[i], construction.object().lengthFactors[i], 1e-6) << c.name << ' ' << i;
    }
}

TEST(SpeedRamp, PiecesOfOneShotAreFilledFromItsFootageInOrder)
{
    Construction construction(rampProject({videoOfShots("/v/a.mp4", {8})}, steadyMusic(600, 0.5f)));
    construction.object().speedRamp = true;
    ASSERT_EQ(S_OK, construction.construct());
    std::vector<FloatPair> sources;
    for (const TimeSlot& selection : construction.built().sourceSelections)
        sources.emplace_back(selection.start, selection.end);
    // The pieces take consecutive 2 s spans of the footage, with no gap or overlap.
    EXPECT_EQ(std::vector<FloatPair>({{0, 2}, {2, 4}, {4, 6}, {6, 8}}), sources);
}

TEST(SpeedRamp, OnlyTheFirstPieceOfAShotMayTakeATransition)
{
    // The joint flags: true for a shot's first piece, false for the others;
    // the builder reads flag i at the joint after segment i.
    Construction construction(rampProject({videoOfShots("/v/a.mp4", {8, 8})}, steadyMusic(600, 0.5f)));
    construction.object().speedRamp = true;
    construction.object().transitionLength = 1;
    construction.object().transitions = {fadeTransition()};
    ASSERT_EQ(S_OK, construction.construct());
    std::string joints;
    for (const auto& transition : construction.built().jointTransitions)
        joints += transition ? 'T' : '-';
    // Two 8 s shots give eight pieces and seven joints. Segment 0 opens the first shot and segment
    // 4 the second, so only joints 0 and 4 take a transition.
    EXPECT_EQ("T---T--", joints);
}

// The host's music intensity over the construction's music, for the direct
// calls below.
class RampCurve : public ::testing::Test {
protected:
    // TearDown runs first, so a second prepare in one test drops the earlier construction and
    // curve before building new ones.
    void prepare(std::vector<Sample> intensity, float timeScale)
    {
        TearDown();
        Music music = testMusic(600);
        music.intensity = std::move(intensity);
        construction = std::make_unique<Construction>(rampProject({videoOfShots("/v/a.mp4", {8})}, music));
        construction->object().timeScale = timeScale;
        // Only UpdateStyleData runs, not a construction, so computePieceSpeeds is called on a
        // freshly prepared style.
        ASSERT_EQ(S_OK, construction->style.style->UpdateStyleData(construction->host.appInfo()));
        MusicDataRef musicData;
        musicData.reset(hostObject<IMusicData>(construction->host.mediaDataHandle(&IKXMediaData::GetMusicDPHandle)));
        // The curve covers 0 to 600 s, the full length of the test music.
        curve = musicData.intensity(0, 600);
    }
    void TearDown() override
    {
        // The curve is released before the construction whose host handed it out.
        curve = TimedDataRef();
        construction.reset();
    }

    // Pieces are equal, (end - start) / pieces long. Each returned length must equal 4 - 1.5 x
    // factor; for example, factor 2 gives 1 and factor 1 gives 2.5.
    std::vector<float> factorsOf(float start, float end, int pieces, int kept)
    {
        std::vector<float> factors;
        std::vector<float> lengths;
        float low = 0;
        float high = 0;
        construction->object().computePieceSpeeds(curve, &factors, &lengths, start, end, (end - start) / pieces,
                                                  pieces, &low, &high, kept);
        for (size_t i = 0; i < factors.size(); ++i)
            EXPECT_FLOAT_EQ(4.0f - 1.5f * factors[i], lengths[i]);
        return factors;
    }

    std::unique_ptr<Construction> construction;
    TimedDataRef curve;
};

// Level 0 gives 2, level 0.75 gives 1 and level 1 gives about 0.667.
float factorFor(float meanLevel)
{
    return 2.0f - meanLevel * 1.3333334f;
}

TEST_F(RampCurve, EachPieceTakesTheMeanOfItsStartAndTheNeighbouringBoundaries)
{
    prepare({{0, 0}, {6, 0.75f}}, 1);
    // The boundaries at 0, 2, 4 and 6 read 0, 0.25, 0.5 and 0.75. The first piece averages its
    // start with the next boundary, the middle ones add the previous boundary, and the last
    // averages the previous boundary with its start: (0.5 + 0.75) / 2 = 0.625.
    const std::vector<float> factors = factorsOf(0, 8, 4, 0);
    ASSERT_EQ(4u, factors.size());
    EXPECT_FLOAT_EQ(factorFor(0.125f), factors[0]);
    EXPECT_FLOAT_EQ(factorFor(0.25f), factors[1]);
    EXPECT_FLOAT_EQ(factorFor(0.5f), factors[2]);
    EXPECT_FLOAT_EQ(factorFor(0.625f), factors[3]);
}

TEST_F(RampCurve, TheCurveIsReadAtTheScaledTimeAfterTheShotsKeptWhole)
{
    // Two shots kept whole count as two pictures: time 20 reads the curve at
    // 10 + (20 - 10) x 0.5 = 15, the next boundary at 16.
    prepare({{0, 0}, {100, 1}}, 0.5f);
    const std::vector<float> factors = factorsOf(20, 24, 2, 2);
    ASSERT_EQ(2u, factors.size());
    // The curve rises from 0 to 1 over 100 s, so 15 and 16 read 0.15 and 0.16, whose mean is
    // 0.155.
    EXPECT_NEAR(factorFor(0.155f), factors[0], 1e-6);
}

TEST_F(RampCurve, LevelsOutsideZeroToOneAreTakenToTheNearerEnd)
{
    // A level of 3 is taken as 1, which gives a factor of about 0.667.
    prepare({{0, 3}, {600, 3}}, 1);
    for (float factor : factorsOf(0, 8, 4, 0))
        EXPECT_FLOAT_EQ(factorFor(1), factor);
    prepare({{0, -2}, {600, -2}}, 1);
    for (float factor : factorsOf(0, 8, 4, 0))
        EXPECT_FLOAT_EQ(2.0f, factor);
}

TEST_F(RampCurve, BalancedPiecesCoverTheShotAndLastItsLengthTimesTheScale)
{
    prepare({{0, 0.5f}}, 0.5f);
    std::vector<float> factors{2.0f, 0.6666667f, 1.0f};
    std::vector<float> lengths{1.0f, 3.0f, 2.5f};
    // The lengths add to 6.5 against a target of 7, so each gains 1/6.
    construction->object().spreadTimeError(&factors, &lengths, 7.0f);
    // 0.5 s short, spread evenly.
    EXPECT_EQ(std::vector<float>({1.1666666f, 3.1666667f, 2.6666667f}), lengths);
    float played = 0;
    for (size_t i = 0; i < 3; ++i)
        played += lengths[i] * factors[i];
    // The played time is 7 x 0.5 = 3.5. With the old factors the new lengths would play about 7.11
    // s, so the factors must change as well.
    EXPECT_NEAR(3.5f, played, 1e-5);

    // Too long pieces come out a little short.
    factors = {1.0f, 1.0f};
    lengths = {2.0f, 3.0f};
    // 5 s of pieces against a target of 4: each loses 0.501 s, so the pair adds to 3.998.
    construction->object().spreadTimeError(&factors, &lengths, 4.0f);
    EXPECT_FLOAT_EQ(1.4990f, lengths[0]);
    EXPECT_FLOAT_EQ(2.4990f, lengths[1]);
}

} // namespace
