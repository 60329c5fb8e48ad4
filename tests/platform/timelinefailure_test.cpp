/*
 * Tests failure injection in the timeline model. A rule names a method, the HRESULT to answer, a
 * mask of node types (0 matches any) and which match to fail (0 fails every one). Rules come from
 * ScopedTimelineFailure, which removes its rule at scope end, from addTimelineFailure with
 * clearTimelineFailures, or from text, which a module also reads from KX_TIMELINE_FAIL. A failing
 * call leaves null out pointers. A rule with a success code changes no result and only counts
 * calls.
 */
#include "platform/timelinefailure.h"
#include "timelinetesting.h"

#include <cstdlib>
#include <stdexcept>

namespace {

TEST(TimelineFailure, TheNthMatchingCallFailsAndChangesNothing)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> source = newNode(timeline, TIMELINE_MAJOR_TYPE_SOURCE);
    CComPtr<IAMTimelineObj> effect = newNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT);
    // Only SetStartStop on source nodes matches. The second match fails and the third works again.
    ScopedTimelineFailure fail("SetStartStop", E_OUTOFMEMORY, TIMELINE_MAJOR_TYPE_SOURCE, 2);

    EXPECT_EQ(S_OK, source->SetStartStop(0, kSecond));
    EXPECT_EQ(S_OK, effect->SetStartStop(0, kSecond));  // another type: not counted
    // The third call below sets a stop of 3 s, and that is what GetStartStop reads back.
    EXPECT_EQ(E_OUTOFMEMORY, source->SetStartStop(kSecond, 2 * kSecond));
    EXPECT_EQ(S_OK, source->SetStartStop(0, 3 * kSecond));
    // Every matching call counts, failed or not: three source calls, with the effect call
    // excluded.
    EXPECT_EQ(3, fail.matches());

    REFERENCE_TIME start = -1;
    REFERENCE_TIME stop = -1;
    EXPECT_EQ(S_OK, source->GetStartStop(&start, &stop));
    EXPECT_EQ(3 * kSecond, stop);
}

// S_FALSE is a success: a call told to answer it does its work, as one that
// answers S_OK does.
TEST(TimelineFailure, AnInjectedSuccessCodeIsNoFailure)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> source = newNode(timeline, TIMELINE_MAJOR_TYPE_SOURCE);
    // The injected S_FALSE is not passed back: the call answers its own S_OK and stores the times.
    ScopedTimelineFailure answerFalse("SetStartStop", S_FALSE);

    EXPECT_EQ(S_OK, source->SetStartStop(kSecond, 2 * kSecond));
    REFERENCE_TIME start = -1;
    REFERENCE_TIME stop = -1;
    EXPECT_EQ(S_OK, source->GetStartStop(&start, &stop));
    EXPECT_EQ(kSecond, start);
    EXPECT_EQ(2 * kSecond, stop);
}

TEST(TimelineFailure, EveryCallFailsWhileTheRuleLasts)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    CComPtr<IAMTimelineObj> track = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_TRACK);
    CComQIPtr<IAMTimelineTrack> sources(track);
    {
        ScopedTimelineFailure fail("SrcAdd", E_UNEXPECTED);
        // No nth is given, so all three adds fail, not just the first.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(E_UNEXPECTED, sources->SrcAdd(newNode(timeline, TIMELINE_MAJOR_TYPE_SOURCE)));
    }
    // Once the rule is gone the add works, and a count of 1 shows that no failed add left a source
    // behind.
    EXPECT_EQ(S_OK, sources->SrcAdd(newNode(timeline, TIMELINE_MAJOR_TYPE_SOURCE)));
    LONG count = 0;
    EXPECT_EQ(S_OK, sources->GetSourcesCount(&count));
    EXPECT_EQ(1, count);
}

TEST(TimelineFailure, FailedCallsLeaveNullOutPointers)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    // With no result given, the rule answers E_FAIL, as GetGroup shows.
    ScopedTimelineFailure failGroup("GetGroup");
    ScopedTimelineFailure failCreate("CreateEmptyNode", E_OUTOFMEMORY, TIMELINE_MAJOR_TYPE_GROUP);
    ScopedTimelineFailure failQuery("QueryInterface", E_NOINTERFACE, TIMELINE_MAJOR_TYPE_GROUP);

    // A non-null junk value goes into each out pointer first, to show that a failing call writes
    // null rather than leaving the junk.
    auto* garbage = reinterpret_cast<IAMTimelineObj*>(0x10);
    IAMTimelineObj* out = garbage;
    EXPECT_EQ(E_FAIL, timeline->GetGroup(&out, 0));
    EXPECT_EQ(nullptr, out);
    out = garbage;
    EXPECT_EQ(E_OUTOFMEMORY, timeline->CreateEmptyNode(&out, TIMELINE_MAJOR_TYPE_GROUP));
    EXPECT_EQ(nullptr, out);
    // The CreateEmptyNode and QueryInterface rules are limited to groups, so a track is still made
    // and answers its interface.
    CComPtr<IAMTimelineObj> track = newNode(timeline, TIMELINE_MAJOR_TYPE_TRACK);
    void* face = garbage;
    EXPECT_EQ(E_NOINTERFACE, group->QueryInterface(IID_IAMTimelineGroup, &face));
    EXPECT_EQ(nullptr, face);
    CComPtr<IAMTimelineTrack> trackFace;
    EXPECT_EQ(S_OK, track->QueryInterface(IID_IAMTimelineTrack, reinterpret_cast<void**>(&trackFace)));
}

TEST(TimelineFailure, CreationOfBothClassesCanFail)
{
    const std::pair<const char*, CLSID> classes[] = {
        {"CoCreateInstance:AMTimeline", CLSID_AMTimeline},
        {"CoCreateInstance:PropertySetter", CLSID_PropertySetter},
    };
    for (const auto& [method, clsid] : classes) {
        // Type mask 0 and nth 2: each class's creation fails only on its second call. The class is
        // named after a colon in the method name.
        ScopedTimelineFailure fail(method, E_OUTOFMEMORY, 0, 2);
        for (HRESULT expected : {S_OK, E_OUTOFMEMORY, S_OK}) {
            void* object = reinterpret_cast<void*>(0x10);
            EXPECT_EQ(expected, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
            // A failed creation leaves the out pointer null, and a successful one is released at
            // once.
            EXPECT_EQ(expected == S_OK, object != nullptr);
            if (object)
                static_cast<IUnknown*>(object)->Release();
        }
    }
}

TEST(TimelineFailure, SuccessRulesOnlyCountCalls)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IPropertySetter> setter = newSetter();
    // An S_OK rule lets each call work and only counts the matches.
    ScopedTimelineFailure counter("AddProp", S_OK);
    addProperty(setter, u"A", {intValue(1)});
    addProperty(setter, u"B", {intValue(2)});
    EXPECT_EQ(2, counter.matches());
}

TEST(TimelineFailure, ClearingRemovesEveryRule)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    // Rule {method, result, types, nth}: here every SetUserID on any node type fails. After
    // clearTimelineFailures, the id's match count reads 0.
    int id = addTimelineFailure({"SetUserID", E_FAIL, 0, 0});
    CComPtr<IAMTimelineObj> node = newNode(timeline, TIMELINE_MAJOR_TYPE_SOURCE);
    EXPECT_EQ(E_FAIL, node->SetUserID(3));
    clearTimelineFailures();
    EXPECT_EQ(S_OK, node->SetUserID(3));
    EXPECT_EQ(0, timelineFailureMatches(id));
    // Method names must match exactly, so SetUserId is unknown; the type mask 64 and a negative
    // nth are refused too.
    EXPECT_THROW(addTimelineFailure({"SetUserId", E_FAIL, 0, 0}), std::invalid_argument);
    EXPECT_THROW(addTimelineFailure({"SetUserID", E_FAIL, 64, 0}), std::invalid_argument);
    EXPECT_THROW(addTimelineFailure({"SetUserID", E_FAIL, 0, -1}), std::invalid_argument);
}

struct ParseCase {
    const char* text;
    std::vector<TimelineFailureRule> rules;
};

// Two rule lists are equal only with the same length and every field equal in the same order.
bool sameRules(const std::vector<TimelineFailureRule>& a, const std::vector<TimelineFailureRule>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].method != b[i].method || a[i].result != b[i].result || a[i].nodeTypes != b[i].nodeTypes ||
            a[i].nth != b[i].nth)
            return false;
    return true;
}

TEST(TimelineFailure, TextRulesParse)
{
    // The grammar seen here is Method, then @types separated by commas, #nth, and =result as a
    // name or in hex. Rules are separated by ';', and a trailing ';' is allowed. Missing parts
    // default to E_FAIL, any type and nth 0.
    const ParseCase cases[] = {
        {"", {}},
        {"SrcAdd", {{"SrcAdd", E_FAIL, 0, 0}}},
        {"SrcAdd#2=E_OUTOFMEMORY;SetUserID@source,effect",
         {{"SrcAdd", E_OUTOFMEMORY, 0, 2},
          {"SetUserID", E_FAIL, TIMELINE_MAJOR_TYPE_SOURCE | TIMELINE_MAJOR_TYPE_EFFECT, 0}}},
        {"CreateEmptyNode@group=0x80004001;", {{"CreateEmptyNode", E_NOTIMPL, TIMELINE_MAJOR_TYPE_GROUP, 0}}},
        {"CoCreateInstance:PropertySetter#1", {{"CoCreateInstance:PropertySetter", E_FAIL, 0, 1}}},
    };
    for (const ParseCase& c : cases) {
        std::vector<TimelineFailureRule> rules;
        std::string error;
        EXPECT_TRUE(parseTimelineFailures(c.text, rules, error)) << c.text << ": " << error;
        EXPECT_TRUE(sameRules(c.rules, rules)) << c.text;
    }
    // Each malformed text fails with a message: an unknown method, an unknown or empty type, an
    // empty, non-numeric or too large nth, an unknown result name, empty or over-long hex, and a
    // rule with no method.
    for (const char* bad : {"Nothing", "SrcAdd@clip", "SrcAdd@", "SrcAdd#", "SrcAdd#x", "SrcAdd#99999999999",
                            "SrcAdd=E_SOMETHING", "SrcAdd=0x", "SrcAdd=0x123456789", "@source"}) {
        std::vector<TimelineFailureRule> rules;
        std::string error;
        EXPECT_FALSE(parseTimelineFailures(bad, rules, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(TimelineFailureDeathTest, RulesComeFromTheEnvironmentOfAModule)
{
    // The threadsafe style runs the statement in a fresh process, so the setenv inside it does not
    // reach other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the child, the first group creation must fail with E_OUTOFMEMORY and the second must
    // succeed; the exit code carries that result out of the child.
    EXPECT_EXIT(
        {
            setenv("KX_TIMELINE_FAIL", "CreateEmptyNode@group#1=E_OUTOFMEMORY", 1);
            bool asked = false;
            {
                CComPtr<IAMTimeline> timeline = newTimeline();
                CComPtr<IAMTimelineObj> failed;
                CComPtr<IAMTimelineObj> made;
                asked = timeline->CreateEmptyNode(&failed, TIMELINE_MAJOR_TYPE_GROUP) == E_OUTOFMEMORY &&
                        timeline->CreateEmptyNode(&made, TIMELINE_MAJOR_TYPE_GROUP) == S_OK;
            }
            std::exit(asked ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
