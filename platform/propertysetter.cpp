/*
 * Keeps, per object, a list of named properties, each with its keyed values held as deep copies,
 * and hands them back as arrays allocated with CoTaskMemAlloc. AddProp copies a caller's record
 * into a Property that owns its variants, so a failure part-way drops that whole property.
 * GetProps flattens the list into one DEXTER_PARAM array and one DEXTER_VALUE array, each
 * property's values following the previous property's, and freeProps walks the same layout to
 * release them. Each method asks injectedTimelineFailure first, which can make it fail before the
 * stored properties are touched.
 */
#include "platform/propertysetter.h"

#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comobject.h"
#include "platform/timelinefailure.h"
#include "platform/widestring.h"

#include <numeric>
#include <string>
#include <vector>

namespace {

// One property: its name and its keyed values, whose variants it owns.
struct Property {
    std::u16string name;
    DISPID dispID = 0;
    std::vector<DEXTER_VALUE> values;

    // Move-only: the destructor clears every variant, so a copy would leave two owners clearing
    // the same strings.
    Property() = default;
    Property(Property&&) = default;
    Property& operator=(Property&&) = default;
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property()
    {
        for (DEXTER_VALUE& value : values)
            VariantClear(&value.v);
    }
};

// Copies one keyed value into a record that holds nothing.
HRESULT copyValue(DEXTER_VALUE& dest, const DEXTER_VALUE& src)
{
    // Rejecting here leaves dest as the caller prepared it (value-initialized in AddProp,
    // VariantInit in copyProperty), so clearing it later is harmless.
    if (src.dwInterp != DEXTERF_JUMP && src.dwInterp != DEXTERF_INTERPOLATE)
        return E_INVALIDARG;
    VariantInit(&dest.v);
    dest.rt = src.rt;
    dest.dwInterp = src.dwInterp;
    return VariantCopy(&dest.v, &src.v);
}

// The values array holds the records of all params back to back, so its length is the sum of their
// nValues: two params with 2 and 3 values mean variants 0 to 4 are cleared.
void freeProps(LONG count, DEXTER_PARAM* params, DEXTER_VALUE* values)
{
    LONG valueCount = 0;
    for (LONG i = 0; params && i < count; ++i) {
        SysFreeString(params[i].Name);
        valueCount += params[i].nValues;
    }
    for (LONG i = 0; values && i < valueCount; ++i)
        VariantClear(&values[i].v);
    CoTaskMemFree(params);
    CoTaskMemFree(values);
}

class PropertySetter final : public ComObject<PropertySetter, IPropertySetter> {
public:
    HRESULT AddProp(DEXTER_PARAM param, DEXTER_VALUE* values) override
    {
        if (HRESULT hr = injectedTimelineFailure("AddProp", 0); FAILED(hr))
            return hr;
        // A zero-value property may pass a null values pointer.
        if (!param.Name || (param.nValues > 0 && !values))
            return E_POINTER;
        if (param.nValues < 0)
            return E_INVALIDARG;
        Property property;
        property.name.assign(param.Name, wideLength(param.Name));
        property.dispID = param.dispID;
        property.values.reserve(static_cast<size_t>(param.nValues));
        for (LONG i = 0; i < param.nValues; ++i) {
            // emplace_back value-initializes the record, so one left unfilled by a failed copy
            // holds an empty variant that the destructor can clear.
            property.values.emplace_back();
            if (HRESULT hr = copyValue(property.values.back(), values[i]); FAILED(hr))
                return hr;
        }
        // Reached only once every value copied, so the list never holds a half-made property.
        properties_.push_back(std::move(property));
        return S_OK;
    }

    HRESULT GetProps(LONG* count, DEXTER_PARAM** params, DEXTER_VALUE** values) override
    {
        if (!count || !params || !values)
            return E_POINTER;
        *count = 0;
        *params = nullptr;
        *values = nullptr;
        if (HRESULT hr = injectedTimelineFailure("GetProps", 0); FAILED(hr))
            return hr;
        if (properties_.empty())
            return S_OK;
        size_t valueCount = std::accumulate(properties_.begin(), properties_.end(), size_t{0},
                                            [](size_t n, const Property& p) { return n + p.values.size(); });
        // Both arrays are allocated before anything is copied; if either is missing, the loop
        // below does nothing and both are freed.
        auto* outParams = static_cast<DEXTER_PARAM*>(CoTaskMemAlloc(properties_.size() * sizeof(DEXTER_PARAM)));
        auto* outValues = static_cast<DEXTER_VALUE*>(CoTaskMemAlloc(valueCount * sizeof(DEXTER_VALUE)));
        HRESULT hr = outParams && outValues ? S_OK : E_OUTOFMEMORY;
        LONG filled = 0;
        DEXTER_VALUE* next = outValues;
        for (const Property& property : properties_) {
            if (FAILED(hr))
                break;
            // filled counts this record even when its copy failed, so that freeProps releases the
            // name and values it did make.
            hr = copyProperty(property, outParams[filled], next);
            ++filled;
            // The next property's values start right after this one's.
            next += property.values.size();
        }
        if (FAILED(hr)) {
            freeProps(filled, outParams, outValues);
            return hr;
        }
        *count = filled;
        *params = outParams;
        *values = outValues;
        return S_OK;
    }

    HRESULT FreeProps(LONG count, DEXTER_PARAM* params, DEXTER_VALUE* values) override
    {
        if (HRESULT hr = injectedTimelineFailure("FreeProps", 0); FAILED(hr))
            return hr;
        freeProps(count, params, values);
        return S_OK;
    }

    HRESULT ClearProps() override
    {
        if (HRESULT hr = injectedTimelineFailure("ClearProps", 0); FAILED(hr))
            return hr;
        // Each Property's destructor clears its variants.
        properties_.clear();
        return S_OK;
    }

private:
    // Fills one returned record and its values; what it made is freed with the
    // record, even when a copy failed half-way (the values are zeroed first).
    static HRESULT copyProperty(const Property& property, DEXTER_PARAM& param, DEXTER_VALUE* values)
    {
        param.dispID = property.dispID;
        param.nValues = static_cast<LONG>(property.values.size());
        for (size_t i = 0; i < property.values.size(); ++i)
            VariantInit(&values[i].v);
        param.Name = SysAllocStringLen(property.name.data(), static_cast<UINT>(property.name.size()));
        if (!param.Name)
            return E_OUTOFMEMORY;
        for (size_t i = 0; i < property.values.size(); ++i)
            if (HRESULT hr = copyValue(values[i], property.values[i]); FAILED(hr))
                return hr;
        return S_OK;
    }

    std::vector<Property> properties_;
};

} // namespace

HRESULT createPropertySetter(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The environment's failure settings are taken in before the creation itself can be made to
    // fail.
    applyTimelineFailuresFromEnvironment();
    if (HRESULT hr = injectedTimelineFailure("CoCreateInstance:PropertySetter", 0); FAILED(hr))
        return hr;
    return createComObject<PropertySetter>(outer, riid, object);
}
