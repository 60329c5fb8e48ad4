// Helpers of the timeline editing services tests.
#pragma once

#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/des.h"

#include <gtest/gtest.h>

#include <vector>

inline CComPtr<IAMTimeline> newTimeline()
{
    CComPtr<IAMTimeline> timeline;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                                     reinterpret_cast<void**>(&timeline)));
    return timeline;
}

inline CComPtr<IPropertySetter> newSetter()
{
    CComPtr<IPropertySetter> setter;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_PropertySetter, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertySetter,
                                     reinterpret_cast<void**>(&setter)));
    return setter;
}

inline CComPtr<IAMTimelineObj> newNode(IAMTimeline* timeline, TIMELINE_MAJOR_TYPE type)
{
    CComPtr<IAMTimelineObj> node;
    EXPECT_EQ(S_OK, timeline->CreateEmptyNode(&node, type));
    return node;
}

// A node inserted with -1 under a parent of the matching kind.
inline CComPtr<IAMTimelineObj> addLayer(IAMTimeline* timeline, IUnknown* parent, TIMELINE_MAJOR_TYPE type)
{
    CComPtr<IAMTimelineObj> node = newNode(timeline, type);
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineComp>(parent)->VTrackInsBefore(node, -1));
    return node;
}

inline CComPtr<IAMTimelineObj> addGroup(IAMTimeline* timeline)
{
    CComPtr<IAMTimelineObj> group = newNode(timeline, TIMELINE_MAJOR_TYPE_GROUP);
    EXPECT_EQ(S_OK, timeline->AddGroup(group));
    return group;
}

inline CComPtr<IAMTimelineObj> addSource(IAMTimeline* timeline, IUnknown* track, REFERENCE_TIME start,
                                         REFERENCE_TIME stop)
{
    CComPtr<IAMTimelineObj> source = newNode(timeline, TIMELINE_MAJOR_TYPE_SOURCE);
    EXPECT_EQ(S_OK, source->SetStartStop(start, stop));
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineTrack>(track)->SrcAdd(source));
    return source;
}

inline CComPtr<IAMTimelineObj> addEffect(IAMTimeline* timeline, IUnknown* parent, REFERENCE_TIME start,
                                         REFERENCE_TIME stop, LONG priority = -1)
{
    CComPtr<IAMTimelineObj> effect = newNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT);
    EXPECT_EQ(S_OK, effect->SetStartStop(start, stop));
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineEffectable>(parent)->EffectInsBefore(effect, priority));
    return effect;
}

inline CComPtr<IAMTimelineObj> addTransition(IAMTimeline* timeline, IUnknown* parent, REFERENCE_TIME start,
                                             REFERENCE_TIME stop)
{
    CComPtr<IAMTimelineObj> transition = newNode(timeline, TIMELINE_MAJOR_TYPE_TRANSITION);
    EXPECT_EQ(S_OK, transition->SetStartStop(start, stop));
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineTransable>(parent)->TransAdd(transition));
    return transition;
}

// Adds one property with one value per entry of `values`, keyed at the given times.
inline void addProperty(IPropertySetter* setter, const char16_t* name, std::vector<DEXTER_VALUE> values)
{
    CComBSTR nameCopy(name);
    DEXTER_PARAM param{nameCopy, 0, static_cast<LONG>(values.size())};
    EXPECT_EQ(S_OK, setter->AddProp(param, values.data()));
}

inline DEXTER_VALUE intValue(LONG v, REFERENCE_TIME rt = 0, DWORD interp = DEXTERF_JUMP)
{
    DEXTER_VALUE value{};
    value.v.vt = VT_I4;
    value.v.lVal = v;
    value.rt = rt;
    value.dwInterp = interp;
    return value;
}

inline DEXTER_VALUE doubleValue(double v, REFERENCE_TIME rt = 0, DWORD interp = DEXTERF_JUMP)
{
    DEXTER_VALUE value{};
    value.v.vt = VT_R8;
    value.v.dblVal = v;
    value.rt = rt;
    value.dwInterp = interp;
    return value;
}

constexpr REFERENCE_TIME kSecond = 10000000;
