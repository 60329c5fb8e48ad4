// Preparation of a construction through the test host: the duration range,
// the shuffle level, the random seed, the production length handed to the
// music, and the host calls that fail or hand out nothing.
#include "platform/crand.h"
#include "teststyle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using ::testing::IsEmpty;

namespace {

// A failure code that differs from E_FAIL and E_NOINTERFACE, so the tests can tell that the host's
// own result is passed through.
constexpr HRESULT kHostFailure = E_ACCESSDENIED;

// The host with its style: initialized, ready for the host's requests. The
// sequence stage does nothing, so the host sees the preparation alone.
class Session {
public:
    // The progress record is reset before Initialize, so nothing from an earlier session shows up
    // in this one.
    explicit Session(Project project) : host(std::move(project), CallLog::Kept)
    {
        resetProgressRecord();
        style.style->Initialize();
        style.object->sequenceStage = [](uint32_t*) {};
    }
    // The order matters: the style goes first, then the factory holder; only then may teardown
    // report nothing still outstanding.
    ~Session()
    {
        style.style.Release();
        setInterfaceFactory(nullptr);
        EXPECT_THAT(host.teardown(), IsEmpty());
    }

    IKXStyle* operator->() const { return style.style; }
    TestStyle& object() const { return *style.object; }
    // UpdateStyleData is the request that reads the host's media, flags and music into the style
    // object's lengths.
    HRESULT update() { return style.style->UpdateStyleData(host.appInfo()); }
    HRESULT construct() { return style.style->ConstructVelvra(host.appInfo(), nullptr); }
    // SetTimelineFormat succeeds only when the style holds a timeline description, so this tells
    // whether the last construction kept one.
    bool holdsDescription()
    {
        return style.style->SetTimelineFormat(host.project().video, host.project().audio) == S_OK;
    }

    TestHost host;
    StyleUnderTest style;
};

// Three pictures, one of them excluded, and 60 s of video; at the time scale
// 0.6666667 one pass is 2 x 5 + 40 = 50 s.
Project picturesAndVideo(float music, UINT flags)
{
    Project project = smallTestProject();
    project.media = {testPicture("/p/one.png"), testVideo("/v/long.mp4", 60),
                     testPicture("/p/two.png", true), testPicture("/p/three.png")};
    // A music length of zero or less gives an empty Music, which is how the cases ask for no
    // music.
    project.music = music > 0 ? testMusic(music) : Music{};
    project.preferences.flags = flags;
    return project;
}

// max and defaultLength come from GetDurations, and target is the style object's targetLength.
struct RangeCase {
    const char* name;
    float music;
    UINT flags;
    float max;
    float defaultLength;
    float target;
};

TEST(DurationRange, NaturalLengthMusicAndFlagsSetTheRange)
{
    // With 0x2 and 80 s of music, the default would follow the music to 80 s but is clamped to the
    // 50 s maximum, while the target keeps 80. With 0x300 the maximum becomes 59999 and the
    // default still follows the 30 s of music.
    const RangeCase cases[] = {
        {"no music: one pass", 0, 0, 50, 50, 50},
        {"music caps the maximum", 30, 0, 30, 30, 50},
        {"0x100: music caps nothing", 30, 0x100, 50, 50, 50},
        {"0x200: the default follows the music", 30, 0x200, 30, 30, 30},
        {"0x300: nothing caps", 30, 0x300, 59999, 30, 30},
        {"0x2: the default follows the music", 30, 0x2, 30, 30, 30},
        {"0x2, longer music: the default is clamped", 80, 0x2, 50, 50, 80},
    };
    for (const RangeCase& c : cases) {
        // Each case gets a fresh Session, so no flags or lengths carry over from the case before.
        Session session(picturesAndVideo(c.music, c.flags));
        // The time scale must be set before update, which computes the natural length from it: 60
        // s x 0.6666667 = 40 s of video.
        session.object().timeScale = 0.6666667f;
        ASSERT_EQ(S_OK, session.update()) << c.name;
        float min = 0, max = 0, defaultLength = 0;
        session->GetDurations(&min, &max, &defaultLength);
        EXPECT_EQ(2, session.object().pictureCount) << c.name;
        EXPECT_EQ(50.0f, session.object().naturalLength) << c.name;
        // The minimum is 5 s in every case, whatever the flags or music.
        EXPECT_EQ(5.0f, min) << c.name;
        EXPECT_EQ(c.max, max) << c.name;
        EXPECT_EQ(c.defaultLength, defaultLength) << c.name;
        EXPECT_EQ(c.target, session.object().targetLength) << c.name;
    }
}

// Three seconds of video lies below the 5 s minimum.
TEST(DurationRange, ANaturalLengthBelowTheMinimumIsRaisedToIt)
{
    Project project = smallTestProject();
    project.media = {testVideo("/v/short.mp4", 3)};
    project.music = Music{};
    Session session(project);
    ASSERT_EQ(S_OK, session.update());
    float min = 0, max = 0, defaultLength = 0;
    session->GetDurations(&min, &max, &defaultLength);
    EXPECT_EQ(3.0f, session.object().naturalLength);
    // The maximum and the default are raised to the minimum, while targetLength keeps the natural
    // 3 s.
    EXPECT_EQ(5.0f, max);
    EXPECT_EQ(5.0f, defaultLength);
    EXPECT_EQ(3.0f, session.object().targetLength);
}

TEST(DurationRange, AHostWithoutPreferencesOrSourceListGetsARangeNotACrash)
{
    Session session(picturesAndVideo(30, 0x100));
    // One query fails and the other hands out a null object, but update still succeeds; both
    // pictures are lost, since no source list tells which ones count.
    session.host.failCall("IKXAppInfo::QueryInterface(ISourceList)", E_NOINTERFACE);
    session.host.returnNull("IKXAppInfo::QueryInterface(IUserPrefs)");
    EXPECT_EQ(S_OK, session.update());
    float max = 0;
    session->GetDurations(nullptr, &max, nullptr);
    // No pictures and no flags: the 60 s of video, capped by the music.
    EXPECT_EQ(0, session.object().pictureCount);
    EXPECT_EQ(60.0f, session.object().naturalLength);
    EXPECT_EQ(30.0f, max);
    // Construction needs the user preferences, so it fails with the query's error, and no
    // description is held afterwards.
    EXPECT_EQ(E_NOINTERFACE, session.construct());
    EXPECT_FALSE(session.holdsDescription());
}

TEST(DurationRange, AFailedFlagReadKeepsTheFlagsReadBefore)
{
    // The flags 0x240 are read once before the read is made to fail.
    Session session(picturesAndVideo(30, 0x240));
    ASSERT_EQ(S_OK, session.update());
    EXPECT_EQ(0x240u, session.object().prefFlags);
    session.host.failCall("IUserPrefs::getPreferenceFlags", kHostFailure);
    // The failed read leaves update successful and keeps the flags read before.
    EXPECT_EQ(S_OK, session.update());
    EXPECT_EQ(0x240u, session.object().prefFlags);
}

TEST(Preparation, TheHostSeedIsReducedBeforeItSeedsTheGenerator)
{
    Project project = smallTestProject();
    project.preferences.seed = 2000456;
    Session session(project);
    int firstDraw = -1;
    // The stage records the first number drawn from the generator once preparation has seeded it.
    session.object().sequenceStage = [&firstDraw](uint32_t*) { firstDraw = crt::rand(); };
    ASSERT_EQ(S_OK, session.construct());
    // 2000456 is reduced to 456 before use.
    EXPECT_EQ(456u, session.object().randomSeed);
    // The stage's first draw must equal the first draw after seeding with 7470.
    crt::srand(7470);
    EXPECT_EQ(crt::rand(), firstDraw);
}

struct LengthCase {
    const char* name;
    UINT flags;
    float userLength;
    // sections is the section count given to the test music; 0 selects the call that sets a
    // duration without sections.
    int sections;
    const char* call;
    float length;
};

TEST(Preparation, TheMusicLearnsTheProductionsLength)
{
    // One pass is 25 s; the 60 s of music cap nothing.
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    // Without 0x2 the user's 12 s are ignored for the 25 s default, 100 is clamped to 25, 2 is
    // raised to the minimum of 5, and NaN falls back to the default.
    const LengthCase cases[] = {
        {"the default without 0x2", 0, 12, 2, "IMusicData::setDuration", 25},
        {"the user's length with 0x2", 0x2, 12, 2, "IMusicData::setDuration", 12},
        {"music without sections", 0x2, 12, 0, "IMusicData::setDurationWithoutSections", 12},
        {"clamped to the maximum", 0x2, 100, 2, "IMusicData::setDuration", 25},
        {"clamped to the minimum", 0x2, 2, 0, "IMusicData::setDurationWithoutSections", 5},
        {"a length that is no number", 0x2, notANumber, 2, "IMusicData::setDuration", 25},
    };
    for (const LengthCase& c : cases) {
        Project project = smallTestProject();
        project.music = testMusic(60, c.sections);
        project.preferences.flags = c.flags;
        project.preferences.userLength = c.userLength;
        Session session(project);
        ASSERT_EQ(S_OK, session.construct()) << c.name;
        // Exactly one of the two duration calls must be made, the one the case names.
        EXPECT_EQ(1, session.host.callCount(c.call)) << c.name;
        EXPECT_EQ(c.length, session.host.musicLength()) << c.name;
    }
}

TEST(Preparation, AFailedUserLengthGivesTheDefault)
{
    Project project = smallTestProject();
    project.preferences.flags = 0x2;
    project.preferences.userLength = 12;
    Session session(project);
    // A failed getUserLength does not fail the construction; the music gets the 25 s default
    // instead.
    session.host.failCall("IUserPrefs::getUserLength", kHostFailure);
    ASSERT_EQ(S_OK, session.construct());
    EXPECT_EQ(25.0f, session.host.musicLength());
}

struct ShuffleCase {
    const char* name;
    UINT flags;
    // std::nullopt means the host writes no shuffle level at all.
    std::optional<double> hostLevel;
    float working;
};

TEST(Preparation, TheHostsShuffleLevelIsClampedOrKept)
{
    // Without the 0x400 bit the host level is ignored. -1 keeps the working level, a missing level
    // gives 0, and values outside 0 to 1 are clamped.
    const ShuffleCase cases[] = {
        {"-1 keeps the working level", 0x400, -1.0, 0.25f},
        {"above 1", 0x400, 1.7, 1.0f},
        {"below 0", 0x400, -0.3, 0.0f},
        {"inside", 0x400, 0.4, 0.4f},
        {"not written by the host", 0x400, std::nullopt, 0.0f},
        {"no shuffle bit", 0, 0.8, 0.25f},
    };
    for (const ShuffleCase& c : cases) {
        Project project = smallTestProject();
        project.preferences.flags = c.flags;
        project.preferences.shuffle = c.hostLevel;
        Session session(project);
        // The working level is set to 0.25 before update, so the cases that keep it show 0.25.
        session.object().applyShuffle(0.25f);
        ASSERT_EQ(S_OK, session.update()) << c.name;
        EXPECT_EQ(c.working, session.object().workingShuffle) << c.name;
        // The media selector must hold the same level as the working shuffle.
        EXPECT_EQ(c.working, session.object().mediaSelector->shuffleAmount()) << c.name;
    }
}

TEST(Preparation, AShuffleLevelIsClampedWhereverItComesFrom)
{
    Session session(smallTestProject());
    // NaN is taken to 0, like a value below the range.
    const float cases[][2] = {{-2.0f, 0.0f}, {0.5f, 0.5f}, {3.0f, 1.0f},
                              {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        session.object().applyShuffle(c[0]);
        EXPECT_EQ(c[1], session.object().workingShuffle) << c[0];
        EXPECT_EQ(c[1], session.object().mediaSelector->shuffleAmount()) << c[0];
    }
}

struct PreparationFault {
    const char* call;
    bool nullObject;
    HRESULT expected;
};

TEST(Preparation, AFailedHostCallEndsTheConstructionWithItsResultAndLeaksNothing)
{
    // A null object from GetMediaData gives E_FAIL and a null IUserPrefs gives E_NOINTERFACE;
    // every other case expects the host's own error back.
    const PreparationFault faults[] = {
        {"IKXAppInfo::GetMediaData", false, kHostFailure},
        {"IKXAppInfo::GetMediaData", true, E_FAIL},
        {"IKXMediaData::GetMusicDPHandle", false, kHostFailure},
        {"IKXMediaData::GetVideoDPHandle", false, kHostFailure},
        {"IKXMediaData::GetInterfaceObjectFactory", false, kHostFailure},
        {"IKXAppInfo::QueryInterface(IUserPrefs)", false, kHostFailure},
        {"IKXAppInfo::QueryInterface(IUserPrefs)", true, E_NOINTERFACE},
        {"IUserPrefs::getRandomSeed", false, kHostFailure},
    };
    for (const PreparationFault& fault : faults) {
        Session session(smallTestProject());
        bool stageRan = false;
        session.object().sequenceStage = [&stageRan](uint32_t*) { stageRan = true; };
        // A first, successful construction leaves a description behind, so the test can see the
        // failed one drop it.
        ASSERT_EQ(S_OK, session.construct()) << fault.call;
        ASSERT_TRUE(session.holdsDescription());
        // The flag is cleared after the successful construction so that it records only the
        // failing one.
        stageRan = false;
        if (fault.nullObject)
            session.host.returnNull(fault.call);
        else
            session.host.failCall(fault.call, fault.expected);
        EXPECT_EQ(fault.expected, session.construct()) << fault.call;
        EXPECT_FALSE(stageRan) << fault.call;
        // A failed preparation leaves no description, and the Session's teardown check shows that
        // nothing stayed unreleased.
        EXPECT_FALSE(session.holdsDescription()) << fault.call;
    }
}

TEST(Preparation, AMissingMusicProcessorComesFromTheFactoryOrFailsTheConstruction)
{
    {
        Session session(smallTestProject());
        // A null music processor handle makes the style ask the object factory for a new music
        // data object, once.
        session.host.returnNull("IKXMediaData::GetMusicDPHandle");
        EXPECT_EQ(S_OK, session.construct());
        EXPECT_EQ(1, session.host.callCount("IKXInterfaceObjectFactory::newMusicData"));
    }
    {
        Session session(smallTestProject());
        session.host.returnNull("IKXMediaData::GetMusicDPHandle");
        // With no factory either, there is nothing to make the music processor from, so
        // construction fails with E_FAIL.
        session.host.returnNull("IKXMediaData::GetInterfaceObjectFactory");
        EXPECT_EQ(E_FAIL, session.construct());
        EXPECT_FALSE(session.holdsDescription());
    }
}

TEST(Preparation, EveryConstructionHandsBackTheProcessorsOfTheOneBefore)
{
    Session session(smallTestProject());
    ASSERT_EQ(S_OK, session.construct());
    ASSERT_EQ(S_OK, session.construct());
    ASSERT_EQ(S_OK, session.construct());
    // Three constructions give two releases of each kind: each construction after the first hands
    // back the objects of the one before, and the last set goes back at teardown.
    EXPECT_EQ(2, session.host.callCount("IVideoData::release"));
    EXPECT_EQ(2, session.host.callCount("IMusicData::release"));
    EXPECT_EQ(2, session.host.callCount("IKXInterfaceObjectFactory::release"));
}

} // namespace
