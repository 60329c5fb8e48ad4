// The data-processor wrappers against the test host: objects come back exactly
// once, empty wrappers fetch or give their empty results, and host counts are
// never trusted blindly.
#include "host/testhost.h"
#include "hostapi/hostrefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

namespace {

// Argument order follows SliceData's fields: start and end time, the features, and then the
// optional short list and feature lists, which default to empty.
SliceData slice(double start, double end, std::vector<float> features, std::vector<uint16_t> signature = {},
                std::vector<std::vector<float>> lists = {})
{
    return SliceData{start, end, std::move(features), std::move(signature), std::move(lists)};
}

// Builds a video with all of its length usable, ending at its duration, and one slice spanning it
// with a single feature of 0.5.
Medium video(const std::string& file, LONG id, float duration)
{
    Medium medium;
    medium.file = medium.path = file;
    medium.id = id;
    medium.duration = medium.end = duration;
    medium.usable = {{0, duration}};
    medium.slices = {slice(0, duration, {0.5f})};
    return medium;
}

// Two videos around a picture, music with two sections.
Project smallProject()
{
    Project project;
    project.file = "small.json";
    Medium first = video("/clips/first.mp4", 11, 10);
    // The first video is trimmed to 1..9 of its 10 seconds, which sourceStart and sourceEnd
    // report, and it carries the shots, highlight and usable ranges the list tests expect.
    first.start = 1;
    first.end = 9;
    first.usable = {{1.5f, 4}, {5, 8.5f}};
    first.shots = {3, 6};
    first.highlights = {{2, 3}};
    // Only the first slice has a short list and feature lists, {7, 8, 9} and {{1, 2}, {3}}, so
    // featureList(1) gives {3} and featureList(5) is past the end.
    first.slices = {slice(0, 4, {0.1f, 0.2f}, {7, 8, 9}, {{1, 2}, {3}}), slice(4, 10, {0.5f})};
    Medium picture;
    picture.type = MediumType::Picture;
    picture.file = picture.path = "/pictures/picture.png";
    picture.id = 12;
    // The order fixes source indexes: 0 is the first video, 1 the picture and 2 the second video;
    // totalDuration adds the videos' full lengths, 10 + 5 = 15.
    project.media = {first, picture, video("/clips/second.mp4", 13, 5)};

    project.music.sources = {"/music/song.mp3"};
    project.music.length = 60;
    // Fields are name, tag, two levels and six time pairs; for Chorus the tag reads 2, the levels
    // (-30000, 29000), and timePair1 and timePair6 read (20, 25) and (41, 46).
    project.music.sections = {
        MusicSection{"Intro", 1, -1000, 2000, {{{0, 0}, {0, 0}, {1, 1}, {18, 18}, {20, 20}, {20, 20}}}},
        MusicSection{"Chorus", 2, -30000, 29000, {{{20, 25}, {20, 25}, {21, 26}, {38, 43}, {40, 45}, {41, 46}}}},
    };
    // Points are time and value: intensity(0, 15) gives the samples at 0 and 10, and valueAt(5)
    // lies halfway, 0.2 + 0.5 × (0.6 − 0.2) = 0.4.
    project.music.intensity = {{0, 0.2f}, {10, 0.6f}, {20, 1.0f}};
    return project;
}

// Each call gets a new object from the test host's media data through the named getter; the caller
// owns it and must hand it back, or teardown reports it.
IVideoData* newVideoData(TestHost& host)
{
    return hostObject<IVideoData>(host.mediaDataHandle(&IKXMediaData::GetVideoDPHandle));
}

IMusicData* newMusicData(TestHost& host)
{
    return hostObject<IMusicData>(host.mediaDataHandle(&IKXMediaData::GetMusicDPHandle));
}

IKXInterfaceObjectFactory* newFactory(TestHost& host)
{
    return hostObject<IKXInterfaceObjectFactory>(host.mediaDataHandle(&IKXMediaData::GetInterfaceObjectFactory));
}

// Sums the four make calls, so a result of 0 shows that no wrapper fetched anything from the
// factory.
int factoryCalls(const TestHost& host)
{
    return host.callCount("IKXInterfaceObjectFactory::newVideoData") +
           host.callCount("IKXInterfaceObjectFactory::newMusicData") +
           host.callCount("IKXInterfaceObjectFactory::newSlice") +
           host.callCount("IKXInterfaceObjectFactory::newTimedData");
}

class HostRefs : public ::testing::Test {
protected:
    // Every test ends with the module's factory holder empty and every object
    // the host handed out back exactly once.
    void TearDown() override
    {
        // Clearing the holder hands back any factory a test installed, which teardown would
        // otherwise report as never returned.
        setInterfaceFactory(nullptr);
        // teardown lists each object not handed back exactly once; an empty list is a pass.
        EXPECT_THAT(host.teardown(), IsEmpty());
    }

    // Each test gets a fresh host built from smallProject, keeping the call log that callCount
    // reads.
    TestHost host{smallProject(), CallLog::Kept};
};

TEST_F(HostRefs, CopiesShareOneObjectThatGoesBackWhenTheLastCopyGoes)
{
    {
        VideoDataRef copy;
        {
            VideoDataRef original;
            original.reset(newVideoData(host));
            copy = original;
            VideoDataRef another(original);
            EXPECT_EQ(original.raw(), another.raw());
        }
        // original and another are gone, but copy still shares the object, so nothing has been
        // released yet.
        EXPECT_EQ(0, host.callCount("IVideoData::release"));
        EXPECT_EQ(3, copy.sourceCount());
    }
    EXPECT_EQ(1, host.callCount("IVideoData::release"));
}

TEST_F(HostRefs, ResetHandsBackTheObjectHeldBefore)
{
    MusicDataRef music;
    music.reset(newMusicData(host));
    IMusicData* second = newMusicData(host);
    // Replacing the held object releases the first one before the wrapper keeps the second.
    music.reset(second);
    EXPECT_EQ(1, host.callCount("IMusicData::release"));
    EXPECT_EQ(second, music.raw());
    music.reset(nullptr);
    EXPECT_EQ(2, host.callCount("IMusicData::release"));
    EXPECT_EQ(nullptr, music.raw());
}

// An empty wrapper asks the installed factory for an object on first use and keeps it, so the
// second video call makes no new factory call.
TEST_F(HostRefs, EmptyWrappersFetchFromTheFactoryOnce)
{
    setInterfaceFactory(newFactory(host));

    VideoDataRef video;
    EXPECT_EQ(3, video.sourceCount());
    EXPECT_EQ(1, video.imageCount());
    EXPECT_EQ(1, host.callCount("IKXInterfaceObjectFactory::newVideoData"));

    MusicDataRef music;
    EXPECT_EQ(2, music.sectionCount());
    EXPECT_EQ(1, host.callCount("IKXInterfaceObjectFactory::newMusicData"));

    TimedDataRef series;
    // A newly made timed series has no samples and gives 0 for any time, but the wrapper now holds
    // an object.
    EXPECT_EQ(0.0f, series.valueAt(3));
    EXPECT_NE(nullptr, series.raw());

    SliceRef query;
    // A slice made this way holds query values: setQueryParam1 and setTimeRange show up as the
    // features 0.25, -1 and -1.
    query.setQueryParam1(0.25f);
    query.setTimeRange(-1, -1);
    EXPECT_THAT(query.features(), ElementsAre(0.25f, -1.0f, -1.0f));
    EXPECT_EQ(1, host.callCount("IKXInterfaceObjectFactory::newSlice"));
    EXPECT_EQ(4, factoryCalls(host));
}

TEST_F(HostRefs, GetOperationsWithoutAnyObjectGiveTheirEmptyResultOrFail)
{
    // With no factory installed, the timed and slice time getters fall back to 0 and -1, while the
    // video, music and slice-feature calls throw HostObjectMissing.
    EXPECT_EQ(0.0f, TimedDataRef().valueAt(1));
    EXPECT_EQ(-1.0, SliceRef().startTime());
    EXPECT_EQ(-1.0, SliceRef().endTime());
    EXPECT_THROW(VideoDataRef().sourceCount(), HostObjectMissing);
    EXPECT_THROW(MusicDataRef().setDuration(3), HostObjectMissing);
    EXPECT_THROW(SliceRef().features(), HostObjectMissing);

    // A factory that gives nothing leaves the wrapper empty.
    setInterfaceFactory(newFactory(host));
    // The factory now returns null for new video data, so the wrapper stays empty and the call
    // still throws.
    host.returnNull("IKXInterfaceObjectFactory::newVideoData");
    VideoDataRef video;
    EXPECT_THROW(video.beginProduction(), HostObjectMissing);
    EXPECT_EQ(nullptr, video.raw());
}

// Calls that return sub-objects, names, levels or lists read only an object already held; on an
// empty wrapper they give null, empty or zero results without asking the factory.
TEST_F(HostRefs, RawOperationsNeverFetch)
{
    setInterfaceFactory(newFactory(host));
    MusicDataRef music;
    EXPECT_EQ(nullptr, music.intensity(0, 10).raw());
    EXPECT_EQ(nullptr, music.tempoCurve(0, 10).raw());
    EXPECT_EQ(nullptr, music.cutCandidates(0, 10).raw());
    EXPECT_EQ(nullptr, music.sectionAudioInfo().raw());
    EXPECT_EQ("", music.sectionName(0));
    EXPECT_THAT(music.sectionLevels(1), Pair(0, 0));
    VideoDataRef video;
    EXPECT_EQ("", video.sourceName());
    EXPECT_THAT(video.slices(), IsEmpty());
    EXPECT_THAT(video.shotBoundaries(), IsEmpty());
    EXPECT_THAT(video.highlights(), IsEmpty());
    EXPECT_THAT(video.usableRanges(), IsEmpty());
    EXPECT_THAT(TimedDataRef().times(), IsEmpty());
    EXPECT_THAT(TimedDataRef().values(), IsEmpty());
    EXPECT_THAT(AudioInfoRef().timePair3(), Pair(0.0f, 0.0f));
    EXPECT_EQ(0, factoryCalls(host));
}

TEST_F(HostRefs, VideoOperationsReadTheCurrentMedium)
{
    VideoDataRef video;
    video.reset(newVideoData(host));
    // selectSource returns the index it selected, and the reads that follow refer to that medium.
    EXPECT_EQ(0, video.selectSource(0));
    EXPECT_EQ("/clips/first.mp4", video.sourceName());
    EXPECT_EQ(11, video.sourceId());
    EXPECT_EQ(1.0f, video.sourceStart());
    EXPECT_EQ(9.0f, video.sourceEnd());
    // The two videos' whole lengths, not the current one's.
    EXPECT_EQ(15.0f, video.totalDuration());
    EXPECT_THAT(video.shotBoundaries(), ElementsAre(3.0f, 6.0f));
    EXPECT_THAT(video.highlights(), ElementsAre(Pair(2.0f, 3.0f)));
    EXPECT_THAT(video.usableRanges(), ElementsAre(Pair(1.5f, 4.0f), Pair(5.0f, 8.5f)));
    EXPECT_FALSE(video.isVideoSource(1));
    EXPECT_TRUE(video.isVideoSource(2));

    std::vector<SliceRef> slices = video.slices();
    ASSERT_EQ(2u, slices.size());
    EXPECT_EQ(0.0, slices[0].startTime());
    EXPECT_EQ(4.0, slices[0].endTime());
    EXPECT_THAT(slices[0].features(), ElementsAre(0.1f, 0.2f));
    EXPECT_THAT(slices[0].shortList(), ElementsAre(7, 8, 9));
    EXPECT_THAT(slices[0].featureList(1), ElementsAre(3.0f));
    EXPECT_THAT(slices[0].featureList(5), IsEmpty());
    EXPECT_EQ(10.0, slices[1].endTime());

    EXPECT_EQ(1, video.selectSource(1));
    EXPECT_EQ("/pictures/picture.png", video.sourceName());
    EXPECT_THAT(video.slices(), IsEmpty());
    EXPECT_EQ(15.0f, video.totalDuration());
    EXPECT_EQ(-1, video.selectSource(3));
    EXPECT_EQ(15.0f, video.totalDuration());
}

TEST_F(HostRefs, MusicOperationsReadSectionsAndSeries)
{
    MusicDataRef music;
    music.reset(newMusicData(host));
    EXPECT_EQ(2, music.sectionCount());
    EXPECT_EQ("Chorus", music.sectionName(1));
    // selectSection returns the chosen index and sectionTag reads the selected section, while
    // sectionName and sectionLevels take their index directly.
    EXPECT_EQ(1, music.selectSection(1));
    EXPECT_EQ(2, music.sectionTag());
    AudioInfoRef info = music.sectionAudioInfo();
    EXPECT_THAT(info.timePair1(), Pair(20.0f, 25.0f));
    EXPECT_THAT(info.timePair3(), Pair(21.0f, 26.0f));
    EXPECT_THAT(info.timePair6(), Pair(41.0f, 46.0f));
    EXPECT_THAT(music.sectionLevels(1), Pair(-30000, 29000));

    TimedDataRef intensity = music.intensity(0, 15);
    EXPECT_THAT(intensity.times(), ElementsAre(0.0f, 10.0f));
    EXPECT_THAT(intensity.values(), ElementsAre(0.2f, 0.6f));
    EXPECT_FLOAT_EQ(0.4f, intensity.valueAt(5));

    music.setDuration(42);
    EXPECT_EQ(42.0f, music.duration());
    music.setLevel(99);
    music.applyOption100();
    // setLevel and applyOption100 are checked by call count only: each is forwarded to the host
    // once.
    EXPECT_EQ(1, host.callCount("IMusicData::setLevel"));
    EXPECT_EQ(1, host.callCount("IMusicData::applyOption100"));
}

// Each case runs against a host of its own that reports the count given.
struct CountCase {
    // Name of the host count method whose answer is overridden.
    const char* call;
    // Runs one wrapper operation that depends on that count and returns how many elements or
    // characters it gave.
    std::function<size_t(TestHost&)> read;
};

std::vector<CountCase> countCases()
{
    // Per-source lists and names need a current medium, so these reads select source 0 first.
    auto selectedVideo = [](TestHost& host) {
        VideoDataRef video;
        video.reset(newVideoData(host));
        video.selectSource(0);
        return video;
    };
    // The wrapper is returned by value, and each case's temporary releases its object before
    // teardown checks the host.
    auto video = [](TestHost& host) {
        VideoDataRef video;
        video.reset(newVideoData(host));
        return video;
    };
    return {
        {"IVideoData::sourceCount", [=](TestHost& h) { return static_cast<size_t>(video(h).sourceCount()); }},
        {"IVideoData::imageCount", [=](TestHost& h) { return static_cast<size_t>(video(h).imageCount()); }},
        {"IVideoData::shotBoundaryCount", [=](TestHost& h) { return selectedVideo(h).shotBoundaries().size(); }},
        {"IVideoData::highlightCount", [=](TestHost& h) { return selectedVideo(h).highlights().size(); }},
        {"IVideoData::usableRangeCount", [=](TestHost& h) { return selectedVideo(h).usableRanges().size(); }},
        {"IVideoData::sliceCount", [=](TestHost& h) { return selectedVideo(h).slices().size(); }},
        {"IVideoData::sourceNameLength", [=](TestHost& h) { return selectedVideo(h).sourceName().size(); }},
        {"IMusicData::sectionNameLength",
         [](TestHost& h) {
             MusicDataRef music;
             music.reset(newMusicData(h));
             return music.sectionName(1).size();
         }},
        {"ITimedData::sampleCount",
         [](TestHost& h) {
             MusicDataRef music;
             music.reset(newMusicData(h));
             return music.intensity(0, 20).times().size();
         }},
        {"ISlice::featureCount", [=](TestHost& h) { return selectedVideo(h).slices().at(0).features().size(); }},
        {"ISlice::shortListCount", [=](TestHost& h) { return selectedVideo(h).slices().at(0).shortList().size(); }},
    };
}

// Builds a new host for each case, so one override never carries into the next.
std::vector<std::string> countCaseReport(const CountCase& c, LONG count, size_t& read)
{
    TestHost host(smallProject());
    host.overrideCount(c.call, count, 1);
    read = c.read(host);
    return host.teardown();
}

// A count below zero or above kMaxHostListLength must make the wrapper read nothing: each case
// gives 0 and leaves no object unreturned.
TEST(HostRefCounts, NegativeOrAbsurdCountsGiveEmptyResults)
{
    for (const CountCase& c : countCases())
        for (LONG bad : {-1, INT32_MIN, kMaxHostListLength + 1, INT32_MAX}) {
            size_t read = 99;
            EXPECT_THAT(countCaseReport(c, bad, read), IsEmpty()) << c.call << " " << bad;
            EXPECT_EQ(0u, read) << c.call << " " << bad;
        }
}

TEST(HostRefCounts, AShorterCountCutsTheListAndTheNameStaysTerminated)
{
    for (const CountCase& c : countCases()) {
        size_t read = 99;
        EXPECT_THAT(countCaseReport(c, 1, read), IsEmpty()) << c.call;
        EXPECT_EQ(1u, read) << c.call;
    }
    TestHost host(smallProject());
    host.overrideCount("IVideoData::sourceNameLength", 3);
    VideoDataRef video;
    video.reset(newVideoData(host));
    // A name length of 3 keeps the first three characters, /cl, and nothing past them.
    EXPECT_EQ("/cl", video.sourceName());
    video.reset(nullptr);
    EXPECT_THAT(host.teardown(), IsEmpty());
}

TEST(HostRefCounts, ALongerCountReadsWhatTheHostWrote)
{
    TestHost host(smallProject());
    host.overrideCount("IVideoData::sourceNameLength", 100);
    host.overrideCount("IVideoData::shotBoundaryCount", 4);
    VideoDataRef video;
    video.reset(newVideoData(host));
    // A name length above the real one still gives only the text before the host's terminator.
    EXPECT_EQ("/clips/first.mp4", video.sourceName());
    // Four shot entries are read, and the two past the host's own data come back as 0.
    EXPECT_THAT(video.shotBoundaries(), ElementsAre(3.0f, 6.0f, 0.0f, 0.0f));
    video.reset(nullptr);
    EXPECT_THAT(host.teardown(), IsEmpty());
}

TEST_F(HostRefs, NullSliceHandlesAreDropped)
{
    // With getSlices returning null handles, slices() leaves them out instead of wrapping them, so
    // the list is empty.
    host.returnNull("IVideoData::getSlices");
    VideoDataRef video;
    video.reset(newVideoData(host));
    EXPECT_THAT(video.slices(), IsEmpty());
}

TEST_F(HostRefs, TheFactoryHolderHandsBackTheFactoryItReplaces)
{
    IKXInterfaceObjectFactory* first = newFactory(host);
    IKXInterfaceObjectFactory* second = newFactory(host);
    setInterfaceFactory(first);
    EXPECT_EQ(first, interfaceFactory());
    VideoDataRef fetched;
    fetched.fetch();
    // Replacing the factory releases the first one exactly once, and clearing the holder then
    // releases the second.
    setInterfaceFactory(second);
    EXPECT_EQ(1, host.callCount("IKXInterfaceObjectFactory::release"));
    EXPECT_EQ(second, interfaceFactory());
    setInterfaceFactory(nullptr);
    EXPECT_EQ(2, host.callCount("IKXInterfaceObjectFactory::release"));
    EXPECT_EQ(nullptr, interfaceFactory());
    // What a factory made outlives it.
    EXPECT_EQ(3, fetched.sourceCount());
}

} // namespace
