/*
 * Tests the timeline object model: which interfaces each node type answers, and how layers,
 * sources, effects and transitions are inserted and ordered. It also covers which insertions are
 * refused, and how times, frame rates, media types, sub-object GUIDs and property setters are
 * stored and read back. Containers work out their span from their content when asked. Model tests
 * build a fresh timeline through the shared helpers and check results only through the public
 * interfaces. The PropertySetter tests check that added properties are kept as deep copies in
 * insertion order.
 */
#include "platform/guid.h"
#include "platform/mediatype.h"
#include "platform/widestring.h"
#include "timelinetesting.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Every node type, so that each type can be tried against each insert method.
const TIMELINE_MAJOR_TYPE kAllTypes[] = {TIMELINE_MAJOR_TYPE_GROUP,  TIMELINE_MAJOR_TYPE_COMPOSITE,
                                         TIMELINE_MAJOR_TYPE_TRACK,  TIMELINE_MAJOR_TYPE_SOURCE,
                                         TIMELINE_MAJOR_TYPE_TRANSITION, TIMELINE_MAJOR_TYPE_EFFECT};

// Which of the seven type-specific interfaces a node of this type should answer.
struct InterfaceCase {
    TIMELINE_MAJOR_TYPE type;
    bool group, comp, track, src, effectable, transable, trans;
};

TEST(TimelineModel, NodesAnswerTheInterfacesOfTheirTypeWithOneIdentity)
{
    const InterfaceCase cases[] = {
        {TIMELINE_MAJOR_TYPE_GROUP, true, true, false, false, false, false, false},
        {TIMELINE_MAJOR_TYPE_COMPOSITE, false, true, false, false, true, true, false},
        {TIMELINE_MAJOR_TYPE_TRACK, false, false, true, false, true, true, false},
        {TIMELINE_MAJOR_TYPE_SOURCE, false, false, false, true, true, false, false},
        {TIMELINE_MAJOR_TYPE_TRANSITION, false, false, false, false, false, false, true},
        {TIMELINE_MAJOR_TYPE_EFFECT, false, false, false, false, false, false, false},
    };
    CComPtr<IAMTimeline> timeline = newTimeline();
    for (const InterfaceCase& c : cases) {
        CComPtr<IAMTimelineObj> node = newNode(timeline, c.type);
        // A group is also a composition. Composites, tracks and sources take effects, composites
        // and tracks take transitions, and an effect answers none of these.
        const std::pair<const IID*, bool> expected[] = {
            {&IID_IAMTimelineGroup, c.group},           {&IID_IAMTimelineComp, c.comp},
            {&IID_IAMTimelineTrack, c.track},           {&IID_IAMTimelineSrc, c.src},
            {&IID_IAMTimelineEffectable, c.effectable}, {&IID_IAMTimelineTransable, c.transable},
            {&IID_IAMTimelineTrans, c.trans},
        };
        CComPtr<IUnknown> identity;
        ASSERT_EQ(S_OK, node->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
        // Every interface obtained must lead back to the same IUnknown and the same IAMTimelineObj
        // pointer, so all of them belong to one object.
        for (const auto& [iid, answers] : expected) {
            CComPtr<IUnknown> face;
            EXPECT_EQ(answers ? S_OK : E_NOINTERFACE, node->QueryInterface(*iid, reinterpret_cast<void**>(&face)))
                << c.type << " " << guidToText(*iid);
            if (!face)
                continue;
            CComPtr<IUnknown> again;
            face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again));
            EXPECT_EQ(identity.p, again.p) << c.type;
            CComPtr<IAMTimelineObj> obj;
            face->QueryInterface(IID_IAMTimelineObj, reinterpret_cast<void**>(&obj));
            EXPECT_EQ(node.p, obj.p) << c.type;
        }
        TIMELINE_MAJOR_TYPE type{};
        EXPECT_EQ(S_OK, node->GetTimelineType(&type));
        EXPECT_EQ(c.type, type);
    }
    CComPtr<IAMTimelineObj> bad;
    // A value outside the six node types is refused, and the out pointer stays null.
    EXPECT_EQ(E_INVALIDARG, timeline->CreateEmptyNode(&bad, static_cast<TIMELINE_MAJOR_TYPE>(3)));
    EXPECT_EQ(nullptr, bad.p);
}

TEST(TimelineModel, LayersInsertBeforeTheirPriorityAndAppendWithMinusOne)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    CComQIPtr<IAMTimelineComp> comp(group);
    CComPtr<IAMTimelineObj> a = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> b = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> first = newNode(timeline, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> middle = newNode(timeline, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> last = newNode(timeline, TIMELINE_MAJOR_TYPE_TRACK);
    // The priority is the position to insert before. From [a, b], 0 gives [first, a, b], 2 gives
    // [first, a, middle, b], and 99, past the end, appends as -1 would.
    EXPECT_EQ(S_OK, comp->VTrackInsBefore(first, 0));
    EXPECT_EQ(S_OK, comp->VTrackInsBefore(middle, 2));
    EXPECT_EQ(S_OK, comp->VTrackInsBefore(last, 99));

    std::vector<IAMTimelineObj*> order;
    CComPtr<IAMTimelineObj> current;
    // A null current starts at the first layer; after the last layer the call answers S_FALSE with
    // a null next.
    for (;;) {
        CComPtr<IAMTimelineObj> next;
        HRESULT hr = comp->GetNextVTrack(current, &next);
        if (hr == S_FALSE) {
            EXPECT_EQ(nullptr, next.p);
            break;
        }
        ASSERT_EQ(S_OK, hr);
        order.push_back(next);
        current = next;
    }
    EXPECT_EQ((std::vector<IAMTimelineObj*>{first, a, middle, b, last}), order);
    LONG count = 0;
    EXPECT_EQ(S_OK, comp->VTrackGetCount(&count));
    EXPECT_EQ(5, count);

    CComPtr<IAMTimelineObj> stranger = newNode(timeline, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> next;
    // A track that is not a layer of this composition cannot be a starting point, and -2 is no
    // valid position.
    EXPECT_EQ(E_INVALIDARG, comp->GetNextVTrack(stranger, &next));
    EXPECT_EQ(E_INVALIDARG, comp->VTrackInsBefore(stranger, -2));
}

TEST(TimelineModel, InsertionRefusesWrongTypesSecondPlacesAndCycles)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    CComPtr<IAMTimelineObj> outer = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> inner = addLayer(timeline, outer, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> track = addLayer(timeline, inner, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> source = addSource(timeline, track, 0, kSecond);
    CComQIPtr<IAMTimelineComp> innerComp(inner);
    CComQIPtr<IAMTimelineTrack> trackFace(track);
    CComQIPtr<IAMTimelineEffectable> effectable(track);
    CComQIPtr<IAMTimelineTransable> transable(track);

    // A node has one place.
    EXPECT_EQ(E_INVALIDARG, innerComp->VTrackInsBefore(track, -1));
    // The source is already on this track and the group is already in the timeline, so adding
    // either again is refused.
    EXPECT_EQ(E_INVALIDARG, trackFace->SrcAdd(source));
    EXPECT_EQ(E_INVALIDARG, timeline->AddGroup(group));
    // A composition cannot hold itself or what holds it.
    CComPtr<IAMTimelineObj> loose = newNode(timeline, TIMELINE_MAJOR_TYPE_COMPOSITE);
    EXPECT_EQ(E_INVALIDARG, CComQIPtr<IAMTimelineComp>(loose)->VTrackInsBefore(loose, -1));
    CComPtr<IAMTimelineObj> looseChild = addLayer(timeline, loose, TIMELINE_MAJOR_TYPE_COMPOSITE);
    // looseChild sits inside loose, so putting loose under looseChild would close a loop.
    EXPECT_EQ(E_INVALIDARG, CComQIPtr<IAMTimelineComp>(looseChild)->VTrackInsBefore(loose, -1));
    // Each list takes only its own type.
    using Insert = std::function<HRESULT(IAMTimelineObj*)>;
    const std::pair<TIMELINE_MAJOR_TYPE, Insert> lists[] = {
        {TIMELINE_MAJOR_TYPE_SOURCE, [&](IAMTimelineObj* n) { return trackFace->SrcAdd(n); }},
        {TIMELINE_MAJOR_TYPE_EFFECT, [&](IAMTimelineObj* n) { return effectable->EffectInsBefore(n, -1); }},
        {TIMELINE_MAJOR_TYPE_TRANSITION, [&](IAMTimelineObj* n) { return transable->TransAdd(n); }},
        {TIMELINE_MAJOR_TYPE_GROUP, [&](IAMTimelineObj* n) { return timeline->AddGroup(n); }},
        {TIMELINE_MAJOR_TYPE_TRACK, [&](IAMTimelineObj* n) { return innerComp->VTrackInsBefore(n, -1); }},
        {TIMELINE_MAJOR_TYPE_COMPOSITE, [&](IAMTimelineObj* n) { return innerComp->VTrackInsBefore(n, -1); }},
    };
    // Tries every node type against every list, each time with a fresh node so the one-place rule
    // never interferes. The layer lists take tracks and composites alike; every other list takes
    // only its own type.
    for (TIMELINE_MAJOR_TYPE type : kAllTypes)
        for (const auto& [accepted, insert] : lists) {
            bool layers = accepted == TIMELINE_MAJOR_TYPE_TRACK || accepted == TIMELINE_MAJOR_TYPE_COMPOSITE;
            bool layer = type == TIMELINE_MAJOR_TYPE_TRACK || type == TIMELINE_MAJOR_TYPE_COMPOSITE;
            bool fits = type == accepted || (layers && layer);
            EXPECT_EQ(fits ? S_OK : E_INVALIDARG, insert(newNode(timeline, type))) << type << " into " << accepted;
        }
    // A null node gives E_POINTER, not E_INVALIDARG.
    EXPECT_EQ(E_POINTER, trackFace->SrcAdd(nullptr));
}

// An IAMTimelineObj that is not one of the model's nodes.
class ForeignNode final : public IAMTimelineObj {
public:
    // Clears the out pointer first, then answers only IUnknown and IAMTimelineObj.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IAMTimelineObj)
            return E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    // Fixed counts, since the object lives on the stack and is never freed through Release.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetStartStop(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
    HRESULT GetStartStop2(REFTIME*, REFTIME*) override { return E_NOTIMPL; }
    HRESULT SetStartStop(REFERENCE_TIME, REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT SetStartStop2(REFTIME, REFTIME) override { return E_NOTIMPL; }
    // Claims the source type, so a type check alone would let SrcAdd accept it.
    HRESULT GetTimelineType(TIMELINE_MAJOR_TYPE* type) override
    {
        *type = TIMELINE_MAJOR_TYPE_SOURCE;
        return S_OK;
    }
    HRESULT GetSubObjectGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT SetSubObjectGUID(GUID) override { return E_NOTIMPL; }
    HRESULT SetSubObjectGUIDB(BSTR) override { return E_NOTIMPL; }
    HRESULT GetUserID(LONG*) override { return E_NOTIMPL; }
    HRESULT SetUserID(LONG) override { return E_NOTIMPL; }
    HRESULT GetPropertySetter(IPropertySetter**) override { return E_NOTIMPL; }
    HRESULT SetPropertySetter(IPropertySetter*) override { return E_NOTIMPL; }
};

TEST(TimelineModel, RefusesNodesItDidNotMake)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    CComPtr<IAMTimelineObj> track = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_TRACK);
    ForeignNode foreign;
    // The node has the right type, so the refusal comes from it not being one of the model's own
    // nodes.
    EXPECT_EQ(E_INVALIDARG, CComQIPtr<IAMTimelineTrack>(track)->SrcAdd(&foreign));
    EXPECT_EQ(E_INVALIDARG, CComQIPtr<IAMTimelineComp>(group)->VTrackInsBefore(&foreign, -1));
}

TEST(TimelineModel, EffectsKeepTheirInsertionPriority)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    CComPtr<IAMTimelineObj> track = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> source = addSource(timeline, track, 0, 4 * kSecond);
    // Inserted with -1, then 10000 (past the end, so appended), then 0 (at the front), giving
    // front, appended, slowMotion. Each reports the priority it was given, not its index.
    CComPtr<IAMTimelineObj> appended = addEffect(timeline, track, 0, kSecond);
    CComPtr<IAMTimelineObj> slowMotion = addEffect(timeline, track, 0, kSecond, 10000);
    CComPtr<IAMTimelineObj> front = addEffect(timeline, track, 0, kSecond, 0);

    CComQIPtr<IAMTimelineEffectable> effects(track);
    const std::pair<IAMTimelineObj*, LONG> expected[] = {{front, 0}, {appended, -1}, {slowMotion, 10000}};
    LONG count = 0;
    ASSERT_EQ(S_OK, effects->EffectGetCount(&count));
    ASSERT_EQ(3, count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IAMTimelineObj> effect;
        LONG priority = 0;
        EXPECT_EQ(S_OK, effects->GetEffect(&effect, i));
        EXPECT_EQ(S_OK, effects->GetEffectPriority(&priority, i));
        EXPECT_EQ(expected[i].first, effect.p) << i;
        EXPECT_EQ(expected[i].second, priority) << i;
    }
    CComPtr<IAMTimelineObj> none;
    LONG priority = 0;
    // Index 3 is past the last effect and -1 is no index, so both are refused.
    EXPECT_EQ(E_INVALIDARG, effects->GetEffect(&none, 3));
    EXPECT_EQ(E_INVALIDARG, effects->GetEffectPriority(&priority, -1));

    // Sources, their effects and transitions keep the order they came in.
    CComPtr<IAMTimelineObj> second = addSource(timeline, track, 4 * kSecond, 5 * kSecond);
    CComPtr<IAMTimelineObj> clipEffect = addEffect(timeline, source, 0, kSecond);
    CComPtr<IAMTimelineObj> t1 = addTransition(timeline, track, 3 * kSecond, 4 * kSecond);
    // t2 starts at 0 but was added after t1, so it stays at index 1: transitions are not sorted by
    // time.
    CComPtr<IAMTimelineObj> t2 = addTransition(timeline, track, 0, kSecond);
    CComPtr<IAMTimelineObj> got;
    // The second source, added last, is at index 1.
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineTrack>(track)->GetSource(1, &got));
    EXPECT_EQ(second.p, got.p);
    got.Release();
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineEffectable>(source)->GetEffect(&got, 0));
    EXPECT_EQ(clipEffect.p, got.p);
    got.Release();
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineTransable>(track)->GetTransition(&got, 1));
    EXPECT_EQ(t2.p, got.p);
}

TEST(TimelineModel, GroupZeroIsTheFirstAddedAndKeepsItsSettings)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> video = addGroup(timeline);
    CComPtr<IAMTimelineObj> audio = addGroup(timeline);
    CComPtr<IAMTimelineObj> group0;
    // Group 0 is the first group added, not the last.
    ASSERT_EQ(S_OK, timeline->GetGroup(&group0, 0));
    EXPECT_EQ(video.p, group0.p);
    CComPtr<IAMTimelineObj> none;
    EXPECT_EQ(E_INVALIDARG, timeline->GetGroup(&none, 2));
    EXPECT_EQ(nullptr, none.p);
    LONG count = 0;
    EXPECT_EQ(S_OK, timeline->GetGroupCount(&count));
    EXPECT_EQ(2, count);

    CComQIPtr<IAMTimelineGroup> settings(group0);
    double fps = 0;
    EXPECT_EQ(S_OK, settings->GetOutputFPS(&fps));
    // A new group's output rate starts at 15 fps.
    EXPECT_EQ(15.0, fps);
    EXPECT_EQ(S_OK, settings->SetOutputFPS(25.0));
    // Setting the rate twice keeps only the last value.
    EXPECT_EQ(S_OK, settings->SetOutputFPS(12.0));
    EXPECT_EQ(S_OK, settings->GetOutputFPS(&fps));
    EXPECT_EQ(12.0, fps);
    // Zero, negative, NaN and infinite rates are refused by both setters, and the stored rate
    // stays 12.
    for (double bad : {0.0, -25.0, std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(E_INVALIDARG, settings->SetOutputFPS(bad)) << bad;
        EXPECT_EQ(E_INVALIDARG, timeline->SetDefaultFPS(bad)) << bad;
    }
    EXPECT_EQ(S_OK, settings->GetOutputFPS(&fps));
    EXPECT_EQ(12.0, fps);
    EXPECT_EQ(S_OK, timeline->SetDefaultFPS(29.97));
    EXPECT_EQ(S_OK, timeline->GetDefaultFPS(&fps));
    EXPECT_EQ(29.97, fps);

    BOOL preview = TRUE;
    int buffering = 0;
    EXPECT_EQ(S_OK, settings->GetPreviewMode(&preview));
    // Preview starts off.
    EXPECT_EQ(FALSE, preview);
    EXPECT_EQ(S_OK, settings->SetPreviewMode(TRUE));
    EXPECT_EQ(S_OK, settings->GetPreviewMode(&preview));
    EXPECT_EQ(TRUE, preview);
    EXPECT_EQ(S_OK, settings->SetOutputBuffering(300));
    // Negative buffering is refused, and the 300 set before stays.
    EXPECT_EQ(E_INVALIDARG, settings->SetOutputBuffering(-1));
    EXPECT_EQ(S_OK, settings->GetOutputBuffering(&buffering));
    EXPECT_EQ(300, buffering);
}

// Builds a 720-wide RGB24 video type whose zeroed header is owned by the caller, who frees it with
// FreeMediaType.
AM_MEDIA_TYPE videoType(LONG height)
{
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_RGB24;
    type.formattype = FORMAT_VideoInfo;
    type.cbFormat = sizeof(VIDEOINFOHEADER);
    type.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(type.cbFormat));
    std::memset(type.pbFormat, 0, type.cbFormat);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
    info->bmiHeader.biWidth = 720;
    info->bmiHeader.biHeight = height;
    return type;
}

TEST(TimelineModel, MediaTypesAreCopiedInAndOut)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    CComQIPtr<IAMTimelineGroup> settings(group);

    AM_MEDIA_TYPE empty{};
    // A group with no media type set hands back an empty one with no format block.
    ASSERT_EQ(S_OK, settings->GetMediaType(&empty));
    EXPECT_EQ(GUID_NULL, empty.majortype);
    EXPECT_EQ(nullptr, empty.pbFormat);

    AM_MEDIA_TYPE given = videoType(576);
    // SetMediaType keeps its own copy of the format block, so freeing the caller's copy right
    // after must not affect the group.
    ASSERT_EQ(S_OK, settings->SetMediaType(&given));
    FreeMediaType(given);  // the caller's own copy goes at once

    AM_MEDIA_TYPE first{};
    ASSERT_EQ(S_OK, settings->GetMediaType(&first));
    ASSERT_NE(nullptr, videoInfoOf(first));
    EXPECT_EQ(576, videoInfoOf(first)->bmiHeader.biHeight);
    // Changing the returned copy must not reach the group: a second Get returns a separate block
    // still holding 576.
    reinterpret_cast<VIDEOINFOHEADER*>(first.pbFormat)->bmiHeader.biHeight = 1;
    AM_MEDIA_TYPE second{};
    ASSERT_EQ(S_OK, settings->GetMediaType(&second));
    EXPECT_NE(first.pbFormat, second.pbFormat);
    EXPECT_EQ(576, videoInfoOf(second)->bmiHeader.biHeight);
    FreeMediaType(first);
    FreeMediaType(second);

    AM_MEDIA_TYPE replacement = videoType(720);
    // A second SetMediaType replaces the first.
    ASSERT_EQ(S_OK, settings->SetMediaType(&replacement));
    FreeMediaType(replacement);
    AM_MEDIA_TYPE third{};
    ASSERT_EQ(S_OK, settings->GetMediaType(&third));
    EXPECT_EQ(720, videoInfoOf(third)->bmiHeader.biHeight);
    FreeMediaType(third);
    // Null pointers are refused with E_POINTER in both directions.
    EXPECT_EQ(E_POINTER, settings->SetMediaType(nullptr));
    EXPECT_EQ(E_POINTER, settings->GetMediaType(nullptr));
}

struct SecondsCase {
    double seconds;
    REFERENCE_TIME ticks;
};

TEST(TimelineModel, SecondsRoundToTheNearestTick)
{
    // Seconds become 100 ns ticks, rounded to the nearest. 2.00000004 s is 20000000.4 ticks and
    // gives 20000000, 2.00000006 s gives 20000001, and -1.5 s is exactly -15000000.
    const SecondsCase cases[] = {
        {0.0, 0},
        {1.0, kSecond},
        {0.1, 1000000},
        {2.00000004, 20000000},
        {2.00000006, 20000001},
        {0.00000005, 1},  // a half rounds away from zero
        {-0.00000005, -1},
        {-1.5, -15000000},
        {123456.7890123, 1234567890123},
    };
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> effect = newNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT);
    for (const SecondsCase& c : cases) {
        ASSERT_EQ(S_OK, effect->SetStartStop2(c.seconds, c.seconds + 1.0)) << c.seconds;
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        EXPECT_EQ(S_OK, effect->GetStartStop(&start, &stop));
        EXPECT_EQ(c.ticks, start) << c.seconds;
        double back = 0;
        double backStop = 0;
        EXPECT_EQ(S_OK, effect->GetStartStop2(&back, &backStop));
        // Reading back in seconds divides the stored ticks by 1e7, so the result is the rounded
        // time, not the value that was given.
        EXPECT_EQ(static_cast<double>(c.ticks) / 1e7, back) << c.seconds;
    }
    // NaN, infinity and 1e12 s are refused; 1e12 s would be 1e19 ticks, beyond the largest 64-bit
    // signed value, about 9.22e18.
    for (double bad : {std::nan(""), HUGE_VAL, 1e12})
        EXPECT_EQ(E_INVALIDARG, effect->SetStartStop2(0.0, bad)) << bad;
}

TEST(TimelineModel, ContainersSpanFromZeroToTheirLatestContent)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    CComPtr<IAMTimelineObj> comp = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> clips = addLayer(timeline, comp, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> effectsOnly = addLayer(timeline, comp, TIMELINE_MAJOR_TYPE_TRACK);
    // The sources are added out of time order, and the track still ends at the latest stop, 5 s.
    addSource(timeline, clips, 2 * kSecond, 5 * kSecond);
    CComPtr<IAMTimelineObj> late = addSource(timeline, clips, kSecond, 2 * kSecond);
    addEffect(timeline, clips, 0, 9 * kSecond);  // does not count beside sources
    addEffect(timeline, effectsOnly, kSecond, 7 * kSecond);

    // The clips track ends at its latest source, 5 s, ignoring its 9 s effect. The effects-only
    // track ends at its effect, 7 s. The composite and group take the latest of their layers, 7 s,
    // and every one starts at 0.
    const std::pair<IAMTimelineObj*, REFERENCE_TIME> expected[] = {
        {clips, 5 * kSecond}, {effectsOnly, 7 * kSecond}, {comp, 7 * kSecond}, {group, 7 * kSecond}};
    for (const auto& [node, stop] : expected) {
        REFERENCE_TIME start = -1;
        REFERENCE_TIME end = -1;
        EXPECT_EQ(S_OK, node->GetStartStop(&start, &end));
        EXPECT_EQ(0, start);
        EXPECT_EQ(stop, end);
    }
    // Times set after insertion count.
    EXPECT_EQ(S_OK, late->SetStartStop(kSecond, 8 * kSecond));
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // Moving the source to 1-8 s extends the group to 8 s, so spans are worked out when asked, not
    // fixed at insertion.
    EXPECT_EQ(S_OK, group->GetStartStop(&start, &stop));
    EXPECT_EQ(8 * kSecond, stop);
    // Container times cannot be set: both forms answer E_NOTIMPL.
    EXPECT_EQ(E_NOTIMPL, clips->SetStartStop(0, kSecond));
    EXPECT_EQ(E_NOTIMPL, comp->SetStartStop2(0, 1.0));
}

TEST(TimelineModel, SubObjectTextParsesInAnyCaseAndBadTextChangesNothing)
{
    const CLSID multiPurpose{0xAA478751, 0x468A, 0x41AB, {0x9D, 0x97, 0x26, 0x3B, 0x65, 0x80, 0xFE, 0x8C}};
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> effect = newNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT);
    GUID clsid{};
    EXPECT_EQ(S_OK, effect->GetSubObjectGUID(&clsid));
    EXPECT_EQ(GUID_NULL, clsid);
    // Each pass first sets a different GUID, so a successful parse is seen to take effect; upper,
    // lower and mixed case hex all parse.
    for (const char16_t* text :
         {u"{AA478751-468A-41ab-9D97-263B6580FE8C}", u"{aa478751-468a-41ab-9d97-263b6580fe8c}"}) {
        EXPECT_EQ(S_OK, effect->SetSubObjectGUID(CLSID_AudMixer));
        EXPECT_EQ(S_OK, effect->SetSubObjectGUIDB(CComBSTR(text)));
        EXPECT_EQ(S_OK, effect->GetSubObjectGUID(&clsid));
        EXPECT_EQ(multiPurpose, clsid);
    }
    // Empty text, text without braces and a short last group all fail, and the GUID from the last
    // good parse stays.
    for (const char16_t* bad :
         {u"", u"AA478751-468A-41ab-9D97-263B6580FE8C", u"{AA478751-468A-41ab-9D97-263B6580FE8}"}) {
        EXPECT_TRUE(FAILED(effect->SetSubObjectGUIDB(CComBSTR(bad))));
        EXPECT_EQ(S_OK, effect->GetSubObjectGUID(&clsid));
        EXPECT_EQ(multiPurpose, clsid);
    }
    // A null BSTR also fails.
    EXPECT_TRUE(FAILED(effect->SetSubObjectGUIDB(nullptr)));
}

TEST(TimelineModel, SourcesUserIdsAndSwapFlagsReadBackWhatWasSet)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> source = newNode(timeline, TIMELINE_MAJOR_TYPE_SOURCE);
    CComQIPtr<IAMTimelineSrc> src(source);
    {
        // The name's BSTR is freed at the end of this block, so reading it back shows the node
        // kept its own copy.
        CComBSTR name(u"clip <1>.avi");
        EXPECT_EQ(S_OK, src->SetMediaName(name));
    }
    EXPECT_EQ(S_OK, src->SetMediaTimes(kSecond, 3 * kSecond));
    EXPECT_EQ(S_OK, source->SetUserID(42));
    CComBSTR name;
    EXPECT_EQ(S_OK, src->GetMediaName(&name));
    EXPECT_EQ(u"clip <1>.avi", name.str());
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    EXPECT_EQ(S_OK, src->GetMediaTimes(&start, &stop));
    EXPECT_EQ(kSecond, start);
    EXPECT_EQ(3 * kSecond, stop);
    LONG id = 0;
    EXPECT_EQ(S_OK, source->GetUserID(&id));
    EXPECT_EQ(42, id);

    CComPtr<IAMTimelineObj> transition = newNode(timeline, TIMELINE_MAJOR_TYPE_TRANSITION);
    CComQIPtr<IAMTimelineTrans> trans(transition);
    BOOL swap = TRUE;
    // Swap starts off.
    EXPECT_EQ(S_OK, trans->GetSwapInputs(&swap));
    EXPECT_EQ(FALSE, swap);
    EXPECT_EQ(S_OK, trans->SetSwapInputs(TRUE));
    EXPECT_EQ(S_OK, trans->GetSwapInputs(&swap));
    EXPECT_EQ(TRUE, swap);
}

TEST(TimelineModel, NestedLayerCountsAndRecursiveIndicesAgreeInPreOrder)
{
    // group: track t0, comp c1 (track t1, comp c2 (track t2, track t3)), track t4
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    CComPtr<IAMTimelineObj> t0 = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> c1 = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> t1 = addLayer(timeline, c1, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> c2 = addLayer(timeline, c1, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> t2 = addLayer(timeline, c2, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> t3 = addLayer(timeline, c2, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> t4 = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_TRACK);

    struct Case {
        IAMTimelineObj* comp;
        TIMELINE_MAJOR_TYPE type;
        LONG direct;
        std::vector<IAMTimelineObj*> nested;
    };
    // Direct counts only the composition's own children. Nested counts every descendant of that
    // type in pre-order: the group has 2 direct tracks (t0, t4) and 5 in all, with t1 to t3 before
    // t4 because c1 comes before t4. A group holds no source layers, so it counts 0 of them.
    const Case cases[] = {
        {group, TIMELINE_MAJOR_TYPE_TRACK, 2, {t0, t1, t2, t3, t4}},
        {group, TIMELINE_MAJOR_TYPE_COMPOSITE, 1, {c1, c2}},
        {c1, TIMELINE_MAJOR_TYPE_COMPOSITE, 1, {c2}},
        {c2, TIMELINE_MAJOR_TYPE_COMPOSITE, 0, {}},
        {c1, TIMELINE_MAJOR_TYPE_TRACK, 1, {t1, t2, t3}},
        {group, TIMELINE_MAJOR_TYPE_SOURCE, 0, {}},
    };
    for (const Case& c : cases) {
        CComQIPtr<IAMTimelineComp> comp(c.comp);
        LONG direct = -1;
        LONG nested = -1;
        ASSERT_EQ(S_OK, comp->GetCountOfType(&direct, &nested, c.type));
        EXPECT_EQ(c.direct, direct);
        // GetRecursiveLayerOfType indexes the same pre-order list; an index equal to the count is
        // refused and leaves a null result.
        ASSERT_EQ(static_cast<LONG>(c.nested.size()), nested);
        for (LONG i = 0; i < nested; ++i) {
            CComPtr<IAMTimelineObj> layer;
            EXPECT_EQ(S_OK, comp->GetRecursiveLayerOfType(&layer, i, c.type));
            EXPECT_EQ(c.nested[i], layer.p) << i;
        }
        CComPtr<IAMTimelineObj> past;
        EXPECT_EQ(E_INVALIDARG, comp->GetRecursiveLayerOfType(&past, nested, c.type));
        EXPECT_EQ(nullptr, past.p);
    }
}

TEST(TimelineModel, PropertySetterIsHeldAndReplaced)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> effect = newNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT);
    CComPtr<IPropertySetter> held;
    // With no setter held, GetPropertySetter answers S_FALSE and a null pointer.
    EXPECT_EQ(S_FALSE, effect->GetPropertySetter(&held));
    EXPECT_EQ(nullptr, held.p);
    IPropertySetter* first = newSetter().Detach();
    EXPECT_EQ(S_OK, effect->SetPropertySetter(first));
    EXPECT_EQ(1u, first->Release());  // the node's reference is left
    EXPECT_EQ(S_OK, effect->GetPropertySetter(&held));
    EXPECT_EQ(first, held.p);
    held.Release();
    CComPtr<IPropertySetter> second = newSetter();
    // A new setter replaces the one held before.
    EXPECT_EQ(S_OK, effect->SetPropertySetter(second));
    EXPECT_EQ(S_OK, effect->GetPropertySetter(&held));
    EXPECT_EQ(second.p, held.p);
}

TEST(TimelineModel, ChildrenOutliveAReleasedTimelineAndCanBePlacedAgain)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> source;
    {
        CComPtr<IAMTimelineObj> group = addGroup(timeline);
        CComPtr<IAMTimelineObj> track = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_TRACK);
        source = addSource(timeline, track, 0, kSecond);
        addEffect(timeline, source, 0, kSecond);
    }
    // Releasing the timeline does not destroy nodes still referenced elsewhere; the source keeps
    // its effect.
    timeline.Release();
    CComPtr<IAMTimeline> other = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(other);
    CComPtr<IAMTimelineObj> track = addLayer(other, group, TIMELINE_MAJOR_TYPE_TRACK);
    // A track in another timeline accepts the source, and the source's effect comes along with it.
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineTrack>(track)->SrcAdd(source));
    LONG effects = 0;
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineEffectable>(source)->EffectGetCount(&effects));
    EXPECT_EQ(1, effects);
}

// The returned value owns a newly allocated BSTR, which the caller clears with VariantClear.
DEXTER_VALUE stringValue(const char16_t* text, REFERENCE_TIME rt)
{
    DEXTER_VALUE value{};
    value.v.vt = VT_BSTR;
    value.v.bstrVal = SysAllocString(text);
    value.rt = rt;
    return value;
}

TEST(PropertySetter, KeepsDeepCopiesOfNamesAndValuesInOrder)
{
    CComPtr<IPropertySetter> setter = newSetter();
    {
        DEXTER_VALUE values[] = {stringValue(u"first", 0), stringValue(u"second", kSecond)};
        values[1].dwInterp = DEXTERF_INTERPOLATE;
        BSTR name = SysAllocString(u"Text");
        // AddProp reads nValues entries from values; here the name has dispID 7 and two values.
        ASSERT_EQ(S_OK, setter->AddProp(DEXTER_PARAM{name, 7, 2}, values));
        // The caller frees and clears its own at once, as the writers do.
        SysFreeString(name);
        VariantClear(&values[0].v);
        VariantClear(&values[1].v);
    }
    addProperty(setter, u"EffectType", {intValue(17)});
    // A property with no values is accepted and kept with nValues 0.
    addProperty(setter, u"Empty", {});

    LONG count = 0;
    DEXTER_PARAM* params = nullptr;
    DEXTER_VALUE* values = nullptr;
    // GetProps returns arrays that the caller frees with FreeProps. Values lie flat, each
    // property's after the previous one's: Text's two are values[0] and values[1], EffectType's is
    // values[2], and Empty adds none.
    ASSERT_EQ(S_OK, setter->GetProps(&count, &params, &values));
    ASSERT_EQ(3, count);
    EXPECT_EQ(u"Text", std::u16string(params[0].Name));
    EXPECT_EQ(7, params[0].dispID);
    EXPECT_EQ(2, params[0].nValues);
    EXPECT_EQ(u"second", std::u16string(values[1].v.bstrVal));
    EXPECT_EQ(kSecond, values[1].rt);
    EXPECT_EQ(DEXTERF_INTERPOLATE, values[1].dwInterp);
    EXPECT_EQ(u"EffectType", std::u16string(params[1].Name));
    EXPECT_EQ(VT_I4, values[2].v.vt);
    EXPECT_EQ(17, values[2].v.lVal);
    EXPECT_EQ(0, params[2].nValues);
    EXPECT_EQ(S_OK, setter->FreeProps(count, params, values));

    // After ClearProps, GetProps gives a count of 0 and null arrays, which FreeProps still
    // accepts.
    EXPECT_EQ(S_OK, setter->ClearProps());
    ASSERT_EQ(S_OK, setter->GetProps(&count, &params, &values));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, params);
    EXPECT_EQ(S_OK, setter->FreeProps(count, params, values));
}

TEST(PropertySetter, RefusesBadRecordsAndAddsNothing)
{
    CComPtr<IPropertySetter> setter = newSetter();
    CComBSTR name(u"Vol");
    // doubleValue's third argument sets the interpolation; the one given here is refused with
    // E_INVALIDARG.
    DEXTER_VALUE badInterp = doubleValue(1.0, 0, 2);
    DEXTER_VALUE badType = doubleValue(1.0);
    // A variant type the setter does not take, refused with DISP_E_BADVARTYPE.
    badType.v.vt = 9;
    DEXTER_VALUE good[] = {doubleValue(0.5), doubleValue(1.0, kSecond)};
    DEXTER_VALUE mixed[] = {stringValue(u"kept apart", 0), badType};
    EXPECT_EQ(E_INVALIDARG, setter->AddProp(DEXTER_PARAM{name, 0, 1}, &badInterp));
    EXPECT_EQ(DISP_E_BADVARTYPE, setter->AddProp(DEXTER_PARAM{name, 0, 1}, &badType));
    // A bad value after a good one fails the whole record, and the count of 0 below shows nothing
    // from a refused record was kept.
    EXPECT_EQ(DISP_E_BADVARTYPE, setter->AddProp(DEXTER_PARAM{name, 0, 2}, mixed));
    // A negative value count, a null value array and a null name are refused too.
    EXPECT_EQ(E_INVALIDARG, setter->AddProp(DEXTER_PARAM{name, 0, -1}, good));
    EXPECT_EQ(E_POINTER, setter->AddProp(DEXTER_PARAM{name, 0, 2}, nullptr));
    EXPECT_EQ(E_POINTER, setter->AddProp(DEXTER_PARAM{nullptr, 0, 2}, good));
    VariantClear(&mixed[0].v);
    LONG count = -1;
    DEXTER_PARAM* params = nullptr;
    DEXTER_VALUE* values = nullptr;
    ASSERT_EQ(S_OK, setter->GetProps(&count, &params, &values));
    EXPECT_EQ(0, count);
}

} // namespace
