/*
 * Tests a host that serves a plug-in's COM-style interfaces, answering them from a project file.
 * Each test builds a TestHost, queries its application object, sources, video and music data and
 * factory, and checks the answers against the project. The fault plan plants failures on named
 * calls (failCall, returnNull, overrideCount) and counts calls even when the host keeps no call
 * log. teardown() returns a list of every misuse of reference counts or hand-backs, and the tests
 * expect it to be empty. The host's objects stay usable after teardown and after the host itself
 * is gone, until they are handed back.
 */
#include "host/testhost.h"

#include "platform/bstr.h"
#include "platform/widestring.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// Formed by literal concatenation with the build's examples folder; every test except the
// empty-project one reads this project.
const std::string kExample = KX_EXAMPLES_DIR "/project-example.json";

template <class Interface>
CComPtr<Interface> query(IUnknown* object)
{
    CComPtr<Interface> found;
    // An EXPECT rather than an ASSERT: a failed query is recorded and the test goes on, so callers
    // may get back whatever QueryInterface left in the out pointer.
    EXPECT_EQ(S_OK, object->QueryInterface(uuidof<Interface>(), reinterpret_cast<void**>(&found)));
    return found;
}

CComPtr<IKXMediaSource> source(TestHost& host, LONG mask, LONG index)
{
    CComPtr<IKXMediaSource> found;
    // The mask filters the sources by kind and the index counts within that filtered list; the
    // ISourceList is fetched again on each call.
    EXPECT_EQ(S_OK, query<ISourceList>(host.appInfo())->getSource(mask, index, &found));
    return found;
}

std::string sourceName(IVideoData& video)
{
    // The length does not count a terminator, so one extra byte is allocated for the nul that
    // getSourceName writes; pop_back removes it again.
    std::string name(static_cast<size_t>(video.sourceNameLength()) + 1, '\0');
    video.getSourceName(name.data());
    name.pop_back();
    return name;
}

std::string nameOf(IKXMediaSource& medium)
{
    CComBSTR path;
    // Passing null for the second out (the bare file name) is accepted, as this S_OK shows; only
    // the full path is read.
    EXPECT_EQ(S_OK, medium.GetName(&path, nullptr));
    return wideToUtf8(path.str());
}

class Host : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test that checks teardown's list itself sets tornDown, so the list is not taken a
        // second time here and expected to be empty.
        if (!tornDown) {
            EXPECT_THAT(host.teardown(), IsEmpty());
        }
    }

    // A fresh host for each test, with its call log kept, because some tests read calls() or
    // callCount(), and these throw without the log.
    TestHost host{kExample, CallLog::Kept};
    bool tornDown = false;
};

TEST_F(Host, SourceListAndVideoDataIndexTheMediaAlike)
{
    IVideoData* video = hostObject<IVideoData>(host.mediaDataHandle(&IKXMediaData::GetVideoDPHandle));
    LONG count = 0;
    CComPtr<ISourceList> list = query<ISourceList>(host.appInfo());
    ASSERT_EQ(S_OK, list->getSourceCount(3, &count));
    ASSERT_EQ(video->sourceCount(), count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IKXMediaSource> medium = source(host, 3, i);
        // selectSource returns the index it selected, so a mismatch would show a source the video
        // data does not index.
        EXPECT_EQ(i, video->selectSource(i));
        EXPECT_EQ(sourceName(*video), nameOf(*medium)) << i;
        _KX_SOURCE_TYPE type{};
        EXPECT_EQ(S_OK, medium->GetType(&type));
        EXPECT_EQ(video->isVideoSource(i) ? KX_SOURCE_TYPE_VIDEO : KX_SOURCE_TYPE_IMAGE, type) << i;
        LONG index = -1;
        EXPECT_EQ(S_OK, medium->GetIndex(&index));
        EXPECT_EQ(i, index);
    }
    // The video object must be handed back; otherwise the fixture's teardown would report it as
    // "never handed back".
    video->release();

    // The mask is a bit set whose counts add up: 1 gives 2 sources and 2 gives 3, so 3 gives 5,
    // the video data's count; 4 gives the one music file, so 7 gives 6, and 8 matches nothing.
    const std::pair<LONG, LONG> counts[] = {{1, 2}, {2, 3}, {4, 1}, {7, 6}, {8, 0}};
    for (auto [mask, expected] : counts) {
        EXPECT_EQ(S_OK, list->getSourceCount(mask, &count));
        EXPECT_EQ(expected, count) << mask;
    }
    // One order runs through all the media, and the mask only filters it: index 1 under mask 3 is
    // the first medium of bit 2.
    EXPECT_EQ(nameOf(*source(host, 3, 1)), nameOf(*source(host, 2, 0)));
    EXPECT_EQ(KX_EXAMPLES_DIR "/music/waltz.mp3", nameOf(*source(host, 4, 0)));
    // The out pointer starts at a non-null value, so the check below proves that getSource clears
    // it on failure. Index 3 is past the three sources of mask 2.
    IKXMediaSource* none = reinterpret_cast<IKXMediaSource*>(1);
    EXPECT_EQ(E_INVALIDARG, list->getSource(2, 3, &none));
    EXPECT_EQ(nullptr, none);
}

TEST_F(Host, MusicLengthIsWhatWasSetLastOnAnyMusicProcessor)
{
    IMusicData* first = hostObject<IMusicData>(host.mediaDataHandle(&IKXMediaData::GetMusicDPHandle));
    EXPECT_EQ(90.0f, first->duration());
    // The duration is shared by every music processor and the host: a value set through one is
    // read back through another and through musicLength().
    first->setDuration(42);
    IMusicData* second = hostObject<IMusicData>(host.mediaDataHandle(&IKXMediaData::GetMusicDPHandle));
    EXPECT_EQ(42.0f, second->duration());
    second->setDurationWithoutSections(17.5f);
    EXPECT_EQ(17.5f, first->duration());
    EXPECT_EQ(17.5f, host.musicLength());
    float reference = 0;
    EXPECT_EQ(S_OK, host.appInfo()->GetRefMusicDuration(&reference));
    // The reference duration stays at the project's value, whatever duration the processors set.
    EXPECT_EQ(90.0f, reference);
    first->release();
    second->release();
}

TEST_F(Host, ApplicationObjectServesTheProject)
{
    float video = 0;
    EXPECT_EQ(S_OK, host.appInfo()->GetRefVideoDuration(&video));
    EXPECT_FLOAT_EQ(24.0f + 12.0f, video);
    CComPtr<IUserPrefs> prefs = query<IUserPrefs>(host.appInfo());
    UINT flags = 0, seed = 0;
    float length = 0;
    double shuffle = 0;
    EXPECT_EQ(S_OK, prefs->getPreferenceFlags(&flags));
    EXPECT_EQ(S_OK, prefs->getRandomSeed(&seed));
    EXPECT_EQ(S_OK, prefs->getUserLength(&length));
    EXPECT_EQ(S_OK, prefs->getShuffleLevel(&shuffle));
    EXPECT_EQ(0x401u, flags);
    EXPECT_EQ(2000456u, seed);
    EXPECT_EQ(45.0f, length);
    EXPECT_EQ(0.5, shuffle);
    // The same object answers every interface.
    EXPECT_EQ(static_cast<IUnknown*>(host.appInfo()), static_cast<IUnknown*>(query<IKXAppInfo>(prefs).p));
}

// A make takes about a hundred thousand calls, so only a test that reads the
// log has the host keep it; the fault plan counts calls either way.
TEST(HostCallLog, IsKeptOnlyWhenAskedFor)
{
    TestHost quiet{kExample};
    // The 2 picks the occurrence: only the second GetRefMusicDuration fails. Counting works
    // without the log, although the log itself cannot be read.
    quiet.failCall("IKXAppInfo::GetRefMusicDuration", E_ACCESSDENIED, 2);
    float length = 0;
    EXPECT_EQ(S_OK, quiet.appInfo()->GetRefMusicDuration(&length));
    EXPECT_EQ(E_ACCESSDENIED, quiet.appInfo()->GetRefMusicDuration(&length));
    EXPECT_THROW(quiet.calls(), std::logic_error);
    EXPECT_THROW(quiet.callCount("IKXAppInfo::GetRefMusicDuration"), std::logic_error);
    EXPECT_THAT(quiet.teardown(), IsEmpty());

    TestHost logged{kExample, CallLog::Kept};
    LONG count = 0;
    query<ISourceList>(logged.appInfo())->getSourceCount(3, &count);
    // Two records are logged, and getSourceCount is the second; arguments are logged as a
    // parenthesised, comma-separated text.
    const std::vector<CallRecord> calls = logged.calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("ISourceList::getSourceCount", calls[1].call);
    EXPECT_EQ("(3)", calls[1].arguments);
    EXPECT_THAT(logged.teardown(), IsEmpty());
}

TEST(HostPreferences, AShuffleLevelNotGivenIsNotWritten)
{
    TestHost host{Project{}};
    double shuffle = -11.0;
    EXPECT_EQ(S_OK, query<IUserPrefs>(host.appInfo())->getShuffleLevel(&shuffle));
    // The value starts at a sentinel so that an S_OK which writes nothing can be seen: an empty
    // project has no shuffle level to give.
    EXPECT_EQ(-11.0, shuffle);
    EXPECT_THAT(host.teardown(), IsEmpty());
}

TEST_F(Host, PicturesAnswerTheirMotionAndRotation)
{
    CComPtr<IKXMediaSource> keyed = source(host, 3, 2);
    CComPtr<IPictureMotion> motion = query<IPictureMotion>(keyed);
    LONG mode = -1, count = -1;
    EXPECT_EQ(S_OK, motion->getMotionMode(&mode));
    EXPECT_EQ(3, mode);
    // Source 2 has two key rectangles under selector 3, so key index 2 below is out of range and
    // gives E_INVALIDARG; selector 5 has none.
    EXPECT_EQ(S_OK, motion->getKeyRectCount(&count, 3));
    EXPECT_EQ(2, count);
    float l = 0, t = 0, r = 0, b = 0;
    LONGLONG time = -1;
    EXPECT_EQ(S_OK, motion->getKeyRect(1, &l, &t, &r, &b, &time, 3));
    EXPECT_THAT((std::vector<float>{l, t, r, b}), ElementsAre(0.25f, 0.25f, 0.75f, 0.75f));
    EXPECT_EQ(0, time);
    EXPECT_EQ(E_INVALIDARG, motion->getKeyRect(2, &l, &t, &r, &b, &time, 3));
    EXPECT_EQ(S_OK, motion->getKeyRectCount(&count, 5));
    EXPECT_EQ(0, count);
    double rotation = 0;
    EXPECT_EQ(S_OK, query<IMediaSourceEx>(keyed)->getRotation(&rotation));
    EXPECT_EQ(90.0, rotation);

    CComPtr<IPictureMotion> region = query<IPictureMotion>(source(host, 3, 3));
    EXPECT_EQ(S_OK, region->getKeyRectCount(&count, 0));
    EXPECT_EQ(1, count);
    // The time out may be null when the caller does not need it.
    EXPECT_EQ(S_OK, region->getKeyRect(0, &l, &t, &r, &b, nullptr, 0));
    EXPECT_THAT((std::vector<float>{l, t, r, b}), ElementsAre(0.5f, 0.1f, 0.9f, 0.5f));

    CComPtr<IKXMediaSource> clip = source(host, 3, 0);
    void* none = nullptr;
    // A video clip does not answer IPictureMotion, but it does answer IMediaSourceEx, with a
    // rotation of 0.
    EXPECT_EQ(E_NOINTERFACE, clip->QueryInterface(IID_IPictureMotion, &none));
    EXPECT_EQ(S_OK, query<IMediaSourceEx>(clip)->getRotation(&rotation));
    EXPECT_EQ(0.0, rotation);
    LONG sync = 0, exclusions = 0;
    EXPECT_EQ(S_OK, clip->GetHasSync(&sync));
    EXPECT_EQ(S_OK, clip->GetCountExclusions(&exclusions));
    EXPECT_EQ(1, sync);
    EXPECT_EQ(1, exclusions);
    CComBSTR path, file;
    EXPECT_EQ(S_OK, clip->GetName(&path, &file));
    EXPECT_EQ(u"garden-party.mp4", file.str());
    // Both outs null is refused with E_POINTER rather than answered.
    EXPECT_EQ(E_POINTER, clip->GetName(nullptr, nullptr));
}

TEST_F(Host, SeriesAreLinearBetweenSamples)
{
    IMusicData* music = hostObject<IMusicData>(host.mediaDataHandle(&IKXMediaData::GetMusicDPHandle));
    ITimedData* whole = nullptr;
    music->intensity(0, 90, &whole);
    // Series values are linear between samples. Times before the first sample (-5), and NaN, give
    // the value at 0; 15 falls between samples and gets a value in between.
    const std::pair<float, float> cases[] = {{-5, 0.2f},  {0, 0.2f},   {15, 0.35f}, {37.5f, 0.7f},
                                             {45, 0.9f},  {100, 0.1f}, {NAN, 0.2f}};
    for (auto [time, value] : cases)
        EXPECT_FLOAT_EQ(value, whole->valueAt(time)) << time;
    ITimedData* part = nullptr;
    music->intensity(10, 50, &part);
    EXPECT_EQ(2, part->sampleCount());
    float time = 0, value = 0;
    part->sample(1, &time, &value);
    EXPECT_EQ(45.0f, time);
    // An index past the two samples writes 0 as the time, replacing the 45 from the call before.
    part->sample(7, &time, &value);
    EXPECT_EQ(0.0f, time);
    ITimedData* none = nullptr;
    music->eventSeries(0, 90, &none);
    // An event series with no samples reads 0 at any time.
    EXPECT_EQ(0.0f, none->valueAt(3));
    // Every series and the music object were handed out, so each must be handed back for teardown
    // to stay empty.
    for (HostObject* object : std::initializer_list<HostObject*>{whole, part, none, music})
        object->release();
}

std::pair<float, float> firstPair(IMusicData& music, int section)
{
    music.selectSection(section);
    IAudioInfo* info = nullptr;
    music.sectionAudioInfo(&info);
    // The pair stays (-1, -1) when selecting a section yields no audio info; the first value is
    // the music time and the second the production time.
    std::pair<float, float> pair{-1, -1};
    if (info) {
        info->timePair1(&pair.first, &pair.second);
        info->release();
    }
    return pair;
}

// A production longer than the music has the music again after its end: the
// sections come again, each pass 90 s (the music's length) later on the
// production's time line, with the same music times, names and levels.
TEST_F(Host, MusicRepeatsItsSectionsToTheProductionsEnd)
{
    IMusicData* music = hostObject<IMusicData>(host.mediaDataHandle(&IKXMediaData::GetMusicDPHandle));
    ASSERT_EQ(3, music->sectionCount());
    // Stretching the production to 200 s takes three passes of 90 s, so the three sections become
    // nine.
    music->setDuration(200);
    EXPECT_EQ(9, music->sectionCount());
    EXPECT_EQ(std::make_pair(30.0f, 30.0f), firstPair(*music, 1));
    // Section 4 is the first section of the second pass: music time 30, production time 30 + 90 =
    // 120.
    EXPECT_EQ(std::make_pair(30.0f, 120.0f), firstPair(*music, 4));
    // Section 8 is the second section of the third pass: music time 60, production time 60 + 2 ×
    // 90 = 240.
    EXPECT_EQ(std::make_pair(60.0f, 240.0f), firstPair(*music, 8));
    // Nine sections run from index 0 to 8, so selecting 9 fails with -1.
    EXPECT_EQ(-1, music->selectSection(9));
    std::string name(static_cast<size_t>(music->sectionNameLength(7)) + 1, '\0');
    music->getSectionName(7, name.data());
    EXPECT_STREQ("Theme", name.c_str());
    int16_t low = 0, high = 0;
    music->sectionLevels(7, &low, &high);
    EXPECT_EQ(-31000, low);
    EXPECT_EQ(30500, high);
    // Shortening the production back to the music's length drops the repeated passes.
    music->setDuration(90);
    EXPECT_EQ(3, music->sectionCount());
    music->release();
}

TEST_F(Host, FactoryMakesQuerySlicesAndEmptySeries)
{
    auto* factory = hostObject<IKXInterfaceObjectFactory>(host.mediaDataHandle(&IKXMediaData::GetInterfaceObjectFactory));
    ISlice* query = factory->newSlice();
    // A new slice has start time -1 until a time range is set.
    EXPECT_EQ(-1.0, query->startTime());
    query->setTimeRange(2, 3);
    query->setQueryParam2(0.75f);
    query->setQueryParam3(0.25f);
    EXPECT_EQ(3.0, query->endTime());
    ASSERT_EQ(3, query->featureCount());
    float features[3] = {};
    query->getFeatures(features);
    // The first feature stays at -1, and query parameters 2 and 3 fill the other two places.
    EXPECT_THAT(features, ElementsAre(-1.0f, 0.75f, 0.25f));
    ITimedData* series = factory->newTimedData();
    EXPECT_EQ(0, series->sampleCount());
    IVideoData* video = factory->newVideoData();
    // A new video data object counts the same 5 sources as mask 3.
    EXPECT_EQ(5, video->sourceCount());
    for (HostObject* object : std::initializer_list<HostObject*>{query, series, video, factory})
        object->release();
}

TEST_F(Host, TeardownListsEveryOpenAccount)
{
    // This test checks teardown's list itself, so the fixture must not take it again.
    tornDown = true;
    IVideoData* kept = hostObject<IVideoData>(host.mediaDataHandle(&IKXMediaData::GetVideoDPHandle));
    IVideoData* twice = hostObject<IVideoData>(host.mediaDataHandle(&IKXMediaData::GetVideoDPHandle));
    // A second release of the same object is reported as "handed back twice".
    twice->release();
    twice->release();
    // A call on a handed-back object is still answered, and reported by name.
    twice->sourceCount();
    // A call through an unused slot of the interface is reported by its position.
    kept->reserved4();
    IKXMediaData* media = nullptr;
    host.appInfo()->GetMediaData(&media);
    CComPtr<IKXMediaSource> medium = source(host, 3, 0);
    // AddRef and Release balance here; the two raw Releases after Detach drop one more reference
    // than source() gave, hence "released more often than referenced".
    medium->AddRef();
    medium->Release();
    IKXMediaSource* raw = medium.Detach();
    raw->Release();
    raw->Release();

    // Objects are numbered per interface in the order they were handed out: kept is #1 and twice
    // is #2. The GetMediaData reference that is never released shows as "1 reference left".
    EXPECT_THAT(host.teardown(),
                UnorderedElementsAre("IVideoData #2: handed back twice",
                                     "IVideoData #2: IVideoData::sourceCount called after the object was handed back",
                                     "IVideoData #1: unused position 4 called",
                                     "IKXMediaSource #1: released more often than referenced",
                                     "IVideoData #1: never handed back", "IKXMediaData #1: 1 reference left"));
    // teardown only reports, so these objects can still be handed back after it.
    kept->release();
    media->Release();
}

// The host's objects stay valid for a plug-in that hands them back after the
// host is gone, as a module's factory holder does at unload.
TEST(HostLifetime, ObjectsOutliveTheHostUntilHandedBack)
{
    IKXInterfaceObjectFactory* factory = nullptr;
    IKXMediaData* media = nullptr;
    {
        TestHost host{kExample};
        factory = hostObject<IKXInterfaceObjectFactory>(host.mediaDataHandle(&IKXMediaData::GetInterfaceObjectFactory));
        host.appInfo()->GetMediaData(&media);
    }
    // The factory still makes objects after its host is destroyed, and they still answer with the
    // project's values.
    IMusicData* music = factory->newMusicData();
    EXPECT_EQ(90.0f, music->duration());
    music->release();
    factory->release();
    media->Release();
}

TEST_F(Host, PlantedFaultsHitTheChosenCalls)
{
    // A non-null sentinel, so the check below proves that a planted failure clears the out
    // pointer.
    IKXMediaData* media = reinterpret_cast<IKXMediaData*>(1);
    host.failCall("IKXAppInfo::GetMediaData", E_OUTOFMEMORY, 2);
    CComPtr<IKXMediaData> first;
    EXPECT_EQ(S_OK, host.appInfo()->GetMediaData(&first));
    EXPECT_EQ(E_OUTOFMEMORY, host.appInfo()->GetMediaData(&media));
    EXPECT_EQ(nullptr, media);
    CComPtr<IKXMediaData> third;
    EXPECT_EQ(S_OK, host.appInfo()->GetMediaData(&third));

    // returnNull keeps S_OK but hands back a null (zero) handle.
    host.returnNull("IKXMediaData::GetVideoDPHandle");
    uintptr_t video = 1;
    EXPECT_EQ(S_OK, first->GetVideoDPHandle(&video));
    EXPECT_EQ(0u, video);

    // Each interface queried from the application object is its own fault name.
    host.failCall("IKXAppInfo::QueryInterface(IUserPrefs)", E_NOINTERFACE);
    host.returnNull("IKXAppInfo::QueryInterface(ISourceList)");
    void* found = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, host.appInfo()->QueryInterface(IID_IUserPrefs, &found));
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(S_OK, host.appInfo()->QueryInterface(IID_ISourceList, &found));
    EXPECT_EQ(nullptr, found);

    // Without an occurrence number this failure hits the very next call, and the out value is left
    // untouched.
    host.failCall("IKXAppInfo::GetRefVideoDuration", E_ACCESSDENIED);
    float length = -1;
    EXPECT_EQ(E_ACCESSDENIED, host.appInfo()->GetRefVideoDuration(&length));
    EXPECT_EQ(-1.0f, length);

    // Refused: a name the fault table lacks, a name not listed for this kind of fault, a count
    // override on a call that returns no count, and an occurrence of -1.
    EXPECT_THROW(host.failCall("IKXAppInfo::GetMedia", E_FAIL), std::invalid_argument);
    EXPECT_THROW(host.failCall("IVideoData::sourceCount", E_FAIL), std::invalid_argument);
    EXPECT_THROW(host.overrideCount("IKXAppInfo::GetMediaData", 3), std::invalid_argument);
    EXPECT_THROW(host.returnNull("IKXMediaData::GetMusicDPHandle", -1), std::invalid_argument);
}

// Calls every operation that can carry a fault, so that the fault table and
// the host agree on every name.
void callEverything(TestHost& host)
{
    IKXAppInfo* app = host.appInfo();
    LONG number = 0;
    float length = 0;
    double real = 0;
    UINT word = 0;
    _KX_TIME_RANGE range{};
    app->GetDataDllVersion(&number);
    app->SetupMediaData();
    app->ResetCache();
    app->GetRefMusicDuration(&length);
    app->GetRefVideoDuration(&length);
    app->GetVideoKDSCVersion(&number);
    app->GetMusicKDSCVersion(&number);
    CComPtr<IKXMediaData> media;
    app->GetMediaData(&media);
    CComPtr<IUserPrefs> prefs = query<IUserPrefs>(app);
    prefs->getUserLength(&length);
    prefs->getShuffleLevel(&real);
    prefs->getRandomSeed(&word);
    prefs->getPreferenceFlags(&word);
    CComPtr<ISourceList> list = query<ISourceList>(app);
    list->getSourceCount(3, &number);
    CComPtr<IKXMediaSource> clip = source(host, 3, 0);
    _KX_SOURCE_TYPE type{};
    CComBSTR path;
    clip->GetType(&type);
    clip->GetName(&path, nullptr);
    clip->GetIndex(&number);
    clip->GetCountHighlights(&number);
    clip->GetHighlightAt(0, &range);
    clip->GetShotBoundCount(&number);
    clip->GetShotBoundAt(0, &length);
    clip->GetCountExclusions(&number);
    clip->GetExclusionAt(0, &range);
    clip->GetHasSync(&number);
    clip->GetDuration(&length);
    clip->GetNonExcludeDur(&length);
    query<IMediaSourceEx>(clip)->getRotation(&real);
    CComPtr<IPictureMotion> motion = query<IPictureMotion>(source(host, 3, 2));
    float edge = 0;
    motion->getMotionMode(&number);
    motion->getKeyRectCount(&number, 3);
    motion->getKeyRect(0, &edge, &edge, &edge, &edge, nullptr, 3);
    host.eventSink()->Fire(1, 2);

    uintptr_t handle = 0;
    media->GetInterfaceObjectFactory(&handle);
    auto* factory = hostObject<IKXInterfaceObjectFactory>(handle);
    media->GetVideoDPHandle(&handle);
    auto* video = hostObject<IVideoData>(handle);
    media->GetMusicDPHandle(&handle);
    auto* music = hostObject<IMusicData>(handle);
    // Every object handed out is collected so that the loop at the end hands each back and
    // teardown stays empty.
    std::vector<HostObject*> handedOut = {factory, video, music, factory->newVideoData(), factory->newMusicData(),
                                          factory->newSlice(), factory->newTimedData()};
    video->sourceCount();
    video->imageCount();
    video->sourceNameLength();
    video->shotBoundaryCount();
    video->highlightCount();
    video->usableRangeCount();
    ISlice* slices[3] = {};
    // The array holds exactly three slices, and getSlices fills as many as sliceCount says;
    // anything else stops here.
    ASSERT_EQ(3, video->sliceCount());
    video->getSlices(slices);
    handedOut.insert(handedOut.end(), slices, slices + 3);
    slices[0]->shortListCount();
    slices[0]->featureListCount(0);
    slices[0]->featureCount();
    music->sectionCount();
    music->sectionNameLength(0);
    ITimedData* series[4] = {};
    music->tempoCurve(0, 90, &series[0]);
    music->cutCandidates(0, 90, &series[1]);
    music->eventSeries(0, 90, &series[2]);
    music->intensity(0, 90, &series[3]);
    series[3]->sampleCount();
    handedOut.insert(handedOut.end(), series, series + 4);
    IAudioInfo* info = nullptr;
    music->sectionAudioInfo(&info);
    handedOut.push_back(info);
    for (HostObject* object : handedOut)
        object->release();
}

TEST_F(Host, EveryFaultableCallIsACallTheHostMakes)
{
    callEverything(host);
    std::set<std::string> faultable;
    // Each kind of fault has its own list of call names; together they make up the set that must
    // be covered.
    for (Fault::Kind kind : {Fault::Kind::Fail, Fault::Kind::NullObject, Fault::Kind::Count})
        for (const std::string& call : FaultPlan::callsFor(kind))
            faultable.insert(call);
    // A name the fault plan knows but the host logs under some other name would count zero here.
    for (const std::string& call : faultable)
        EXPECT_GT(host.callCount(call), 0) << call;
}

TEST_F(Host, CountsCanBeReplaced)
{
    // An override replaces the count as given, negative values included, and the call still
    // returns S_OK.
    host.overrideCount("ISourceList::getSourceCount", -3);
    host.overrideCount("IPictureMotion::getKeyRectCount", 9);
    LONG count = 0;
    EXPECT_EQ(S_OK, query<ISourceList>(host.appInfo())->getSourceCount(3, &count));
    EXPECT_EQ(-3, count);
    EXPECT_EQ(S_OK, query<IPictureMotion>(source(host, 3, 2))->getKeyRectCount(&count, 3));
    EXPECT_EQ(9, count);
}

// Fire comes from inside the plug-in, on its timer thread: what fails in it
// (here the test's own reaction) becomes its result, never an exception.
TEST_F(Host, TheSinkNeverThrows)
{
    // The reaction runs inside Fire: bad_alloc comes back as E_OUTOFMEMORY and any other exception
    // as E_FAIL.
    host.onFire([](LONG, LONG progress) {
        if (progress == 1)
            throw std::bad_alloc();
        throw std::runtime_error("the reaction failed");
    });
    HRESULT result = S_OK;
    EXPECT_NO_THROW(result = host.eventSink()->Fire(0, 1));
    EXPECT_EQ(E_OUTOFMEMORY, result);
    EXPECT_NO_THROW(result = host.eventSink()->Fire(0, 2));
    EXPECT_EQ(E_FAIL, result);
}

TEST_F(Host, TheSinkRecordsFiresWithTheirThreadAndReacts)
{
    int reactions = 0;
    host.onFire([&](LONG, LONG) { ++reactions; });
    // The fire is made on another thread so that the record must hold the caller's thread id, not
    // the test's.
    std::thread timer([&] { host.eventSink()->Fire(40, 100); });
    std::thread::id timerThread = timer.get_id();
    timer.join();
    // A planted failure on Fire still records the fire and runs the reaction, which is why there
    // are two of each.
    host.failCall("IKXStyleEvent::Fire", E_FAIL);
    EXPECT_EQ(E_FAIL, host.eventSink()->Fire(100, 100));
    std::vector<FireRecord> fires = host.fires();
    ASSERT_EQ(2u, fires.size());
    EXPECT_EQ(40, fires[0].eventID);
    EXPECT_EQ(100, fires[0].progress);
    EXPECT_EQ(timerThread, fires[0].thread);
    EXPECT_EQ(std::this_thread::get_id(), fires[1].thread);
    EXPECT_EQ(2, reactions);
    std::vector<CallRecord> calls = host.calls();
    // The timer thread's Fire is the first logged call, logged with both of its arguments.
    EXPECT_EQ("IKXStyleEvent::Fire", calls[0].call);
    EXPECT_EQ("(40, 100)", calls[0].arguments);
}

} // namespace
