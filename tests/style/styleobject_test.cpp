// The style object driven through the test host as the host drives it: the
// requests' results, the construction's outcomes and final events, progress
// from the timer thread, cancellation, the event sink's references, and every
// host object handed back once the style is gone.
#include "platform/combase.h"
#include "platform/des.h"
#include "teststyle.h"
#include "utils/errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

using ::testing::IsEmpty;

namespace {

using namespace std::chrono_literals;

// The count returned by Release after the extra AddRef equals the count before the call.
ULONG referencesOf(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// A second sink for the tests that advise two.
class RecordingSink final : public ComObject<RecordingSink, IKXStyleEvent> {
public:
    // The lock is needed because events may arrive on the timer thread while the test thread reads
    // them.
    HRESULT Fire(LONG eventID, LONG progress) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        fired_.emplace_back(eventID, progress);
        return S_OK;
    }
    // A copy is returned under the lock, so the caller never reads while Fire appends.
    std::vector<std::pair<LONG, LONG>> fired() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return fired_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::pair<LONG, LONG>> fired_;
};

class StyleObject : public ::testing::Test {
protected:
    // The progress record is shared state read through ProgressLock, so each test starts from a
    // reset one.
    void SetUp() override { resetProgressRecord(); }

    // The style goes, then the module's factory holder as when the module
    // unloads: the host must have everything back exactly once.
    void TearDown() override
    {
        style.style.Release();
        setInterfaceFactory(nullptr);
        EXPECT_THAT(host.teardown(), IsEmpty());
        resetProgressRecord();
    }

    IKXStyle* s() const { return style.style; }

    // The sink is advised after Initialize and UpdateStyleData, so every construction in these
    // tests fires events to it.
    void initializeAndAdvise()
    {
        ASSERT_EQ(S_OK, s()->Initialize());
        ASSERT_EQ(S_OK, s()->UpdateStyleData(host.appInfo()));
        ULONG cookie = 0;
        ASSERT_EQ(S_OK, s()->Advise(host.eventSink(), &cookie));
    }

    HRESULT construct() { return s()->ConstructVelvra(host.appInfo(), nullptr); }

    // Waits until the progress timer has fired at least once.
    void awaitTimerEvent() const
    {
        awaitUpTo10s([this] { return !host.fires().empty(); });
    }
    static void awaitCancelRequest()
    {
        // The condition takes ProgressLock, so the flag is read under the same lock the progress
        // record uses.
        awaitUpTo10s([] { return ProgressLock().state().cancel; });
    }
    template <class Condition>
    static void awaitUpTo10s(Condition condition)
    {
        // After 10 s the wait gives up without failing, and the checks that follow report what
        // happened.
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (!condition() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(20ms);
    }

    FireRecord lastFire() const
    {
        const std::vector<FireRecord> fires = host.fires();
        // With no events the sentinel of -1 makes the checks against 0 or 100 fail instead of
        // calling back() on an empty vector.
        return fires.empty() ? FireRecord{-1, -1, {}} : fires.back();
    }

    bool holdsDescription() { return s()->SetTimelineFormat(host.project().video, host.project().audio) == S_OK; }

    // CallLog::Kept keeps the host's call records, so the tests can count and order them.
    TestHost host{smallTestProject(), CallLog::Kept};
    StyleUnderTest style;
};

std::vector<std::string> callNames(const TestHost& host)
{
    std::vector<std::string> names;
    for (const CallRecord& call : host.calls())
        names.push_back(call.call);
    return names;
}

// True when the calls hold the expected ones in this order, others between.
bool callsInOrder(const std::vector<std::string>& calls, const std::vector<std::string>& expected)
{
    // Each expected call must be found after the match before it, so {A, B} matches A, X, B but
    // not B, A.
    auto at = calls.begin();
    for (const std::string& call : expected) {
        at = std::find(at, calls.end(), call);
        if (at == calls.end())
            return false;
        ++at;
    }
    return true;
}

TEST_F(StyleObject, AnswersEveryRequestInTheHostsCallOrder)
{
    ASSERT_EQ(S_OK, s()->Initialize());
    ASSERT_EQ(S_OK, s()->UpdateStyleData(host.appInfo()));
    float min = 0, max = 0, defaultLength = 0;
    ASSERT_EQ(S_OK, s()->GetDurations(&min, &max, &defaultLength));
    // One picture of 5 s and 20 s of video; the 60 s of music cap nothing.
    EXPECT_EQ(5.0f, min);
    EXPECT_EQ(25.0f, max);
    EXPECT_EQ(25.0f, defaultLength);
    ULONG cookie = 0;
    ASSERT_EQ(S_OK, s()->Advise(host.eventSink(), &cookie));
    // The first sink advised gets cookie 1.
    EXPECT_EQ(1u, cookie);

    style.object->sequenceStage = [this](uint32_t* status) {
        *status = KX_MAKE_NOT_ALL_IMAGES | KX_MAKE_NOT_ALL_HL;
        style.object->effectCount = 3;
        style.object->transitionCount = 7;
    };
    // The calls made before the construction are dropped, so only the construction's own calls are
    // checked for order.
    const size_t callsBefore = host.calls().size();
    ASSERT_EQ(S_OK, construct());
    std::vector<std::string> calls = callNames(host);
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(callsBefore));
    EXPECT_TRUE(callsInOrder(calls, {"IKXAppInfo::GetMediaData", "IKXMediaData::GetMusicDPHandle",
                              "IKXMediaData::GetVideoDPHandle", "IKXMediaData::GetInterfaceObjectFactory",
                              "IKXAppInfo::QueryInterface(IUserPrefs)", "IUserPrefs::getRandomSeed",
                              "IUserPrefs::getUserLength", "IMusicData::sectionCount", "IMusicData::setDuration",
                              "IUserPrefs::getPreferenceFlags"}));
    EXPECT_EQ(25.0f, host.musicLength());

    _KX_VELVRA_MAKE_STATUS status = KX_MAKE_ALL_OK;
    EXPECT_EQ(S_OK, s()->GetPostMakeStatus(&status));
    EXPECT_EQ(KX_MAKE_NOT_ALL_IMAGES | KX_MAKE_NOT_ALL_HL, status);
    double effects = 0, transitions = 0;
    // GetMakeStat fails even while it writes the counts through its value pointer.
    EXPECT_EQ(E_FAIL, style.makeStat()->GetMakeStat(1, &effects, nullptr));
    EXPECT_EQ(E_FAIL, style.makeStat()->GetMakeStat(2, &transitions, nullptr));
    EXPECT_EQ(3.0, effects);
    EXPECT_EQ(7.0, transitions);

    EXPECT_EQ(S_OK, s()->SetTimelineFormat(host.project().video, host.project().audio));
    CComPtr<IAMTimeline> timeline;
    LONG preview = 1;
    EXPECT_EQ(S_OK, s()->ProcessVelvraTimeLine(host.appInfo(), &timeline, &preview));
    EXPECT_TRUE(timeline);

    const std::vector<FireRecord> fires = host.fires();
    // Exactly two events are expected, both 100 with progress 100 and both on the calling thread.
    ASSERT_EQ(2u, fires.size());
    for (const FireRecord& fire : fires) {
        EXPECT_EQ(100, fire.eventID);
        EXPECT_EQ(100, fire.progress);
        EXPECT_EQ(std::this_thread::get_id(), fire.thread);
    }
    EXPECT_EQ(S_OK, s()->UnAdvise(cookie));
}

TEST_F(StyleObject, DurationsBeforeAnyUpdateAreTheRestoredRange)
{
    // With neither Initialize nor update, the range is 5 to 59999 s with a default of 0.
    float min = -1, max = -1, defaultLength = -1;
    EXPECT_EQ(S_OK, s()->GetDurations(&min, &max, &defaultLength));
    EXPECT_EQ(5.0f, min);
    EXPECT_EQ(59999.0f, max);
    EXPECT_EQ(0.0f, defaultLength);
    // Null pointers for min and default are accepted.
    EXPECT_EQ(S_OK, s()->GetDurations(nullptr, &max, nullptr));
}

TEST_F(StyleObject, RequestsRefuseMissingPointersAndDescriptions)
{
    LONG preview = 0;
    CComPtr<IAMTimeline> timeline;
    // Before Initialize every request refuses with E_POINTER; SetTimelineFormat does so also
    // because no description is held.
    EXPECT_EQ(E_POINTER, s()->UpdateStyleData(nullptr));
    EXPECT_EQ(E_POINTER, s()->ConstructVelvra(nullptr, nullptr));
    EXPECT_EQ(E_POINTER, s()->SetTimelineFormat(host.project().video, host.project().audio));
    EXPECT_EQ(E_POINTER, s()->ProcessVelvraTimeLine(host.appInfo(), &timeline, &preview));
    EXPECT_EQ(E_POINTER, s()->GetPostMakeStatus(nullptr));
    EXPECT_EQ(E_POINTER, s()->GetShuffle(nullptr));

    ASSERT_EQ(S_OK, s()->Initialize());
    ASSERT_EQ(S_OK, construct());
    // A construction refused for a null appInfo must leave the description of the one before in
    // place.
    const destl::TimeLine* description = style.object->timeLine.get();
    EXPECT_EQ(E_POINTER, s()->ConstructVelvra(nullptr, nullptr));
    EXPECT_EQ(description, style.object->timeLine.get());
    EXPECT_EQ(E_POINTER, s()->ProcessVelvraTimeLine(nullptr, &timeline, &preview));
    EXPECT_EQ(E_POINTER, s()->ProcessVelvraTimeLine(host.appInfo(), nullptr, &preview));
    EXPECT_EQ(E_POINTER, s()->ProcessVelvraTimeLine(host.appInfo(), &timeline, nullptr));
    // Refused requests leave the timeline null and fire no events.
    EXPECT_FALSE(timeline);
    EXPECT_TRUE(host.fires().empty());
}

TEST_F(StyleObject, ProcessingReleasesTheTimelineItIsGivenFirst)
{
    IAMTimeline* given = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                                     reinterpret_cast<void**>(&given)));
    // CoCreateInstance gave one reference and AddRef makes two; the second one belongs to the
    // call.
    given->AddRef();
    IAMTimeline* inOut = given;
    LONG preview = 0;
    EXPECT_EQ(E_POINTER, s()->ProcessVelvraTimeLine(host.appInfo(), &inOut, &preview));
    // Even a failed request releases the timeline it is given and nulls the pointer, which brings
    // the count back to 1.
    EXPECT_EQ(nullptr, inOut);
    EXPECT_EQ(1u, referencesOf(given));

    ASSERT_EQ(S_OK, s()->Initialize());
    ASSERT_EQ(S_OK, construct());
    given->AddRef();
    inOut = given;
    EXPECT_EQ(S_OK, s()->ProcessVelvraTimeLine(host.appInfo(), &inOut, &preview));
    ASSERT_NE(nullptr, inOut);
    // Success returns a new timeline in place of the given one, which is again released.
    EXPECT_NE(given, inOut);
    EXPECT_EQ(1u, referencesOf(given));
    inOut->Release();
    given->Release();
}

TEST_F(StyleObject, MakeStatWritesOnlyThroughTheValuePointerAndAlwaysFails)
{
    style.object->effectCount = 4;
    style.object->transitionCount = 9;
    struct MakeStatCase {
        LONG kind;
        bool giveValue;
        bool giveOther;
        double written;
        HRESULT expected;
    };
    // The value is written only when its pointer is given and the kind is 1 or 2, and the other
    // pointer is never written. Two null pointers give E_INVALIDARG, and every other call gives
    // E_FAIL.
    const MakeStatCase cases[] = {
        {1, true, false, 4.0, E_FAIL},      {2, true, false, 9.0, E_FAIL},     {3, true, false, -1.0, E_FAIL},
        {1, true, true, 4.0, E_FAIL},       {1, false, true, -1.0, E_FAIL},    {2, false, true, -1.0, E_FAIL},
        {1, false, false, -1.0, E_INVALIDARG},
    };
    for (const MakeStatCase& c : cases) {
        double value = -1.0;
        double other = -1.0;
        EXPECT_EQ(c.expected, style.makeStat()->GetMakeStat(c.kind, c.giveValue ? &value : nullptr,
                                                            c.giveOther ? &other : nullptr))
            << "kind " << c.kind;
        EXPECT_EQ(c.written, value) << "kind " << c.kind;
        EXPECT_EQ(-1.0, other) << "kind " << c.kind;
    }
}

TEST_F(StyleObject, EveryOutcomeOfTheStagesHasItsResultAndFinalEvent)
{
    initializeAndAdvise();
    // The first construction sets the status that every failed construction below must leave as it
    // stands.
    style.object->sequenceStage = [](uint32_t* status) { *status = KX_MAKE_NOT_ALL_HL; };
    ASSERT_EQ(S_OK, construct());

    struct OutcomeCase {
        const char* name;
        std::function<void()> raise;
        HRESULT expected;
    };
    // Only cancellation (S_FALSE) and missing disk space (E_OUTOFMEMORY) have their own results;
    // any other exception, even `throw 0` and std::bad_alloc, gives E_UNEXPECTED.
    const OutcomeCase cases[] = {
        {"cancellation", [] { throw CancelException("Cancel request"); }, S_FALSE},
        {"no disk space", [] { throw InsufficientDiskSpaceError("DPEngine segScoresFile"); }, E_OUTOFMEMORY},
        {"no material", [] { throw 0; }, E_UNEXPECTED},
        {"a runtime error", [] { throw std::runtime_error("stage"); }, E_UNEXPECTED},
        {"no host object", [] { throw HostObjectMissing("MusicDataRef::duration"); }, E_UNEXPECTED},
        {"running out of memory", [] { throw std::bad_alloc(); }, E_UNEXPECTED},
    };
    for (const OutcomeCase& c : cases) {
        // Capturing c by reference holds up, since the case outlives the construct call that runs
        // the stage.
        style.object->sequenceStage = [&c](uint32_t*) { c.raise(); };
        EXPECT_EQ(c.expected, construct()) << c.name;
        const FireRecord last = lastFire();
        EXPECT_EQ(0, last.eventID) << c.name;
        EXPECT_EQ(0, last.progress) << c.name;
        // The partial description stays, and so does the last make status.
        EXPECT_TRUE(holdsDescription()) << c.name;
        _KX_VELVRA_MAKE_STATUS status = KX_MAKE_ALL_OK;
        s()->GetPostMakeStatus(&status);
        EXPECT_EQ(KX_MAKE_NOT_ALL_HL, status) << c.name;
    }
}

TEST_F(StyleObject, ACancelBetweenConstructionsEndsTheNextAtItsFirstReport)
{
    initializeAndAdvise();
    bool stageRan = false;
    style.object->sequenceStage = [&stageRan](uint32_t*) { stageRan = true; };
    // A cancel requested while nothing runs is kept, so the next construction still runs its stage
    // but returns S_FALSE.
    EXPECT_EQ(S_OK, s()->CancelConstruction());
    EXPECT_EQ(S_FALSE, construct());
    EXPECT_TRUE(stageRan);
    EXPECT_EQ(0, lastFire().eventID);
    EXPECT_EQ(0, lastFire().progress);
    {
        ProgressLock lock;
        // After the cancelled construction the flag is cleared and the recorded progress stands at
        // 76, so the construction after it succeeds.
        EXPECT_FALSE(lock.state().cancel);
        EXPECT_EQ(76, lock.state().progress);
    }
    EXPECT_EQ(S_OK, construct());
    EXPECT_EQ(100, lastFire().eventID);
}

TEST_F(StyleObject, ProgressEventsComeFromTheTimerThreadWhileAConstructionRuns)
{
    initializeAndAdvise();
    style.object->sequenceStage = [this](uint32_t*) {
        // The stage sets progress and then blocks until the timer has delivered an event.
        setProgress(40, 100);
        awaitTimerEvent();
    };
    ASSERT_EQ(S_OK, construct());
    const std::vector<FireRecord> fires = host.fires();
    ASSERT_GE(fires.size(), 2u);
    EXPECT_NE(std::this_thread::get_id(), fires.front().thread);
    // The first timer event carries 41 with progress 100, while the final event of 100 comes on
    // the host thread.
    EXPECT_EQ(41, fires.front().eventID);
    EXPECT_EQ(100, fires.front().progress);
    EXPECT_EQ(std::this_thread::get_id(), fires.back().thread);
    EXPECT_EQ(100, fires.back().eventID);
}

TEST_F(StyleObject, ACancelFromAProgressEventEndsTheConstruction)
{
    initializeAndAdvise();
    const std::thread::id hostThread = std::this_thread::get_id();
    IKXStyle* requests = s();
    // Only events from another thread, the timer's, request the cancel, so the final event on the
    // host thread cannot cancel anything.
    host.onFire([requests, hostThread](LONG, LONG) {
        if (std::this_thread::get_id() != hostThread)
            requests->CancelConstruction();
    });
    // The stage waits for the cancel flag, so the construction ends only through the cancel the
    // timer event requested.
    style.object->sequenceStage = [](uint32_t*) { awaitCancelRequest(); };
    EXPECT_EQ(S_FALSE, construct());
    const std::vector<FireRecord> fires = host.fires();
    ASSERT_GE(fires.size(), 2u);
    EXPECT_NE(hostThread, fires.front().thread);
    EXPECT_EQ(0, fires.back().eventID);
    EXPECT_EQ(0, fires.back().progress);
    EXPECT_EQ(hostThread, fires.back().thread);
}

TEST_F(StyleObject, AnUnAdviseFromAProgressEventEndsTheEventsSafely)
{
    initializeAndAdvise();
    // One is subtracted for the reference the style took at Advise, giving the count the sink has
    // without it.
    const ULONG referencesBefore = referencesOf(host.eventSink()) - 1;
    const std::thread::id hostThread = std::this_thread::get_id();
    IKXStyle* requests = s();
    host.onFire([requests, hostThread](LONG, LONG) {
        if (std::this_thread::get_id() != hostThread)
            requests->UnAdvise(1);
    });
    style.object->sequenceStage = [this](uint32_t*) {
        // The stage waits until the style's sink pointer is null, which happens once UnAdvise has
        // run on the timer thread.
        awaitUpTo10s([this] { return !style.object->eventSink.load(); });
    };
    EXPECT_EQ(S_OK, construct());
    const std::vector<FireRecord> fires = host.fires();
    // After the UnAdvise no final event reaches the sink, and the style's reference to it has been
    // released.
    ASSERT_EQ(1u, fires.size());
    EXPECT_NE(hostThread, fires.front().thread);
    EXPECT_EQ(referencesBefore, referencesOf(host.eventSink()));
}

TEST(StylePlugin, HandsBackEveryHostObjectByTheTimeItUnloads)
{
    TestHost host(smallTestProject());
    {
        // The plugin and its style live only within this scope, so teardown runs after the plugin
        // is gone, as when the module unloads.
        TamblinPlugin plugin;
        CComPtr<IKXStyle> style = plugin.newStyle();
        ASSERT_TRUE(style);
        ULONG cookie = 0;
        ASSERT_EQ(S_OK, style->Initialize());
        ASSERT_EQ(S_OK, style->Advise(host.eventSink(), &cookie));
        ASSERT_EQ(S_OK, style->ConstructVelvra(host.appInfo(), nullptr));
        // Two constructions make one set of host objects be handed back before the second set is
        // taken.
        ASSERT_EQ(S_OK, style->ConstructVelvra(host.appInfo(), nullptr));
        style.Release();
    }
    EXPECT_THAT(host.teardown(), IsEmpty());
}

TEST_F(StyleObject, AdviseHoldsOneReferenceToTheOneSink)
{
    IKXStyleEvent* sink = host.eventSink();
    const ULONG before = referencesOf(sink);
    ULONG cookie = 0;
    // Advise with no cookie pointer is refused and takes no reference.
    EXPECT_EQ(E_POINTER, s()->Advise(sink, nullptr));
    EXPECT_EQ(before, referencesOf(sink));
    EXPECT_EQ(S_OK, s()->Advise(sink, &cookie));
    EXPECT_EQ(1u, cookie);
    EXPECT_EQ(before + 1, referencesOf(sink));
    // An unknown cookie is answered with S_OK but releases nothing.
    EXPECT_EQ(S_OK, s()->UnAdvise(2));
    EXPECT_EQ(before + 1, referencesOf(sink));

    CComPtr<RecordingSink> second(new RecordingSink);
    cookie = 0;
    // Advising a second sink replaces the first: the cookie is 1 again and the first sink's
    // reference is released. The second has two, the test's and the style's.
    EXPECT_EQ(S_OK, s()->Advise(second, &cookie));
    EXPECT_EQ(1u, cookie);
    EXPECT_EQ(before, referencesOf(sink));
    EXPECT_EQ(2u, referencesOf(second));

    ASSERT_EQ(S_OK, s()->Initialize());
    ASSERT_EQ(S_OK, construct());
    EXPECT_TRUE(host.fires().empty());
    // Only the sink advised now gets the final event.
    EXPECT_EQ((std::vector<std::pair<LONG, LONG>>{{100, 100}}), second->fired());

    EXPECT_EQ(S_OK, s()->UnAdvise(1));
    EXPECT_EQ(1u, referencesOf(second));
    // Unadvising with nothing advised also returns S_OK.
    EXPECT_EQ(S_OK, s()->UnAdvise(1));

    EXPECT_EQ(S_OK, s()->Advise(sink, &cookie));
    // Advise with a null sink succeeds and drops the sink held before.
    EXPECT_EQ(S_OK, s()->Advise(nullptr, &cookie));
    EXPECT_EQ(before, referencesOf(sink));
    EXPECT_EQ(S_OK, s()->Advise(sink, &cookie));
    // Releasing the style releases any sink still advised.
    style.style.Release();
    EXPECT_EQ(before, referencesOf(sink));
}

TEST_F(StyleObject, InitializeRecreatesTheStageObjectsAndKeepsTheParameters)
{
    style.object->timeScale = 0.75f;
    style.object->maxShotLength = 5.0f;
    style.object->noEdits = true;
    style.object->shuffleLevel = 0.6;
    // Before Initialize there is no media selector, and applyShuffle sets only the working level.
    style.object->applyShuffle(0.3f);
    EXPECT_EQ(0.3f, style.object->workingShuffle);
    EXPECT_FALSE(style.object->mediaSelector);

    // Initialize makes the media selector and resets the working shuffle to shuffleLevel, while
    // the parameters set above stay.
    ASSERT_EQ(S_OK, s()->Initialize());
    ASSERT_TRUE(style.object->mediaSelector);
    EXPECT_EQ(0.6f, style.object->mediaSelector->shuffleAmount());
    EXPECT_EQ(0.6f, style.object->workingShuffle);
    // After Initialize the working time scale is 0.5, not timeScale; only UpdateStyleData brings
    // it to 0.75.
    EXPECT_EQ(0.5, style.object->workingTimeScale);
    EXPECT_EQ(0.75f, style.object->timeScale);
    EXPECT_EQ(5.0f, style.object->maxShotLength);
    EXPECT_TRUE(style.object->noEdits);
    double shuffle = 0;
    EXPECT_EQ(S_OK, s()->GetShuffle(&shuffle));
    EXPECT_EQ(0.6, shuffle);

    ASSERT_EQ(S_OK, s()->UpdateStyleData(host.appInfo()));
    EXPECT_EQ(0.75, style.object->workingTimeScale);
}

} // namespace
