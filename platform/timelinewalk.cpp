/*
 * Walks a timeline depth first, reading each node's times, sub-object, user id, property keys and
 * type-specific settings into a TimelineNodeRecord and handing it to a TimelineVisitor.
 * walkTimeline reports the default frame rate, then walks each group in index order.
 * Walker::walkNode reads a node, calls enterNode, walks its layers, sources, effects and
 * transitions in that order, then calls leaveNode. The first failing call stops the whole walk and
 * its HRESULT is returned, so the visitor may have seen enterNode without a matching leaveNode.
 * The remaining functions turn node types, variant types, media GUIDs, numbers and times into
 * text.
 */
#include "platform/timelinewalk.h"

#include "platform/bstr.h"
#include "platform/comptr.h"
#include "platform/guid.h"
#include "platform/widestring.h"

#include <charconv>
#include <cstdio>

namespace {

std::string utf8Of(const OLECHAR* text)
{
    // A null pointer gives an empty string; otherwise the text must be null-terminated, because
    // its length comes from wideLength.
    return text ? wideToUtf8(std::u16string(text, wideLength(text))) : std::string();
}

// Only I4, R4, R8, BOOL and BSTR values become text; any other type, and a null BSTR, give an
// empty string, while the key still keeps the vt.
std::string valueText(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I4:
        return std::to_string(v.lVal);
    case VT_R4:
        return numberText(v.fltVal);
    case VT_R8:
        return numberText(v.dblVal);
    case VT_BOOL:
        return v.boolVal ? "true" : "false";
    case VT_BSTR:
        // SysStringLen gives the stored length, so embedded nulls are kept.
        return v.bstrVal ? wideToUtf8(std::u16string(v.bstrVal, SysStringLen(v.bstrVal))) : std::string();
    default:
        return std::string();
    }
}

// Copies the setter's properties out; the copies it hands over are freed here.
HRESULT readProperties(IPropertySetter* setter, std::vector<TimelinePropertyRecord>& properties)
{
    LONG count = 0;
    DEXTER_PARAM* params = nullptr;
    DEXTER_VALUE* values = nullptr;
    if (HRESULT hr = setter->GetProps(&count, &params, &values); FAILED(hr))
        return hr;
    // values is one flat array shared by all parameters: parameter i owns the next nValues
    // entries, so `next` carries on across parameters. With two parameters of 2 and 3 values,
    // entries 0–1 go to the first and 2–4 to the second.
    const DEXTER_VALUE* next = values;
    for (LONG i = 0; i < count; ++i) {
        TimelinePropertyRecord property;
        property.name = utf8Of(params[i].Name);
        property.dispID = params[i].dispID;
        for (LONG k = 0; k < params[i].nValues; ++k, ++next)
            property.keys.push_back({next->v.vt, valueText(next->v), next->rt, next->dwInterp});
        properties.push_back(std::move(property));
    }
    // The arrays are freed only after a successful GetProps, and FreeProps' result becomes this
    // function's result.
    return setter->FreeProps(count, params, values);
}

void summarize(const AM_MEDIA_TYPE& type, TimelineMediaTypeRecord& summary)
{
    summary.majortype = type.majortype;
    summary.subtype = type.subtype;
    summary.formattype = type.formattype;
    // A format block that is absent counts as size 0, so the wave check below fails for a null
    // pbFormat.
    summary.formatSize = type.pbFormat ? type.cbFormat : 0;
    if (const VIDEOINFOHEADER* video = videoInfoOf(type)) {
        summary.hasVideoInfo = true;
        summary.width = video->bmiHeader.biWidth;
        summary.height = video->bmiHeader.biHeight;
        summary.bitCount = video->bmiHeader.biBitCount;
        summary.frameDuration = video->AvgTimePerFrame;
    }
    // The size check keeps the cast from reading past a format block shorter than WAVEFORMATEX.
    if (type.formattype == FORMAT_WaveFormatEx && summary.formatSize >= sizeof(WAVEFORMATEX)) {
        const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
        summary.hasWaveFormat = true;
        summary.channels = wave->nChannels;
        summary.samplesPerSecond = wave->nSamplesPerSec;
        summary.bitsPerSample = wave->wBitsPerSample;
    }
}

HRESULT readGroup(IAMTimelineObj* node, TimelineNodeRecord& record)
{
    CComQIPtr<IAMTimelineGroup> group(node);
    if (!group)
        return E_NOINTERFACE;
    AM_MEDIA_TYPE type{};
    if (HRESULT hr = group->GetMediaType(&type); FAILED(hr))
        return hr;
    // summarize copies only scalar fields, so the media type can be freed right after; on a failed
    // GetMediaType nothing is freed.
    summarize(type, record.mediaType);
    FreeMediaType(type);
    if (HRESULT hr = group->GetOutputFPS(&record.outputFps); FAILED(hr))
        return hr;
    if (HRESULT hr = group->GetPreviewMode(&record.previewMode); FAILED(hr))
        return hr;
    return group->GetOutputBuffering(&record.buffering);
}

HRESULT readSource(IAMTimelineObj* node, TimelineNodeRecord& record)
{
    CComQIPtr<IAMTimelineSrc> source(node);
    if (!source)
        return E_NOINTERFACE;
    // CComBSTR frees the returned name when the function returns.
    CComBSTR name;
    if (HRESULT hr = source->GetMediaName(&name); FAILED(hr))
        return hr;
    record.mediaName = utf8Of(name);
    return source->GetMediaTimes(&record.mediaStart, &record.mediaStop);
}

HRESULT readTransition(IAMTimelineObj* node, TimelineNodeRecord& record)
{
    CComQIPtr<IAMTimelineTrans> transition(node);
    if (!transition)
        return E_NOINTERFACE;
    return transition->GetSwapInputs(&record.swapInputs);
}

// The counts of the lists a node of its type holds.
HRESULT readCounts(IAMTimelineObj* node, TimelineNodeRecord& record)
{
    // These flags follow which list interfaces each node type answers: a group has layers only,
    // while effects and transitions have no lists, so none of their counts are read.
    const bool comp = record.type == TIMELINE_MAJOR_TYPE_GROUP || record.type == TIMELINE_MAJOR_TYPE_COMPOSITE;
    const bool track = record.type == TIMELINE_MAJOR_TYPE_TRACK;
    const bool effectable = record.type == TIMELINE_MAJOR_TYPE_COMPOSITE || track ||
                            record.type == TIMELINE_MAJOR_TYPE_SOURCE;
    const bool transable = record.type == TIMELINE_MAJOR_TYPE_COMPOSITE || track;
    if (comp) {
        CComQIPtr<IAMTimelineComp> layers(node);
        // A node whose type should carry the interface but lacks it fails with E_NOINTERFACE
        // rather than being skipped.
        if (HRESULT hr = layers ? layers->VTrackGetCount(&record.layerCount) : E_NOINTERFACE; FAILED(hr))
            return hr;
    }
    if (track) {
        CComQIPtr<IAMTimelineTrack> sources(node);
        if (HRESULT hr = sources ? sources->GetSourcesCount(&record.sourceCount) : E_NOINTERFACE; FAILED(hr))
            return hr;
    }
    if (effectable) {
        CComQIPtr<IAMTimelineEffectable> effects(node);
        if (HRESULT hr = effects ? effects->EffectGetCount(&record.effectCount) : E_NOINTERFACE; FAILED(hr))
            return hr;
    }
    if (transable) {
        CComQIPtr<IAMTimelineTransable> transitions(node);
        if (HRESULT hr = transitions ? transitions->TransGetCount(&record.transitionCount) : E_NOINTERFACE;
            FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT readNode(IAMTimelineObj* node, TimelineNodeRecord& record)
{
    // Counts are read last because walkChildren relies on them to know how many children to fetch.
    if (HRESULT hr = node->GetTimelineType(&record.type); FAILED(hr))
        return hr;
    if (HRESULT hr = node->GetStartStop(&record.start, &record.stop); FAILED(hr))
        return hr;
    if (HRESULT hr = node->GetSubObjectGUID(&record.subObject); FAILED(hr))
        return hr;
    if (HRESULT hr = node->GetUserID(&record.userId); FAILED(hr))
        return hr;
    CComPtr<IPropertySetter> setter;
    if (HRESULT hr = node->GetPropertySetter(&setter); FAILED(hr))
        return hr;
    record.hasPropertySetter = setter != nullptr;
    // GetPropertySetter may succeed with S_FALSE and a null setter; that passes the FAILED check
    // and leaves hasPropertySetter false and the properties empty.
    if (HRESULT hr = setter ? readProperties(setter, record.properties) : S_OK; FAILED(hr))
        return hr;
    HRESULT hr = S_OK;
    if (record.type == TIMELINE_MAJOR_TYPE_GROUP)
        hr = readGroup(node, record);
    else if (record.type == TIMELINE_MAJOR_TYPE_SOURCE)
        hr = readSource(node, record);
    else if (record.type == TIMELINE_MAJOR_TYPE_TRANSITION)
        hr = readTransition(node, record);
    return FAILED(hr) ? hr : readCounts(node, record);
}

// Holds only a reference to the visitor, which must outlive the walk.
class Walker {
public:
    explicit Walker(TimelineVisitor& visitor) : visitor_(visitor) {}

    // index is the node's position in its parent's list; priority stays -1 for everything but
    // effects.
    HRESULT walkNode(IAMTimelineObj* node, LONG index, LONG priority)
    {
        TimelineNodeRecord record;
        record.index = index;
        record.priority = priority;
        if (HRESULT hr = readNode(node, record); FAILED(hr))
            return hr;
        visitor_.enterNode(record);
        // If any child fails, leaveNode is not called for this node or its ancestors.
        if (HRESULT hr = walkChildren(node, record); FAILED(hr))
            return hr;
        visitor_.leaveNode(record);
        return S_OK;
    }

private:
    HRESULT walkChildren(IAMTimelineObj* node, const TimelineNodeRecord& record)
    {
        // The order of the visits is fixed: layers, then sources, effects and transitions; a list
        // with a count of 0 returns at once.
        if (HRESULT hr = walkLayers(node, record.layerCount); FAILED(hr))
            return hr;
        if (HRESULT hr = walkSources(node, record.sourceCount); FAILED(hr))
            return hr;
        if (HRESULT hr = walkEffects(node, record.effectCount); FAILED(hr))
            return hr;
        return walkTransitions(node, record.transitionCount);
    }

    HRESULT walkLayers(IAMTimelineObj* node, LONG count)
    {
        // Layers are chained: a null previous yields the first layer, and each later call passes
        // the one before it. previous holds a reference, so the pointer stays valid after the
        // child smart pointer is released.
        CComPtr<IAMTimelineObj> previous;
        return walkList<IAMTimelineComp>(
            node, count, [&](IAMTimelineComp* comp, LONG, IAMTimelineObj** layer, LONG&) {
                HRESULT hr = comp->GetNextVTrack(previous, layer);
                previous = *layer;
                // S_FALSE would pass the FAILED test and then fail later as E_POINTER for a null
                // child; mapping it here reports a short list as E_UNEXPECTED instead.
                return hr == S_FALSE ? E_UNEXPECTED : hr;  // fewer layers than counted
            });
    }
    HRESULT walkSources(IAMTimelineObj* node, LONG count)
    {
        return walkList<IAMTimelineTrack>(
            node, count, [](IAMTimelineTrack* track, LONG i, IAMTimelineObj** source, LONG&) {
                return track->GetSource(i, source);
            });
    }
    HRESULT walkEffects(IAMTimelineObj* node, LONG count)
    {
        return walkList<IAMTimelineEffectable>(
            node, count, [](IAMTimelineEffectable* effects, LONG i, IAMTimelineObj** effect, LONG& priority) {
                HRESULT hr = effects->GetEffect(effect, i);
                // The priority reported is the one the effect was inserted with, which can differ
                // from its index i.
                return FAILED(hr) ? hr : effects->GetEffectPriority(&priority, i);
            });
    }
    HRESULT walkTransitions(IAMTimelineObj* node, LONG count)
    {
        return walkList<IAMTimelineTransable>(
            node, count, [](IAMTimelineTransable* transitions, LONG i, IAMTimelineObj** transition, LONG&) {
                return transitions->GetTransition(transition, i);
            });
    }

    // Walks the `count` children that `get` hands out through the node's List interface.
    template <class List, class Get>
    HRESULT walkList(IAMTimelineObj* node, LONG count, Get&& get)
    {
        // Skipping the QueryInterface for an empty list lets node types without the List interface
        // pass.
        if (count == 0)
            return S_OK;
        CComQIPtr<List> list(node);
        if (!list)
            return E_NOINTERFACE;
        for (LONG i = 0; i < count; ++i) {
            CComPtr<IAMTimelineObj> child;
            // Stays -1 unless `get` sets it, which only the effect lambda does.
            LONG priority = -1;
            if (HRESULT hr = get(list.p, i, &child, priority); FAILED(hr))
                return hr;
            // A call that succeeds but hands back no child fails with E_POINTER.
            if (!child)
                return E_POINTER;
            if (HRESULT hr = walkNode(child, i, priority); FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    TimelineVisitor& visitor_;
};

} // namespace

HRESULT walkTimeline(IAMTimeline* timeline, TimelineVisitor& visitor)
{
    if (!timeline)
        return E_POINTER;
    // Both values are read before visitTimeline, so a failure here means the visitor sees nothing
    // at all.
    double fps = 0;
    LONG groups = 0;
    if (HRESULT hr = timeline->GetDefaultFPS(&fps); FAILED(hr))
        return hr;
    if (HRESULT hr = timeline->GetGroupCount(&groups); FAILED(hr))
        return hr;
    visitor.visitTimeline(fps);
    Walker walker(visitor);
    for (LONG i = 0; i < groups; ++i) {
        CComPtr<IAMTimelineObj> group;
        if (HRESULT hr = timeline->GetGroup(&group, i); FAILED(hr))
            return hr;
        // Groups have no priority, so they are walked with -1.
        if (HRESULT hr = walker.walkNode(group, i, -1); FAILED(hr))
            return hr;
    }
    return S_OK;
}

const char* nodeTypeName(TIMELINE_MAJOR_TYPE type)
{
    switch (type) {
    case TIMELINE_MAJOR_TYPE_GROUP:
        return "group";
    case TIMELINE_MAJOR_TYPE_COMPOSITE:
        return "composite";
    case TIMELINE_MAJOR_TYPE_TRACK:
        return "track";
    case TIMELINE_MAJOR_TYPE_SOURCE:
        // Sources are named "clip", not "source".
        return "clip";
    case TIMELINE_MAJOR_TYPE_TRANSITION:
        return "transition";
    case TIMELINE_MAJOR_TYPE_EFFECT:
        return "effect";
    }
    // Any value outside these six types falls through to "node".
    return "node";
}

const char* variantTypeName(VARTYPE type)
{
    switch (type) {
    case VT_I4:
        return "i4";
    case VT_R4:
        return "r4";
    case VT_R8:
        return "r8";
    case VT_BOOL:
        return "bool";
    case VT_BSTR:
        return "bstr";
    default:
        // Every other type is "empty", matching valueText, which gives empty text for them.
        return "empty";
    }
}

// The GUIDs listed get short names; any other GUID, including unknown subtypes and formats, falls
// back to guidToText.
std::string mediaGuidName(REFGUID guid)
{
    static const std::pair<GUID, const char*> names[] = {
        {GUID_NULL, "none"},
        {MEDIATYPE_Video, "video"},
        {MEDIATYPE_Audio, "audio"},
        {MEDIASUBTYPE_PCM, "PCM"},
        {MEDIASUBTYPE_RGB8, "RGB8"},
        {MEDIASUBTYPE_RGB555, "RGB555"},
        {MEDIASUBTYPE_RGB24, "RGB24"},
        {MEDIASUBTYPE_ARGB32, "ARGB32"},
        {FORMAT_VideoInfo, "videoinfo"},
        {FORMAT_WaveFormatEx, "waveformatex"},
    };
    for (const auto& [known, name] : names)
        if (known == guid)
            return name;
    return guidToText(guid);
}

std::string numberText(double value)
{
    char text[32];
    // to_chars writes the shortest text that reads back to the same value, and 32 bytes hold any
    // double; the string ends at result.ptr, since no terminator is written.
    auto result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

std::string numberText(float value)
{
    char text[32];
    auto result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

std::string secondsText(REFERENCE_TIME time)
{
    // Negating in unsigned arithmetic keeps the most negative REFERENCE_TIME from overflowing.
    uint64_t magnitude = time < 0 ? 0 - static_cast<uint64_t>(time) : static_cast<uint64_t>(time);
    std::string text = (time < 0 ? "-" : "") + std::to_string(magnitude / kTicksPerSecond);
    // With 10^7 ticks per second, -15000000 gives whole part "-1" and fraction 5000000; %07u pads
    // it to "5000000", trimming makes it "5", and the result is "-1.5".
    uint64_t fraction = magnitude % kTicksPerSecond;
    if (fraction == 0)
        return text;
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%07u", static_cast<unsigned>(fraction));
    std::string tail(digits);
    // The fraction is not zero here, so find_last_not_of always finds a digit and at least one is
    // kept.
    tail.erase(tail.find_last_not_of('0') + 1);
    return text + "." + tail;
}
