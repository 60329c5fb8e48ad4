// Writing a multi-property effect onto the node the description's writer made
// for it: the component's name, the node narrowed to the effect's range, the
// picture effect's quality settings, the time properties, the plain properties
// (integers, floats, doubles, strings, each kind in name order), the keyframe
// tables, and then the effect's children as further effects beside it.
//
// Floats and doubles, plain or in tables, go through the value mapping of their
// name, stretched to the output frame; a pixel mapping writes whole pixels.
#include "timeline/mpeffectparam.h"

#include "platform/codepage.h"
#include "timeline/clsids.h"
#include "timeline/desnode.h"
#include "timeline/hostcomponents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using destl::ParamProperties;

// The aspect code of a 16:9 picture.
constexpr int kWideAspectCode = 1;
// A string property by this name replaces the picture effect's file path.
constexpr char kPictureFileParam[] = "PictureFile";

// The output frame that pixel mappings stretch to; 0 x 0 when the timeline has
// no video format.
struct Frame {
    int width = 0;
    int height = 0;
    // The square root of width times height.
    double size = 0.0;
};

Frame outputFrame(IAMTimeline* timeline)
{
    Frame frame;
    destl::getOutputFrameSize(timeline, &frame.width, &frame.height);
    frame.size = std::sqrt(static_cast<double>(static_cast<int64_t>(frame.width) * frame.height));
    return frame;
}

std::u16string propertyName(const std::string& name)
{
    return codePageToWide(CP_ACP, name);
}

// A whole number of pixels: truncated toward zero and clamped to the 32-bit
// range; 0 for a value that is not a number.
LONG truncateToLong(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (value <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<LONG>(value);
}

// A key time: the unit (100-ns units per row time unit) times the row's time.
REFERENCE_TIME keyTime(REFERENCE_TIME unit, float time)
{
    return ticksToRefTime(static_cast<double>(unit) * time);
}

void beginValue(ParamProperties& properties, const std::u16string& name, LONG value)
{
    properties.beginInt(name, value);
}

void beginValue(ParamProperties& properties, const std::u16string& name, float value)
{
    properties.beginFloat(name, value);
}

void beginValue(ParamProperties& properties, const std::u16string& name, double value)
{
    properties.beginDouble(name, value);
}

void beginValue(ParamProperties& properties, const std::u16string& name, const OLECHAR* value)
{
    properties.beginString(name, value);
}

void addValue(ParamProperties& properties, REFERENCE_TIME time, LONG value, bool interpolate)
{
    properties.addInt(time, value, interpolate);
}

void addValue(ParamProperties& properties, REFERENCE_TIME time, float value, bool interpolate)
{
    properties.addFloat(time, value, interpolate);
}

void addValue(ParamProperties& properties, REFERENCE_TIME time, double value, bool interpolate)
{
    properties.addDouble(time, value, interpolate);
}

void addValue(ParamProperties& properties, REFERENCE_TIME time, const OLECHAR* value, bool interpolate)
{
    properties.addString(time, value, interpolate);
}

ValueMapping frameMapping(const MPEffectParam& effect, const std::string& name, const Frame& frame)
{
    ValueMapping mapping = effect.getMapping(name);
    mapping.scaleToFrame(frame.width, frame.height, frame.size);
    return mapping;
}

template <class Value>
void writeMappedValue(ParamProperties& properties, const std::u16string& name, Value value,
                      const ValueMapping& mapping)
{
    double mapped = mapping.map(value);
    if (mapping.isInteger())
        properties.beginInt(name, truncateToLong(mapped));
    else
        beginValue(properties, name, static_cast<Value>(mapped));
}

// A column as one property: the first row's value at time 0 (whatever that
// row's time), then a key per further row; `interpolating` false makes every
// key a jump.
template <class ValueOf>
void writeRows(ParamProperties& properties, const std::u16string& name, const KeyframeTable& table,
               REFERENCE_TIME unit, ValueOf valueOf, bool interpolating)
{
    const std::vector<KeyframeRow>& rows = table.rows;
    beginValue(properties, name, valueOf(rows.front()));
    for (size_t i = 1; i < rows.size(); ++i)
        addValue(properties, keyTime(unit, rows[i].time), valueOf(rows[i]), interpolating && rows[i].interpolate);
}

template <class Value>
void writeMappedRows(ParamProperties& properties, const std::u16string& name, const KeyframeTable& table,
                     REFERENCE_TIME unit, std::vector<Value> KeyframeRow::*values, size_t index,
                     const ValueMapping& mapping)
{
    auto mapped = [&](const KeyframeRow& row) { return mapping.map((row.*values)[index]); };
    if (mapping.isInteger())
        writeRows(
            properties, name, table, unit, [&](const KeyframeRow& row) { return truncateToLong(mapped(row)); }, true);
    else
        writeRows(
            properties, name, table, unit, [&](const KeyframeRow& row) { return static_cast<Value>(mapped(row)); },
            true);
}

// Every builder gives a first row and one value per column; a table without
// rows, or with rows filled by hand that miss values, is left out rather than
// read past its end.
bool isWritable(const KeyframeTable& table)
{
    if (table.rows.empty() || table.names.size() != table.types.size())
        return false;
    auto columns = [&table](char letter) {
        return static_cast<size_t>(std::count(table.types.begin(), table.types.end(), letter));
    };
    size_t longs = columns('l');
    size_t floats = columns('f');
    size_t doubles = columns('d');
    size_t strings = columns('s') + columns('S');
    return std::all_of(table.rows.begin(), table.rows.end(), [&](const KeyframeRow& row) {
        return row.longValues.size() >= longs && row.floatValues.size() >= floats &&
               row.doubleValues.size() >= doubles && row.stringValues.size() >= strings;
    });
}

// Row times are fractions of the effect's span unless the table gives seconds.
void writeKeyframeTable(ParamProperties& properties, const MPEffectParam& effect, const KeyframeTable& table,
                        const Frame& frame, REFERENCE_TIME spanTicks)
{
    if (!isWritable(table))
        return;
    REFERENCE_TIME unit = table.timesInSeconds ? kTicksPerSecond : spanTicks;
    size_t longIndex = 0;
    size_t floatIndex = 0;
    size_t doubleIndex = 0;
    size_t stringIndex = 0;
    for (size_t column = 0; column < table.types.size(); ++column) {
        const std::string& columnName = table.names[column];
        std::u16string name = propertyName(columnName);
        switch (table.types[column]) {
        case 'l': {
            size_t i = longIndex++;
            writeRows(properties, name, table, unit, [i](const KeyframeRow& row) { return row.longValues[i]; }, true);
            break;
        }
        case 'f':
            writeMappedRows(properties, name, table, unit, &KeyframeRow::floatValues, floatIndex++,
                            frameMapping(effect, columnName, frame));
            break;
        case 'd':
            writeMappedRows(properties, name, table, unit, &KeyframeRow::doubleValues, doubleIndex++,
                            frameMapping(effect, columnName, frame));
            break;
        case 's':
        case 'S': {
            size_t i = stringIndex++;
            auto text = [i](const KeyframeRow& row) -> const OLECHAR* { return row.stringValues[i].m_str; };
            writeRows(properties, name, table, unit, text, false);
            break;
        }
        default:
            break;
        }
    }
}

void writePictureQuality(ParamProperties& properties, const RenderSettings& settings)
{
    properties.beginInt(hostfx::kQuality, settings.preview ? 0 : 1);
    properties.beginFloat(hostfx::kAspectRatio, settings.aspectCode == kWideAspectCode ? 16.0f / 9.0f : 4.0f / 3.0f);
}

void writeTimeProperties(IAMTimeline* timeline, ParamProperties& properties, const MPEffectParam& effect,
                         double span, REFERENCE_TIME spanTicks)
{
    if (effect.writesDuration())
        properties.beginDouble(hostfx::kDuration, span);
    if (effect.writesProgress()) {
        properties.beginDouble(hostfx::kProgress, 0.0);
        properties.addDouble(spanTicks, 1.0, true);
    }
    // The share of the effect one output frame takes; an effect of no length
    // has none.
    float frameDuration = 0.0f;
    if (effect.writesProgressStep() && span > 0.0 && MPEffectParam::getFrameDuration(timeline, &frameDuration))
        properties.beginFloat(hostfx::kProgressStep, static_cast<float>(frameDuration / span));
}

void writePlainProperties(ParamProperties& properties, const MPEffectParam& effect, const Frame& frame)
{
    for (const auto& [name, value] : effect.getLongParams())
        properties.beginInt(propertyName(name), value);
    for (const auto& [name, value] : effect.getFloatParams())
        writeMappedValue(properties, propertyName(name), value, frameMapping(effect, name, frame));
    for (const auto& [name, value] : effect.getDoubleParams())
        writeMappedValue(properties, propertyName(name), value, frameMapping(effect, name, frame));
    for (const auto& [name, value] : effect.getStringParams())
        properties.beginString(propertyName(name), value);
}

// Whether the layer is one of the composition's own layers (the same node).
bool holdsLayer(IAMTimelineComp* composition, IAMTimelineObj* layer)
{
    CComPtr<IAMTimelineObj> current;
    for (;;) {
        CComPtr<IAMTimelineObj> next;
        if (FAILED(composition->GetNextVTrack(current, &next)) || !next)
            return false;
        if (next.p == layer)
            return true;
        current = next;
    }
}

} // namespace

namespace destl {

HRESULT insertTimelineEffect(IAMTimeline* timeline, IAMTimelineObj* parent, double start, double stop,
                             REFCLSID clsid, IAMTimelineObj** out)
{
    if (out)
        *out = nullptr;
    if (!timeline || !parent)
        return E_POINTER;
    CComPtr<IAMTimelineObj> node;
    HRESULT hr = createNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT, node);
    if (SUCCEEDED(hr))
        hr = node->SetSubObjectGUID(clsid);
    if (SUCCEEDED(hr))
        hr = node->SetStartStop2(start, stop);
    CComPtr<IAMTimelineEffectable> effectable;
    if (SUCCEEDED(hr))
        hr = parent->QueryInterface(IID_IAMTimelineEffectable, reinterpret_cast<void**>(&effectable));
    if (SUCCEEDED(hr))
        hr = effectable->EffectInsBefore(node, kAppend);
    if (SUCCEEDED(hr) && out)
        *out = node.Detach();
    return hr;
}

// A layer has one place, so the first composition found holding it is the one;
// the nested compositions are listed in one recursive enumeration.
CComPtr<IAMTimelineComp> findParentComposition(IAMTimelineComp* composition, IAMTimelineObj* layer)
{
    if (!composition || !layer)
        return nullptr;
    if (holdsLayer(composition, layer))
        return composition;
    LONG count = 0;
    LONG nested = 0;
    if (FAILED(composition->GetCountOfType(&count, &nested, TIMELINE_MAJOR_TYPE_COMPOSITE)))
        return nullptr;
    for (LONG i = 0; i < nested; ++i) {
        CComPtr<IAMTimelineObj> node;
        if (FAILED(composition->GetRecursiveLayerOfType(&node, i, TIMELINE_MAJOR_TYPE_COMPOSITE)))
            continue;
        CComQIPtr<IAMTimelineComp> inner(node);
        if (inner && inner.p != composition && holdsLayer(inner, layer))
            return inner;
    }
    return nullptr;
}

} // namespace destl

bool MPEffectParam::getFrameDuration(IAMTimeline* timeline, float* seconds)
{
    if (!timeline || !seconds)
        return false;
    CComPtr<IAMTimelineGroup> group;
    AM_MEDIA_TYPE type{};
    bool found = false;
    if (SUCCEEDED(destl::firstGroupType(timeline, group, type))) {
        // Only a video format has a frame duration (an audio group comes first in
        // an audio-only timeline).
        if (const VIDEOINFOHEADER* info = videoInfoOf(type)) {
            *seconds = static_cast<float>(static_cast<double>(info->AvgTimePerFrame) / kTicksPerSecond);
            found = true;
        }
    }
    FreeMediaType(type);
    return found;
}

HRESULT MPEffectParam::applyToTimeline(IAMTimeline* timeline, IAMTimelineObj* parent, IAMTimelineObj* node,
                                       const RenderSettings& settings)
{
    if (!timeline || !node)
        return E_POINTER;
    node->SetSubObjectGUIDB(CComBSTR(clsidText));
    // Nothing can be timed on a node whose span cannot be read.
    double nodeStart = 0.0;
    double nodeStop = 0.0;
    HRESULT hr = node->GetStartStop2(&nodeStart, &nodeStop);
    if (FAILED(hr))
        return hr;

    destl::ParamProperties properties(node);
    if (clsid_ == CLSID_PictureEffect) {
        if (stringParams_.count(kPictureFileParam) == 0)
            writeFilePath(hostfx::kPictureFile, properties);
        writePictureQuality(properties, settings);
    }

    double nodeSpan = nodeStop - nodeStart;
    double start = nodeStart + nodeSpan * rangeStart_;
    double stop = nodeStart + nodeSpan * rangeEnd_;
    node->SetStartStop2(start, stop);
    double span = stop - start;
    REFERENCE_TIME spanTicks = ticksToRefTime(span * static_cast<double>(kTicksPerSecond));

    Frame frame = outputFrame(timeline);
    writeTimeProperties(timeline, properties, *this, span, spanTicks);
    writePlainProperties(properties, *this, frame);
    for (const KeyframeTable& table : keyframeTables_)
        writeKeyframeTable(properties, *this, table, frame, spanTicks);
    properties.commit();

    if (parent && !children_.empty())
        writeChildren(timeline, parent, nodeStart, nodeStop, settings);
    return S_OK;
}

void MPEffectParam::writeChildren(IAMTimeline* timeline, IAMTimelineObj* parent, double start, double stop,
                                  const RenderSettings& settings)
{
    CComPtr<IAMTimelineObj> target = parent;
    if (transition) {
        CComPtr<IAMTimelineObj> group;
        if (SUCCEEDED(timeline->GetGroup(&group, 0))) {
            CComQIPtr<IAMTimelineComp> groupComposition(group);
            CComQIPtr<IAMTimelineObj> holder(destl::findParentComposition(groupComposition, parent));
            if (holder)
                target = holder;
        }
    }
    for (MPEffectParam& child : children_) {
        CLSID childClsid = GUID_NULL;
        CComPtr<IAMTimelineObj> childNode;
        // A child that cannot be inserted is left out; the others still are.
        if (FAILED(CLSIDFromString(child.clsidText.c_str(), &childClsid)) ||
            FAILED(destl::insertTimelineEffect(timeline, target, start, stop, childClsid, &childNode)))
            continue;
        child.applyToTimeline(timeline, target, childNode, settings);
    }
}
