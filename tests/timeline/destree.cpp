#include "destree.h"

#include "platform/guid.h"
#include "platform/widestring.h"

#include <iomanip>
#include <sstream>

namespace {

template <class Interface, class Count, class Get>
NodeList collect(IUnknown* node, Count count, Get get)
{
    NodeList nodes;
    CComQIPtr<Interface> owner(node);
    LONG n = 0;
    if (!owner || FAILED((owner.p->*count)(&n)))
        return nodes;
    for (LONG i = 0; i < n; ++i) {
        CComPtr<IAMTimelineObj> child;
        if (SUCCEEDED(get(owner.p, i, &child)))
            nodes.push_back(child);
    }
    return nodes;
}

std::string number(double value)
{
    std::ostringstream text;
    text << std::setprecision(10) << value;
    return text.str();
}

const char* typeName(TIMELINE_MAJOR_TYPE type)
{
    switch (type) {
    case TIMELINE_MAJOR_TYPE_GROUP:
        return "group";
    case TIMELINE_MAJOR_TYPE_COMPOSITE:
        return "composite";
    case TIMELINE_MAJOR_TYPE_TRACK:
        return "track";
    case TIMELINE_MAJOR_TYPE_SOURCE:
        return "source";
    case TIMELINE_MAJOR_TYPE_TRANSITION:
        return "transition";
    case TIMELINE_MAJOR_TYPE_EFFECT:
        return "effect";
    }
    return "?";
}

std::string keyText(const DesKey& key)
{
    std::string value;
    switch (key.vt) {
    case VT_I4:
        value = "i" + number(key.number);
        break;
    case VT_R4:
        value = "f" + number(key.number);
        break;
    case VT_R8:
        value = "d" + number(key.number);
        break;
    case VT_BSTR:
        value = "s\"" + wideToUtf8(key.text) + "\"";
        break;
    default:
        value = "vt" + std::to_string(key.vt);
    }
    return value + "@" + seconds(key.time) + (key.interp == DEXTERF_INTERPOLATE ? "~" : "");
}

void outlineGroup(IAMTimeline* timeline, IAMTimelineObj* node, std::ostringstream& out)
{
    CComQIPtr<IAMTimelineGroup> group(node);
    AM_MEDIA_TYPE type{};
    group->GetMediaType(&type);
    double fps = 0;
    BOOL preview = FALSE;
    int buffering = 0;
    double defaultFps = 0;
    group->GetOutputFPS(&fps);
    group->GetPreviewMode(&preview);
    group->GetOutputBuffering(&buffering);
    timeline->GetDefaultFPS(&defaultFps);
    out << (type.majortype == MEDIATYPE_Video ? " video" : type.majortype == MEDIATYPE_Audio ? " audio" : " other")
        << " fps=" << number(fps) << " preview=" << preview << " buffering=" << buffering
        << " default-fps=" << number(defaultFps);
    FreeMediaType(type);
}

void outlineNode(IAMTimeline* timeline, IAMTimelineObj* node, int depth, LONG priority, std::ostringstream& out)
{
    TIMELINE_MAJOR_TYPE type{};
    node->GetTimelineType(&type);
    out << std::string(2 * static_cast<size_t>(depth), ' ') << typeName(type);
    if (type == TIMELINE_MAJOR_TYPE_GROUP) {
        outlineGroup(timeline, node, out);
    } else if (type != TIMELINE_MAJOR_TYPE_COMPOSITE && type != TIMELINE_MAJOR_TYPE_TRACK) {
        REFERENCE_TIME start = 0, stop = 0;
        node->GetStartStop(&start, &stop);
        out << " " << seconds(start) << "-" << seconds(stop);
    }
    LONG user = 0;
    if (SUCCEEDED(node->GetUserID(&user)) && user != 0)
        out << " user=" << user;
    CComQIPtr<IAMTimelineSrc> source(node);
    if (source) {
        CComBSTR name;
        REFERENCE_TIME mediaStart = 0, mediaStop = 0;
        source->GetMediaName(&name);
        source->GetMediaTimes(&mediaStart, &mediaStop);
        if (name.Length())
            out << " \"" << wideToUtf8(name.str()) << "\" media=" << seconds(mediaStart) << "-" << seconds(mediaStop);
    }
    if (type == TIMELINE_MAJOR_TYPE_EFFECT)
        out << " priority=" << priority;
    CComQIPtr<IAMTimelineTrans> transition(node);
    BOOL swap = FALSE;
    if (transition && SUCCEEDED(transition->GetSwapInputs(&swap)) && swap)
        out << " swap";
    GUID component = GUID_NULL;
    if (SUCCEEDED(node->GetSubObjectGUID(&component)) && component != GUID_NULL)
        out << " " << guidToText(component);
    out << "\n";
    for (const DesProperty& property : propertiesOf(node)) {
        out << std::string(2 * static_cast<size_t>(depth) + 2, ' ') << "." << wideToUtf8(property.name);
        for (const DesKey& key : property.keys)
            out << " " << keyText(key);
        out << "\n";
    }
    for (const auto& layer : layersOf(node))
        outlineNode(timeline, layer, depth + 1, 0, out);
    for (const auto& child : sourcesOf(node))
        outlineNode(timeline, child, depth + 1, 0, out);
    CComQIPtr<IAMTimelineEffectable> effectable(node);
    NodeList effects = effectsOf(node);
    for (size_t i = 0; i < effects.size(); ++i) {
        LONG effectPriority = 0;
        effectable->GetEffectPriority(&effectPriority, static_cast<LONG>(i));
        outlineNode(timeline, effects[i], depth + 1, effectPriority, out);
    }
    for (const auto& child : transitionsOf(node))
        outlineNode(timeline, child, depth + 1, 0, out);
}

} // namespace

std::string seconds(REFERENCE_TIME time)
{
    return number(static_cast<double>(time) / 1e7);
}

NodeList groupsOf(IAMTimeline* timeline)
{
    NodeList groups;
    LONG count = 0;
    timeline->GetGroupCount(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IAMTimelineObj> group;
        if (SUCCEEDED(timeline->GetGroup(&group, i)))
            groups.push_back(group);
    }
    return groups;
}

NodeList layersOf(IUnknown* composition)
{
    NodeList layers;
    CComQIPtr<IAMTimelineComp> comp(composition);
    if (!comp)
        return layers;
    CComPtr<IAMTimelineObj> current;
    for (;;) {
        CComPtr<IAMTimelineObj> next;
        if (comp->GetNextVTrack(current, &next) != S_OK || !next)
            break;
        layers.push_back(next);
        current = next;
    }
    return layers;
}

NodeList sourcesOf(IUnknown* track)
{
    return collect<IAMTimelineTrack>(track, &IAMTimelineTrack::GetSourcesCount,
                                     [](IAMTimelineTrack* t, LONG i, IAMTimelineObj** out) {
                                         return t->GetSource(i, out);
                                     });
}

NodeList effectsOf(IUnknown* node)
{
    return collect<IAMTimelineEffectable>(node, &IAMTimelineEffectable::EffectGetCount,
                                          [](IAMTimelineEffectable* e, LONG i, IAMTimelineObj** out) {
                                              return e->GetEffect(out, i);
                                          });
}

NodeList transitionsOf(IUnknown* node)
{
    return collect<IAMTimelineTransable>(node, &IAMTimelineTransable::TransGetCount,
                                         [](IAMTimelineTransable* t, LONG i, IAMTimelineObj** out) {
                                             return t->GetTransition(out, i);
                                         });
}

bool hasPropertySetter(IAMTimelineObj* node)
{
    CComPtr<IPropertySetter> setter;
    return node->GetPropertySetter(&setter) == S_OK && setter;
}

std::vector<DesProperty> propertiesOf(IAMTimelineObj* node)
{
    std::vector<DesProperty> properties;
    CComPtr<IPropertySetter> setter;
    if (node->GetPropertySetter(&setter) != S_OK || !setter)
        return properties;
    LONG count = 0;
    DEXTER_PARAM* params = nullptr;
    DEXTER_VALUE* values = nullptr;
    if (FAILED(setter->GetProps(&count, &params, &values)))
        return properties;
    const DEXTER_VALUE* value = values;
    for (LONG p = 0; p < count; ++p) {
        DesProperty property{params[p].Name ? std::u16string(params[p].Name) : std::u16string(), {}};
        for (LONG v = 0; v < params[p].nValues; ++v, ++value) {
            DesKey key{value->v.vt, 0.0, {}, value->rt, value->dwInterp};
            if (value->v.vt == VT_I4)
                key.number = value->v.lVal;
            else if (value->v.vt == VT_R4)
                key.number = value->v.fltVal;
            else if (value->v.vt == VT_R8)
                key.number = value->v.dblVal;
            else if (value->v.vt == VT_BSTR && value->v.bstrVal)
                key.text = value->v.bstrVal;
            property.keys.push_back(key);
        }
        properties.push_back(property);
    }
    setter->FreeProps(count, params, values);
    return properties;
}

std::string outline(IAMTimeline* timeline)
{
    std::ostringstream out;
    for (const auto& group : groupsOf(timeline))
        outlineNode(timeline, group, 0, 0, out);
    return out.str();
}
