// Small steps the writer repeats on the editing-services timeline.
#pragma once

#include "platform/comptr.h"
#include "platform/des.h"

namespace destl {

// A new node of the type; a creation that gives no node is a failure.
inline HRESULT createNode(IAMTimeline* timeline, TIMELINE_MAJOR_TYPE type, CComPtr<IAMTimelineObj>& node)
{
    HRESULT hr = timeline->CreateEmptyNode(&node, type);
    if (SUCCEEDED(hr) && !node)
        hr = E_POINTER;
    return hr;
}

// The timeline's first group (the video group when there is one).
inline HRESULT firstGroup(IAMTimeline* timeline, CComPtr<IAMTimelineGroup>& group)
{
    CComPtr<IAMTimelineObj> node;
    HRESULT hr = timeline->GetGroup(&node, 0);
    if (FAILED(hr))
        return hr;
    return node.QueryInterface(&group);
}

// The first group and a copy of its media type, which the caller frees.
inline HRESULT firstGroupType(IAMTimeline* timeline, CComPtr<IAMTimelineGroup>& group, AM_MEDIA_TYPE& type)
{
    HRESULT hr = firstGroup(timeline, group);
    return FAILED(hr) ? hr : group->GetMediaType(&type);
}

} // namespace destl
