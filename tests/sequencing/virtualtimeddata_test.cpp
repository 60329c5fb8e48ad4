// The virtual timed data: the host's slice features of every video shot on
// the virtual time line, a fixed vector for pictures, and the protected
// stretches of the line.
#include "hostedmedia.h"

#include "sequencing/videovirtualsrc.h"

namespace {

using constr::VideoVirtualSrc;

// Slices whose times (ISlice::endTime) are the given ones, each with its time
// as its one feature.
std::vector<SliceData> slicesAt(const std::vector<double>& times)
{
    std::vector<SliceData> slices;
    for (double time : times)
        slices.push_back(SliceData{0, time, {static_cast<float>(time)}, {}, {}});
    return slices;
}

Medium videoWithSlices(std::vector<TimeSpan> usable, const std::vector<double>& times)
{
    Medium medium = videoMedium(0, 20, std::move(usable));
    medium.slices = slicesAt(times);
    return medium;
}

struct Samples {
    std::vector<float> times;
    std::vector<std::vector<float>> features;
};

Samples samplesOf(HostedMedia& media, std::vector<int> pictures = {}, int passes = 1)
{
    VideoVirtualSrc source;
    VideoVirtualSrc::BuildOptions options;
    options.passes = passes;
    source.build(media.video, pictures, options);
    Samples samples{{-1}, {{-1}}};
    source.getTimedData(samples.times, samples.features);
    return samples;
}

struct SampleCase {
    const char* name;
    std::vector<double> slices;
    std::vector<float> times;
    std::vector<std::vector<float>> features;
};

TEST(VirtualTimedData, AShotTakesTheSliceInForceAtItsStartAndEverySliceBeginningInIt)
{
    // One shot: source 2-8 at virtual 0-6.
    const SampleCase cases[] = {
        {"the slice in force, then those inside", {0, 3, 5, 7.9995}, {0, 1, 3}, {{0}, {3}, {5}}},
        {"a slice at the start itself", {2, 3}, {0, 1}, {{2}, {3}}},
        {"slices out of order are sorted", {5, 3, 0}, {0, 1, 3}, {{0}, {3}, {5}}},
        {"only slices after the start: the first", {4, 6}, {0, 2, 4}, {{4}, {4}, {6}}},
        {"only slices before the start", {0.5, 1}, {0}, {{1}}},
    };
    for (const SampleCase& c : cases) {
        HostedMedia media(projectOfMedia({videoWithSlices({{2, 8}}, c.slices)}));
        const Samples samples = samplesOf(media);
        EXPECT_EQ(c.times, samples.times) << c.name;
        EXPECT_EQ(c.features, samples.features) << c.name;
    }
}

TEST(VirtualTimedData, PicturesHaveTheirFixedVectorAndAVideoWithoutSlicesNoSample)
{
    Medium bare = videoMedium(0, 20, {{0, 4}});
    bare.slices.clear();
    HostedMedia media(projectOfMedia({pictureMedium(), bare, videoWithSlices({{10, 12}}, {11})}));
    const Samples samples = samplesOf(media, {0, 0, 0}, 3);
    // Per pass of 11 s: the picture, 4 s without samples, then 2 s (source
    // 10-12) with the slice in force at its start and the slice at 11.
    EXPECT_EQ(std::vector<float>({0, 9, 10, 11, 20, 21, 22, 31, 32}), samples.times);
    const std::vector<float> picture{0.9f, 0.0f, 0.2f, 0.9f, 0.9f};
    EXPECT_EQ(picture, samples.features[0]);
    EXPECT_EQ(picture, samples.features[3]);
    EXPECT_EQ(std::vector<float>({11}), samples.features[1]);
}

TEST(VirtualTimedData, ProtectedTimesAreTheHighlightsOnTheLineAndThePictureMiddles)
{
    Medium video = videoMedium(0, 20, {{2, 10}}, {6}, {{3, 5}, {5.95f, 6.05f}, {12, 14}});
    HostedMedia media(projectOfMedia({video, pictureMedium()}));
    VideoVirtualSrc source;
    std::vector<int> pictures{1, 1};
    VideoVirtualSrc::BuildOptions twoPasses;
    twoPasses.passes = 2;
    source.build(media.video, pictures, twoPasses);
    // Per pass 2-5.9 at 0-3.9, 6.1-10 at 3.9-7.8, the picture 7.8-12.8.
    std::vector<FloatPair> ranges{{100, 100}};
    source.getProtectedTimes(ranges);
    // (3, 5) through the first shot holding its middle, once; (5.95, 6.05) has
    // its middle in the dropped stretch; (12, 14) in no shot.
    const std::vector<FloatPair> expected{{1, 3}, {10.3f, 10.3f}, {23.1f, 23.1f}, {100, 100}};
    ASSERT_EQ(expected.size(), ranges.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(expected[i].first, ranges[i].first) << i;
        EXPECT_FLOAT_EQ(expected[i].second, ranges[i].second) << i;
    }
}

TEST(VirtualTimedData, AHighlightMapsThroughTheShotHoldingItsMiddle)
{
    HostedMedia media(projectOfMedia({videoMedium(0, 12, {{2, 10}}, {}, {{4, 6}})}));
    VideoVirtualSrc source;
    std::vector<int> none;
    source.build(media.video, none, {});
    std::vector<FloatPair> ranges;
    source.getProtectedTimes(ranges);
    EXPECT_EQ(std::vector<FloatPair>({{2, 4}}), ranges);
}

TEST(VirtualTimedData, SlicesGoBackToTheHostWhenTheSourceGoes)
{
    HostedMedia media(projectOfMedia({videoWithSlices({{2, 8}}, {0, 3, 5})}));
    {
        VideoVirtualSrc source;
        std::vector<int> none;
        source.build(media.video, none, {});
        source.build(media.video, none, {});
    }
    EXPECT_EQ(6, media.host.callCount("ISlice::release"));
}

} // namespace
