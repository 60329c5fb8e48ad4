// How the engine gives editing-services nodes their properties: a builder that
// collects the keyed values of one property after another into a property
// setter, the keyframe lists of the effect parameters, and the conversion of
// engine seconds into the services' 100-nanosecond time.
#pragma once

#include "platform/bstr.h"
#include "platform/comptr.h"
#include "platform/des.h"

#include <string>
#include <vector>

// Engine seconds as 100-nanosecond units, truncated toward zero. (The product is
// exact in double precision for every float.) Times beyond the 64-bit range are
// clamped, and a NaN gives 0.
REFERENCE_TIME secondsToRefTime(float seconds);
// A count of 100-nanosecond units, truncated and clamped in the same way.
REFERENCE_TIME ticksToRefTime(double ticks);

// One key of a keyframe list: from `time` on the property has `value`, reached by
// linear interpolation from the previous key or by a jump.
template <class Value>
struct ParamKey {
    bool interpolate;
    REFERENCE_TIME time;
    Value value;
};

using IntKeys = std::vector<ParamKey<LONG>>;
using FloatKeys = std::vector<ParamKey<float>>;
// A key's string may be null, which differs from an empty one.
using StringKeys = std::vector<ParamKey<CComBSTR>>;

// A span in seconds.
struct TimeRange {
    double start;
    double stop;

    void clear();
};

namespace destl {

// Collects the properties of one node and hands them to one property setter,
// which commit() attaches to the node. When the node is missing or the setter
// cannot be created, every operation returns that failure and writes nothing.
class ParamProperties {
public:
    explicit ParamProperties(IAMTimelineObj* node);
    ~ParamProperties();
    ParamProperties(const ParamProperties&) = delete;
    ParamProperties& operator=(const ParamProperties&) = delete;

    // Each begins a new property with its first value at time 0, after handing
    // the property under way to the setter.
    HRESULT beginString(const std::u16string& name, const OLECHAR* value);
    HRESULT beginInt(const std::u16string& name, LONG value);
    HRESULT beginFloat(const std::u16string& name, float value);
    HRESULT beginDouble(const std::u16string& name, double value);

    // Each appends one value to the property under way.
    HRESULT addString(REFERENCE_TIME time, const OLECHAR* value, bool interpolate);
    HRESULT addInt(REFERENCE_TIME time, LONG value, bool interpolate);
    HRESULT addFloat(REFERENCE_TIME time, float value, bool interpolate);
    HRESULT addDouble(REFERENCE_TIME time, double value, bool interpolate);

    // Hands the property under way to the setter (the values stay counted).
    HRESULT flush();
    // Hands over the last property and attaches the setter to the node; does
    // nothing when no property was ever begun.
    void commit();

private:
    // Hands over the property under way and starts the next one empty.
    HRESULT startProperty(const std::u16string& propertyName);
    // The next entry of the property under way, with its time and interpolation
    // set (the array grows when it is full); null without a setter.
    VARIANT* appendValue(REFERENCE_TIME time, bool interpolate);

    CComPtr<IAMTimelineObj> target_;
    CComPtr<IPropertySetter> setter_;
    // Why there is no setter to write to; S_OK while there is one.
    HRESULT unusable_ = S_OK;
    std::u16string name_;
    int count_ = 0;
    // Grows to 260 entries at the first value and doubles whenever it is full.
    std::vector<DEXTER_VALUE> values_;
    // How many entries were ever used.
    size_t filled_ = 0;
};

// Keyed writes of one property from a keyframe list. An empty list writes
// nothing and gives false; a single key equal to the default writes nothing
// and gives true; otherwise the property begins with the first key's value at
// time 0 and every further key follows with its own time and interpolation.
bool writeKeyedString(ParamProperties& properties, const std::u16string& name, const StringKeys& keys,
                      const std::u16string& defaultValue);
bool writeKeyedInt(ParamProperties& properties, const std::u16string& name, const IntKeys& keys, LONG defaultValue);
bool writeKeyedFloat(ParamProperties& properties, const std::u16string& name, const FloatKeys& keys,
                     float defaultValue);

// Appends a key at `seconds`; a time of exactly 0 first empties the list and
// always jumps.
template <class Value>
void addKeyframe(std::vector<ParamKey<Value>>& keys, Value value, float seconds, bool interpolate)
{
    if (seconds == 0.0f) {
        keys.clear();
        keys.push_back(ParamKey<Value>{false, 0, std::move(value)});
        return;
    }
    keys.push_back(ParamKey<Value>{interpolate, secondsToRefTime(seconds), std::move(value)});
}

// The frame size of the timeline's first group. E_POINTER for a null timeline
// or a group without a format block, E_FAIL when the block is not a video
// format (an audio group comes first in an audio-only timeline).
HRESULT getOutputFrameSize(IAMTimeline* timeline, int* width, int* height);

} // namespace destl
