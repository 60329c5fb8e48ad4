// The timeline editing services: a timeline of groups, compositions, tracks,
// sources, effects and transitions, with property setters holding keyed values.
// The writer builds timelines through these interfaces; the test host saves and
// checks them through the same interfaces (including the read-back calls), so a
// timeline made in one module can be read in another.
//
// Times are 100-nanosecond units (REFERENCE_TIME) or seconds (REFTIME); the
// "2" forms take seconds. Effect and transition times are relative to the parent.
#pragma once

#include "platform/mediatype.h"
#include "platform/variant.h"

inline constexpr CLSID CLSID_AMTimeline{0x78530B75, 0x61F9, 0x11D2, {0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02}};
inline constexpr CLSID CLSID_PropertySetter{0xADF95821, 0xDED7, 0x11D2, {0xAC, 0xBE, 0x00, 0x80, 0xC7, 0x5E, 0x24, 0x6E}};
inline constexpr CLSID CLSID_ColorSource{0x0CFDD070, 0x581A, 0x11D2, {0x9E, 0xE6, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
inline constexpr CLSID CLSID_AudMixer{0x036A9790, 0xC153, 0x11D2, {0x9E, 0xF7, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// 100-nanosecond units in one second.
constexpr REFERENCE_TIME kTicksPerSecond = 10000000;
// The longest time a timeline holds, in 100-nanosecond units and in seconds:
// clear of the 64-bit limit (about 9.22e18 units), so that no rounding near it
// overflows.
constexpr double kMaxTimelineTicks = 9.2e18;
constexpr double kMaxTimelineSeconds = kMaxTimelineTicks / kTicksPerSecond;
// The priority that puts an inserted track or effect after those already there.
constexpr LONG kAppend = -1;

enum TIMELINE_MAJOR_TYPE : int32_t {
    TIMELINE_MAJOR_TYPE_COMPOSITE = 1,
    TIMELINE_MAJOR_TYPE_TRACK = 2,
    TIMELINE_MAJOR_TYPE_SOURCE = 4,
    TIMELINE_MAJOR_TYPE_TRANSITION = 8,
    TIMELINE_MAJOR_TYPE_EFFECT = 16,
    TIMELINE_MAJOR_TYPE_GROUP = 128,
};

constexpr DWORD DEXTERF_JUMP = 0;
constexpr DWORD DEXTERF_INTERPOLATE = 1;

// One property of a component: its name and how many keyed values follow.
struct DEXTER_PARAM {
    BSTR Name;
    DISPID dispID;
    LONG nValues;
};

// One keyed value: from time rt on, the property has value v (jumping to it or
// interpolating towards it from the previous key).
struct DEXTER_VALUE {
    VARIANT v;
    REFERENCE_TIME rt;
    DWORD dwInterp;
};

struct IPropertySetter;

struct IAMTimelineObj : IUnknown {
    virtual HRESULT GetStartStop(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
    virtual HRESULT GetStartStop2(REFTIME* start, REFTIME* stop) = 0;
    virtual HRESULT SetStartStop(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
    virtual HRESULT SetStartStop2(REFTIME start, REFTIME stop) = 0;
    virtual HRESULT GetTimelineType(TIMELINE_MAJOR_TYPE* type) = 0;
    // The component (effect, transition or generated source) by class identifier.
    virtual HRESULT GetSubObjectGUID(GUID* clsid) = 0;
    virtual HRESULT SetSubObjectGUID(GUID clsid) = 0;
    // Braced text in any letter case; bad text fails and changes nothing.
    virtual HRESULT SetSubObjectGUIDB(BSTR clsidText) = 0;
    virtual HRESULT GetUserID(LONG* id) = 0;
    virtual HRESULT SetUserID(LONG id) = 0;
    virtual HRESULT GetPropertySetter(IPropertySetter** setter) = 0;
    // Keeps a reference; replaces any setter given before.
    virtual HRESULT SetPropertySetter(IPropertySetter* setter) = 0;
};

struct IAMTimeline : IUnknown {
    virtual HRESULT CreateEmptyNode(IAMTimelineObj** node, TIMELINE_MAJOR_TYPE type) = 0;
    virtual HRESULT AddGroup(IAMTimelineObj* group) = 0;
    virtual HRESULT GetGroupCount(LONG* count) = 0;
    // Group 0 is the first group added.
    virtual HRESULT GetGroup(IAMTimelineObj** group, LONG index) = 0;
    virtual HRESULT SetDefaultFPS(double fps) = 0;
    virtual HRESULT GetDefaultFPS(double* fps) = 0;
};

struct IAMTimelineGroup : IUnknown {
    // Both copy deeply; GetMediaType fills a caller's record that it must free.
    virtual HRESULT SetMediaType(AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT SetOutputFPS(double fps) = 0;
    virtual HRESULT GetOutputFPS(double* fps) = 0;
    virtual HRESULT SetPreviewMode(BOOL preview) = 0;
    virtual HRESULT GetPreviewMode(BOOL* preview) = 0;
    virtual HRESULT SetOutputBuffering(int frames) = 0;
    virtual HRESULT GetOutputBuffering(int* frames) = 0;
};

// Compositions and groups hold tracks and nested compositions in layer order.
struct IAMTimelineComp : IUnknown {
    // Priority -1 appends.
    virtual HRESULT VTrackInsBefore(IAMTimelineObj* layer, LONG priority) = 0;
    virtual HRESULT VTrackGetCount(LONG* count) = 0;
    // From null, the first layer; S_FALSE and null after the last.
    virtual HRESULT GetNextVTrack(IAMTimelineObj* current, IAMTimelineObj** next) = 0;
    // Layers of the type below this composition: direct ones in `count`, all
    // nested ones in `countWithComps`.
    virtual HRESULT GetCountOfType(LONG* count, LONG* countWithComps, TIMELINE_MAJOR_TYPE type) = 0;
    // The index-th layer of the type, counting nested layers in pre-order.
    virtual HRESULT GetRecursiveLayerOfType(IAMTimelineObj** layer, LONG index, TIMELINE_MAJOR_TYPE type) = 0;
};

struct IAMTimelineTrack : IUnknown {
    virtual HRESULT SrcAdd(IAMTimelineObj* source) = 0;
    virtual HRESULT GetSourcesCount(LONG* count) = 0;
    // Sources in the order they were added.
    virtual HRESULT GetSource(LONG index, IAMTimelineObj** source) = 0;
};

struct IAMTimelineSrc : IUnknown {
    virtual HRESULT SetMediaName(BSTR name) = 0;
    virtual HRESULT GetMediaName(BSTR* name) = 0;
    virtual HRESULT SetMediaTimes(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
    virtual HRESULT GetMediaTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
};

struct IAMTimelineEffectable : IUnknown {
    // Priority -1 appends after the existing effects.
    virtual HRESULT EffectInsBefore(IAMTimelineObj* effect, LONG priority) = 0;
    virtual HRESULT EffectGetCount(LONG* count) = 0;
    virtual HRESULT GetEffect(IAMTimelineObj** effect, LONG index) = 0;
    // The priority the index-th effect was inserted with (-1 when appended so).
    virtual HRESULT GetEffectPriority(LONG* priority, LONG index) = 0;
};

struct IAMTimelineTransable : IUnknown {
    virtual HRESULT TransAdd(IAMTimelineObj* transition) = 0;
    virtual HRESULT TransGetCount(LONG* count) = 0;
    virtual HRESULT GetTransition(IAMTimelineObj** transition, LONG index) = 0;
};

struct IAMTimelineTrans : IUnknown {
    virtual HRESULT SetSwapInputs(BOOL swap) = 0;
    virtual HRESULT GetSwapInputs(BOOL* swap) = 0;
};

struct IPropertySetter : IUnknown {
    // Copies the name and the nValues values; the caller keeps its own.
    virtual HRESULT AddProp(DEXTER_PARAM param, DEXTER_VALUE* values) = 0;
    // Copies of every property in the order added; free them with FreeProps.
    virtual HRESULT GetProps(LONG* count, DEXTER_PARAM** params, DEXTER_VALUE** values) = 0;
    virtual HRESULT FreeProps(LONG count, DEXTER_PARAM* params, DEXTER_VALUE* values) = 0;
    virtual HRESULT ClearProps() = 0;
};

KX_DEFINE_IID(IAMTimeline, 0x78530B74, 0x61F9, 0x11D2, 0x8C, 0xAD, 0x00, 0xA0, 0x24, 0x58, 0x09, 0x02);
KX_DEFINE_IID(IPropertySetter, 0xAE9472BD, 0xB0C3, 0x11D2, 0x8D, 0x24, 0x00, 0xA0, 0xC9, 0x44, 0x1E, 0x20);
KX_DEFINE_IID(IAMTimelineObj, 0x1101FFA2, 0x0083, 0x45AD, 0xAB, 0x4C, 0x30, 0x5D, 0xD3, 0x75, 0xDF, 0xF6);
KX_DEFINE_IID(IAMTimelineGroup, 0x4F17D6AE, 0x9C4F, 0x4357, 0xAB, 0x83, 0xA6, 0xB2, 0xFF, 0x81, 0x03, 0x06);
KX_DEFINE_IID(IAMTimelineComp, 0xDC4A30D7, 0xCD07, 0x4E80, 0x9D, 0x60, 0xD9, 0x1E, 0x8A, 0xB8, 0x76, 0xEB);
KX_DEFINE_IID(IAMTimelineTrack, 0x61726DCD, 0xD894, 0x4A1C, 0xA5, 0xF8, 0x38, 0x25, 0x74, 0x0C, 0xD5, 0x77);
KX_DEFINE_IID(IAMTimelineSrc, 0x9C910AD4, 0x06DF, 0x44AF, 0x94, 0x31, 0xCC, 0x08, 0x3D, 0x85, 0x0D, 0x40);
KX_DEFINE_IID(IAMTimelineEffectable, 0x40A32823, 0xE2FA, 0x4CCE, 0x8A, 0xDC, 0x99, 0xD1, 0xD8, 0x33, 0xC9, 0x1F);
KX_DEFINE_IID(IAMTimelineTransable, 0x48AFD147, 0xC0BD, 0x414A, 0x8E, 0xD3, 0x29, 0xAD, 0xF0, 0x4D, 0xAA, 0xA1);
KX_DEFINE_IID(IAMTimelineTrans, 0xBB622762, 0xC473, 0x46FB, 0x97, 0x60, 0x6A, 0x3C, 0xE0, 0x5B, 0x3A, 0x1E);
