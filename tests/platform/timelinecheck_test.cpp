/*
 * Tests checkTimeline, which walks a timeline and fills a list with one line of text per problem,
 * and readsAsFiniteNumber, which judges property values as text. Each case builds nodes on one
 * group holding one track, and the expected strings fix the report format: a path of node kinds
 * and indices, times in seconds, and the order of problems. problemsOf seeds the list with a stale
 * entry, so a passing check must also drop what it was handed. A failing read is passed back as
 * the check's HRESULT.
 */
#include "platform/timelinecheck.h"
#include "platform/timelinefailure.h"
#include "timelinetesting.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

std::vector<std::string> problemsOf(IAMTimeline* timeline)
{
    // Starts non-empty. No expected list contains "stale", so checkTimeline must replace the
    // vector's content rather than append to it.
    std::vector<std::string> problems{"stale"};
    EXPECT_EQ(S_OK, checkTimeline(timeline, problems));
    return problems;
}

TEST(TimelineCheck, PassesASoundTimeline)
{
    CComPtr<IAMTimeline> timeline = sampleTimeline();
    EXPECT_EQ(std::vector<std::string>{}, problemsOf(timeline));
}

// Builds one group with one track and hands both to the case.
using Build = std::function<void(IAMTimeline*, IAMTimelineObj* group, IAMTimelineObj* track)>;

struct CheckCase {
    const char* name;
    Build build;
    std::vector<std::string> problems;
};

TEST(TimelineCheck, FindsEachKindOfProblem)
{
    // Times are in 100 ns ticks; kSecond is ten million ticks, so 35000000 below is 3.5 s.
    const REFERENCE_TIME s = kSecond;
    const CheckCase cases[] = {
        {"clips that touch",
         [&](IAMTimeline* t, IAMTimelineObj*, IAMTimelineObj* track) {
             // One clip stops at 2 s and the next starts at 2 s. Clips that meet end to start do
             // not overlap.
             addSource(t, track, 0, 2 * s);
             addSource(t, track, 2 * s, 3 * s);
         },
         {}},
        {"overlapping clips, added out of order",
         [&](IAMTimeline* t, IAMTimelineObj*, IAMTimelineObj* track) {
             // Clip 1 at 0-5 s and clip 0 at 4-6 s share 4-5 s, and the earlier-starting clip is
             // named first. Clip 2 starts at 6 s, where clip 0 ends, so it passes.
             addSource(t, track, 4 * s, 6 * s);
             addSource(t, track, 0, 5 * s);
             addSource(t, track, 6 * s, 7 * s);
         },
         {"group 0/track 0: clips 1 and 0 overlap at 4-5 s"}},
        {"a clip inside a longer one, and one after both",
         [&](IAMTimeline* t, IAMTimelineObj*, IAMTimelineObj* track) {
             // Clip 0 covers 0-10 s, so all of clip 1 (2-3 s) and the 5-10 s part of clip 2
             // overlap it. Clips 1 and 2 do not touch, so they give no problem together.
             addSource(t, track, 0, 10 * s);
             addSource(t, track, 2 * s, 3 * s);
             addSource(t, track, 5 * s, 12 * s);
         },
         {"group 0/track 0: clips 0 and 1 overlap at 2-3 s", "group 0/track 0: clips 0 and 2 overlap at 5-10 s"}},
        {"clips at the same time on different tracks",
         [&](IAMTimeline* t, IAMTimelineObj* group, IAMTimelineObj* track) {
             addSource(t, track, 0, 2 * s);
             // Overlap is checked only within one track, so the same times on a second track pass.
             addSource(t, addLayer(t, group, TIMELINE_MAJOR_TYPE_TRACK), 0, 2 * s);
         },
         {}},
        {"nodes without length or reversed",
         [&](IAMTimeline* t, IAMTimelineObj*, IAMTimelineObj* track) {
             // A zero-length clip, an effect at 0.5-0.25 s and a transition at 3.5-3 s each stop
             // no later than they start. The clip at 3-4 s is sound.
             addSource(t, track, 2 * s, 2 * s);
             CComPtr<IAMTimelineObj> clip = addSource(t, track, 3 * s, 4 * s);
             addEffect(t, clip, s / 2, s / 4);
             addTransition(t, track, 35000000, 3 * s);
         },
         {"group 0/track 0/clip 0: stops at 2 s, not after its start at 2 s",
          "group 0/track 0/clip 1/effect 0: stops at 0.25 s, not after its start at 0.5 s",
          "group 0/track 0/transition 0: stops at 3 s, not after its start at 3.5 s"}},
        {"media that stops before it starts",
         [&](IAMTimeline* t, IAMTimelineObj*, IAMTimelineObj* track) {
             CComPtr<IAMTimelineObj> clip = addSource(t, track, 0, s);
             // Media times of 2 s to 1 s run backwards and are reported. The still's media range
             // of 1-1 s has zero length and passes, unlike a zero-length clip on the timeline.
             CComQIPtr<IAMTimelineSrc>(clip)->SetMediaTimes(2 * s, s);
             CComPtr<IAMTimelineObj> still = addSource(t, track, s, 2 * s);
             CComQIPtr<IAMTimelineSrc>(still)->SetMediaTimes(s, s);
         },
         {"group 0/track 0/clip 0: media stops at 1 s, before it starts at 2 s"}},
        {"effects outside their clip, relative to it",
         [&](IAMTimeline* t, IAMTimelineObj*, IAMTimelineObj* track) {
             CComPtr<IAMTimelineObj> clip = addSource(t, track, 2 * s, 4 * s);
             // Effect times are relative to the clip, which lasts 2 s, so 0-2 s fits and 1-3 s
             // does not. A start of -1 tick prints as -0.0000001 s.
             addEffect(t, clip, 0, 2 * s);
             addEffect(t, clip, s, 3 * s);
             addEffect(t, clip, -1, s);
         },
         {"group 0/track 0/clip 0/effect 1: lies at 1-3 s, outside its parent's 0-2 s",
          "group 0/track 0/clip 0/effect 2: lies at -0.0000001-1 s, outside its parent's 0-2 s"}},
        {"a transition and an effect past the end of their track",
         [&](IAMTimeline* t, IAMTimelineObj*, IAMTimelineObj* track) {
             // The track ends with its clip at 4 s, so the transition to 5 s sticks out while the
             // track effect at 0-4 s fits.
             addSource(t, track, 0, 4 * s);
             addTransition(t, track, 3 * s, 5 * s);
             addEffect(t, track, 0, 4 * s);
         },
         {"group 0/track 0/transition 0: lies at 3-5 s, outside its parent's 0-4 s"}},
        {"effects of a composition and of a track that holds only effects",
         [&](IAMTimeline* t, IAMTimelineObj* group, IAMTimelineObj* track) {
             // The composite spans 0-6 s because the titles track's effect ends at 6 s. Its effect
             // to 6 s therefore fits, and the one to 7 s is reported as effect 1 of composite 1.
             addSource(t, track, 0, 4 * s);
             CComPtr<IAMTimelineObj> comp = addLayer(t, group, TIMELINE_MAJOR_TYPE_COMPOSITE);
             CComPtr<IAMTimelineObj> titles = addLayer(t, comp, TIMELINE_MAJOR_TYPE_TRACK);
             addEffect(t, titles, s, 6 * s);
             addEffect(t, comp, 0, 6 * s);
             addEffect(t, comp, 0, 7 * s);
         },
         {"group 0/composite 1/effect 1: lies at 0-7 s, outside its parent's 0-6 s"}},
        {"numbers that are not finite, in any property of any node",
         [&](IAMTimeline* t, IAMTimelineObj*, IAMTimelineObj* track) {
             CComPtr<IAMTimelineObj> clip = addSource(t, track, 0, 4 * s);
             CComPtr<IPropertySetter> clipValues = newSetter();
             // -HUGE_VAL is minus infinity. The BSTR "nan" is text, not a number, so it gives no
             // problem.
             addProperty(clipValues, u"Level", {doubleValue(-HUGE_VAL)});
             CComBSTR text(u"nan");
             DEXTER_VALUE name{};
             name.v.vt = VT_BSTR;
             name.v.bstrVal = text;
             addProperty(clipValues, u"Name", {name});
             clip->SetPropertySetter(clipValues);
             CComPtr<IPropertySetter> effectValues = newSetter();
             DEXTER_VALUE layout{};
             layout.v.vt = VT_R4;
             layout.v.fltVal = std::numeric_limits<float>::quiet_NaN();
             addProperty(effectValues, u"LayoutX0", {layout});
             // Each value of a property is checked at its own time. TextFade's second value, at 2
             // s, is the infinite one, while 1e308 and an integer are finite.
             addProperty(effectValues, u"TextFade", {doubleValue(1, 0), doubleValue(HUGE_VAL, 2 * s)});
             addProperty(effectValues, u"Size", {doubleValue(1e308), intValue(7, s)});
             addEffect(t, clip, 0, 4 * s)->SetPropertySetter(effectValues);
         },
         {"group 0/track 0/clip 0: Level at 0 s is -inf", "group 0/track 0/clip 0/effect 0: LayoutX0 at 0 s is nan",
          "group 0/track 0/clip 0/effect 0: TextFade at 2 s is inf"}},
        {"children of a clip without length",
         [&](IAMTimeline* t, IAMTimelineObj*, IAMTimelineObj* track) {
             // The clip runs from 2 s back to 1 s. Only the clip is reported; its effect is not
             // measured against that span.
             CComPtr<IAMTimelineObj> clip = addSource(t, track, 2 * s, s);
             addEffect(t, clip, 0, s);
         },
         {"group 0/track 0/clip 0: stops at 1 s, not after its start at 2 s"}},
    };
    // Each case gets a fresh timeline, so nodes from one case cannot affect the next.
    for (const CheckCase& c : cases) {
        CComPtr<IAMTimeline> timeline = newTimeline();
        CComPtr<IAMTimelineObj> group = addGroup(timeline);
        CComPtr<IAMTimelineObj> track = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_TRACK);
        c.build(timeline, group, track);
        EXPECT_EQ(c.problems, problemsOf(timeline)) << c.name;
    }
}

struct NumberTextCase {
    const char* name;
    const char* text;
    bool finite;
};

// The walk hands numbers out as the shortest text that reads back; anything
// that does not read back whole as a finite number is a problem to report.
TEST(TimelineCheck, ReadsANumberOnlyWholeAndFinite)
{
    // Negative zero and the subnormal 5e-324 count as finite, but text beyond double range at
    // either end does not. A leading space or trailing text fails, so the whole string must read
    // as the number.
    const NumberTextCase cases[] = {
        {"a plain number", "1.5", true},
        {"negative zero", "-0", true},
        {"the largest double", "1.7976931348623157e+308", true},
        {"the smallest double, subnormal", "5e-324", true},
        {"not a number", "nan", false},
        {"minus infinity", "-inf", false},
        {"beyond the largest double", "1e999", false},
        {"below the smallest double", "1e-999", false},
        {"empty", "", false},
        {"a word", "abc", false},
        {"a number with text after it", "1.5x", false},
        {"a number with a space before it", " 1", false},
    };
    for (const NumberTextCase& c : cases)
        EXPECT_EQ(c.finite, readsAsFiniteNumber(c.text)) << c.name;
}

TEST(TimelineCheck, AFailingReadIsReported)
{
    CComPtr<IAMTimeline> timeline = sampleTimeline();
    // While the rule lives, every GetSourcesCount call answers E_UNEXPECTED, and checkTimeline
    // returns that code instead of S_OK.
    ScopedTimelineFailure fail("GetSourcesCount", E_UNEXPECTED);
    std::vector<std::string> problems;
    EXPECT_EQ(E_UNEXPECTED, checkTimeline(timeline, problems));
    // A null timeline gives E_POINTER.
    EXPECT_EQ(E_POINTER, checkTimeline(nullptr, problems));
}

} // namespace
