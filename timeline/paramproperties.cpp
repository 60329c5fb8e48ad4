/*
 * Implements the property builder, the keyframe writers and the seconds-to-time conversion.
 * ParamProperties creates one property setter per node. A begin call flushes the property under
 * way, restarts the value count, and appends the first value at time 0; add calls append more
 * DEXTER_VALUE entries. flush passes the entries to AddProp and clears their variants, and commit
 * flushes the last property before attaching the setter to the node. The writeKeyed functions
 * drive this sequence from keyframe lists, skipping a lone default key.
 */
#include "timeline/paramproperties.h"

#include "platform/combase.h"
#include "timeline/desnode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kInitialValueCount = 260;

template <class Value>
bool isSingleDefaultKey(const std::vector<ParamKey<Value>>& keys, const Value& defaultValue)
{
    // The comparison is exact, so a float key differing from the default in its last bit is still
    // written.
    return keys.size() == 1 && keys.front().value == defaultValue;
}

} // namespace

REFERENCE_TIME secondsToRefTime(float seconds)
{
    // The float is widened before multiplying, so 1.5 seconds gives exactly 15000000 units.
    return ticksToRefTime(static_cast<double>(seconds) * static_cast<double>(kTicksPerSecond));
}

REFERENCE_TIME ticksToRefTime(double ticks)
{
    if (std::isnan(ticks))
        return 0;
    // This bound is 2^63. At or beyond it a cast to 64 bits cannot be represented, so the value is
    // clamped.
    if (ticks >= 9.2233720368547758e18)
        return INT64_MAX;
    if (ticks <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<REFERENCE_TIME>(ticks);
}

void TimeRange::clear()
{
    start = 0.0;
    stop = 0.0;
}

namespace destl {

ParamProperties::ParamProperties(IAMTimelineObj* node) : target_(node)
{
    if (!target_) {
        unusable_ = E_POINTER;
        return;
    }
    // Any creation failure is kept in unusable_ and returned by every later operation.
    HRESULT hr = CoCreateInstance(CLSID_PropertySetter, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertySetter,
                                  reinterpret_cast<void**>(&setter_));
    if (FAILED(hr))
        unusable_ = hr;
    else if (!setter_)
        unusable_ = E_POINTER;
}

// Values appended but never handed over still own their strings.
ParamProperties::~ParamProperties()
{
    // Entries up to filled_ are cleared, so strings appended but never flushed are released.
    // Entries already cleared are VT_EMPTY, and clearing them again is harmless.
    for (size_t i = 0; i < filled_; ++i)
        VariantClear(&values_[i].v);
}

HRESULT ParamProperties::startProperty(const std::u16string& propertyName)
{
    if (FAILED(unusable_))
        return unusable_;
    // The previous property is handed over before count_ is reset; otherwise its values would be
    // overwritten by the new property.
    flush();
    count_ = 0;
    name_ = propertyName;
    return S_OK;
}

VARIANT* ParamProperties::appendValue(REFERENCE_TIME time, bool interpolate)
{
    if (FAILED(unusable_))
        return nullptr;
    if (static_cast<size_t>(count_) == values_.size())
        values_.resize(values_.empty() ? kInitialValueCount : values_.size() * 2);
    DEXTER_VALUE& entry = values_[static_cast<size_t>(count_)];
    ++count_;
    filled_ = std::max(filled_, static_cast<size_t>(count_));
    // Clears whatever a reused slot still holds before its fields are rewritten.
    VariantClear(&entry.v);
    entry.rt = time;
    entry.dwInterp = interpolate ? DEXTERF_INTERPOLATE : DEXTERF_JUMP;
    return &entry.v;
}

HRESULT ParamProperties::beginString(const std::u16string& propertyName, const OLECHAR* value)
{
    HRESULT hr = startProperty(propertyName);
    // The first value always sits at time 0 and jumps.
    return FAILED(hr) ? hr : addString(0, value, false);
}

HRESULT ParamProperties::beginInt(const std::u16string& propertyName, LONG value)
{
    HRESULT hr = startProperty(propertyName);
    return FAILED(hr) ? hr : addInt(0, value, false);
}

HRESULT ParamProperties::beginFloat(const std::u16string& propertyName, float value)
{
    HRESULT hr = startProperty(propertyName);
    return FAILED(hr) ? hr : addFloat(0, value, false);
}

HRESULT ParamProperties::beginDouble(const std::u16string& propertyName, double value)
{
    HRESULT hr = startProperty(propertyName);
    return FAILED(hr) ? hr : addDouble(0, value, false);
}

HRESULT ParamProperties::addString(REFERENCE_TIME time, const OLECHAR* value, bool interpolate)
{
    VARIANT* v = appendValue(time, interpolate);
    // Returns the stored failure when there is no setter.
    if (!v)
        return unusable_;
    v->vt = VT_BSTR;
    v->bstrVal = SysAllocString(value);
    return S_OK;
}

HRESULT ParamProperties::addInt(REFERENCE_TIME time, LONG value, bool interpolate)
{
    VARIANT* v = appendValue(time, interpolate);
    if (!v)
        return unusable_;
    v->vt = VT_I4;
    v->lVal = value;
    return S_OK;
}

HRESULT ParamProperties::addFloat(REFERENCE_TIME time, float value, bool interpolate)
{
    VARIANT* v = appendValue(time, interpolate);
    if (!v)
        return unusable_;
    v->vt = VT_R4;
    v->fltVal = value;
    return S_OK;
}

HRESULT ParamProperties::addDouble(REFERENCE_TIME time, double value, bool interpolate)
{
    VARIANT* v = appendValue(time, interpolate);
    if (!v)
        return unusable_;
    v->vt = VT_R8;
    v->dblVal = value;
    return S_OK;
}

HRESULT ParamProperties::flush()
{
    if (FAILED(unusable_))
        return unusable_;
    if (count_ == 0)
        return S_OK;
    // The name is converted to a BSTR that lives until AddProp returns.
    const CComBSTR name(name_);
    HRESULT hr = setter_->AddProp(DEXTER_PARAM{name.m_str, 0, count_}, values_.data());
    // The variants are cleared whether or not AddProp succeeded, so each string is released here
    // exactly once.
    for (int i = 0; i < count_; ++i)
        VariantClear(&values_[static_cast<size_t>(i)].v);
    return hr;
}

void ParamProperties::commit()
{
    // A property that was begun always has at least its first value, so count_ is 0 only when
    // nothing was begun.
    if (FAILED(unusable_) || count_ == 0)
        return;
    flush();
    target_->SetPropertySetter(setter_);
}

bool writeKeyedString(ParamProperties& properties, const std::u16string& name, const StringKeys& keys,
                      const std::u16string& defaultValue)
{
    if (keys.empty())
        return false;
    const CComBSTR& single = keys.front().value;
    // A null first string never counts as the default, so it is still written.
    if (keys.size() == 1 && single.m_str && single.str() == defaultValue)
        return true;
    // The first key's own time is ignored; its value goes in at time 0.
    properties.beginString(name, keys.front().value);
    for (size_t i = 1; i < keys.size(); ++i)
        properties.addString(keys[i].time, keys[i].value, keys[i].interpolate);
    return true;
}

bool writeKeyedInt(ParamProperties& properties, const std::u16string& name, const IntKeys& keys, LONG defaultValue)
{
    if (keys.empty())
        return false;
    if (isSingleDefaultKey(keys, defaultValue))
        return true;
    properties.beginInt(name, keys.front().value);
    for (size_t i = 1; i < keys.size(); ++i)
        properties.addInt(keys[i].time, keys[i].value, keys[i].interpolate);
    return true;
}

bool writeKeyedFloat(ParamProperties& properties, const std::u16string& name, const FloatKeys& keys,
                     float defaultValue)
{
    if (keys.empty())
        return false;
    if (isSingleDefaultKey(keys, defaultValue))
        return true;
    properties.beginFloat(name, keys.front().value);
    for (size_t i = 1; i < keys.size(); ++i)
        properties.addFloat(keys[i].time, keys[i].value, keys[i].interpolate);
    return true;
}

HRESULT getOutputFrameSize(IAMTimeline* timeline, int* width, int* height)
{
    if (!timeline || !width || !height)
        return E_POINTER;
    CComPtr<IAMTimelineGroup> group;
    // The type starts zeroed, so freeing it at the end is valid even when the group lookup fails.
    AM_MEDIA_TYPE type{};
    HRESULT hr = firstGroupType(timeline, group, type);
    if (SUCCEEDED(hr)) {
        const VIDEOINFOHEADER* info = videoInfoOf(type);
        // The block is checked first, so a missing block gives E_POINTER rather than E_FAIL.
        if (!type.pbFormat)
            hr = E_POINTER;
        else if (!info)
            hr = E_FAIL;
        else {
            *width = info->bmiHeader.biWidth;
            *height = info->bmiHeader.biHeight;
            hr = S_OK;
        }
    }
    FreeMediaType(type);
    return hr;
}

} // namespace destl
