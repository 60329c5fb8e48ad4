// Builds a timeline of N clips on two alternating tracks, with a transition at
// every joint and one effect on every clip, directly through the editing
// services' interfaces, and saves it as an XML timeline file's text.
#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/des.h"
#include "platform/timelinecheck.h"
#include "platform/timelinexml.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

// Every time below is in REFERENCE_TIME ticks, so seconds are multiples of kTicksPerSecond.
constexpr REFERENCE_TIME kSecond = kTicksPerSecond;
constexpr REFERENCE_TIME kClipLength = 4 * kSecond;
constexpr REFERENCE_TIME kClipStep = 3 * kSecond;  // one second of overlap at each joint

// Turns any failed HRESULT into a std::runtime_error, so a broken step stops the run instead of
// timing a half-built timeline.
void check(HRESULT hr)
{
    if (FAILED(hr))
        throw std::runtime_error("timeline call failed");
}

CComPtr<IAMTimelineObj> createNode(IAMTimeline* timeline, TIMELINE_MAJOR_TYPE type)
{
    CComPtr<IAMTimelineObj> node;
    // The node belongs to the timeline but sits nowhere in it until the caller adds it to a track,
    // group, clip or composite.
    check(timeline->CreateEmptyNode(&node, type));
    return node;
}

// A linear "Progress" ramp over `length`, as the writer gives effects and transitions.
void attachProgress(IAMTimelineObj* node, REFERENCE_TIME length)
{
    CComPtr<IPropertySetter> setter;
    check(CoCreateInstance(CLSID_PropertySetter, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertySetter,
                           reinterpret_cast<void**>(&setter)));
    // The array is zero-initialised, so the first value sits at time 0. The second sits at
    // `length` and interpolates, so Progress rises linearly from 0.0 to 1.0.
    DEXTER_VALUE values[2] = {};
    values[0].v.vt = VT_R8;
    values[0].v.dblVal = 0.0;
    values[1].v.vt = VT_R8;
    values[1].v.dblVal = 1.0;
    values[1].rt = length;
    values[1].dwInterp = DEXTERF_INTERPOLATE;
    CComBSTR name(u"Progress");
    // The parameter is named Progress and holds the two values above.
    check(setter->AddProp(DEXTER_PARAM{name, 0, 2}, values));
    check(node->SetPropertySetter(setter));
}

void addClip(IAMTimeline* timeline, IAMTimelineObj* track, int index, BSTR effectClsid)
{
    // Clip 5, for example, starts at 15 s and stops at 19 s, while its media runs from 0 to 4 s.
    REFERENCE_TIME start = index * kClipStep;
    CComPtr<IAMTimelineObj> clip = createNode(timeline, TIMELINE_MAJOR_TYPE_SOURCE);
    check(clip->SetStartStop(start, start + kClipLength));
    CComQIPtr<IAMTimelineSrc> source(clip);
    // Media names cycle through ten files, chosen by the digit index % 10.
    check(source->SetMediaName(CComBSTR(u"clip" + std::u16string(1, u'0' + index % 10) + u".avi")));
    check(source->SetMediaTimes(0, kClipLength));
    // User IDs start at 1, one above the index.
    check(clip->SetUserID(index + 1));
    check(CComQIPtr<IAMTimelineTrack>(track)->SrcAdd(clip));

    CComPtr<IAMTimelineObj> effect = createNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT);
    check(CComQIPtr<IAMTimelineEffectable>(clip)->EffectInsBefore(effect, -1));
    // The effect spans 0 to kClipLength, the clip's own length, rather than the clip's place on
    // the timeline.
    check(effect->SetStartStop(0, kClipLength));
    check(effect->SetSubObjectGUIDB(effectClsid));
    attachProgress(effect, kClipLength);
}

// The transition into clip `index`, on that clip's track, over the overlap.
void addTransition(IAMTimeline* timeline, IAMTimelineObj* track, int index, BSTR transitionClsid)
{
    REFERENCE_TIME start = index * kClipStep;
    // The transition runs from this clip's start to the previous clip's stop. For index 3 that is
    // 9 s to 2*3+4 = 10 s, so its length is always kClipLength - kClipStep.
    REFERENCE_TIME stop = (index - 1) * kClipStep + kClipLength;
    CComPtr<IAMTimelineObj> transition = createNode(timeline, TIMELINE_MAJOR_TYPE_TRANSITION);
    check(CComQIPtr<IAMTimelineTransable>(track)->TransAdd(transition));
    check(transition->SetStartStop(start, stop));
    check(transition->SetSubObjectGUIDB(transitionClsid));
    // Even-indexed clips sit on the first track, so swapping their inputs makes the transition's
    // direction alternate along with the tracks.
    if (index % 2 == 0)
        check(CComQIPtr<IAMTimelineTrans>(transition)->SetSwapInputs(TRUE));
    attachProgress(transition, stop - start);
}

CComPtr<IAMTimeline> buildTimeline(int clips)
{
    CComPtr<IAMTimeline> timeline;
    check(CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                           reinterpret_cast<void**>(&timeline)));
    CComPtr<IAMTimelineObj> group = createNode(timeline, TIMELINE_MAJOR_TYPE_GROUP);
    // Only the major type is set, and every other media-type field stays zero.
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    check(CComQIPtr<IAMTimelineGroup>(group)->SetMediaType(&type));
    check(CComQIPtr<IAMTimelineGroup>(group)->SetOutputFPS(25.0));
    check(timeline->AddGroup(group));
    CComPtr<IAMTimelineObj> comp = createNode(timeline, TIMELINE_MAJOR_TYPE_COMPOSITE);
    check(CComQIPtr<IAMTimelineComp>(group)->VTrackInsBefore(comp, -1));
    CComPtr<IAMTimelineObj> tracks[2] = {createNode(timeline, TIMELINE_MAJOR_TYPE_TRACK),
                                         createNode(timeline, TIMELINE_MAJOR_TYPE_TRACK)};
    // Both tracks are appended with -1, so they follow the array's order in the composite.
    for (IAMTimelineObj* track : tracks)
        check(CComQIPtr<IAMTimelineComp>(comp)->VTrackInsBefore(track, -1));

    // The same two BSTRs serve every effect and transition.
    CComBSTR effectClsid(u"{986644d1-6a97-4c23-8ba7-cd67b11463e1}");
    CComBSTR transitionClsid(u"{5E1F0A21-7C3B-4E55-9012-3A4B5C6D7E8F}");
    for (int i = 0; i < clips; ++i) {
        // Clips alternate between the two tracks by parity. Clip 0 has no predecessor, so N clips
        // get N-1 transitions.
        addClip(timeline, tracks[i % 2], i, effectClsid);
        if (i > 0)
            addTransition(timeline, tracks[i % 2], i, transitionClsid);
    }
    return timeline;
}

void BM_BuildTimeline(benchmark::State& state)
{
    for (auto _ : state) {
        CComPtr<IAMTimeline> timeline = buildTimeline(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(timeline.p);
        // The release is paused so that tearing down the N-clip timeline stays out of the timed
        // build.
        state.PauseTiming();
        timeline.Release();
        state.ResumeTiming();
    }
    // This gives the O(N) complexity fit the clip count as N.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildTimeline)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_SaveTimelineXml(benchmark::State& state)
{
    // The timeline is built once outside the loop, so only the saving is timed. The bytes counter
    // keeps the last save's size.
    CComPtr<IAMTimeline> timeline = buildTimeline(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string xml;
        check(saveTimelineXml(timeline, xml));
        bytes = xml.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveTimelineXml)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_CheckTimeline(benchmark::State& state)
{
    CComPtr<IAMTimeline> timeline = buildTimeline(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> problems;
        check(checkTimeline(timeline, problems));
        // Any reported problem becomes the benchmark's error, with the first problem as its text.
        if (!problems.empty())
            state.SkipWithError(problems.front().c_str());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CheckTimeline)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
