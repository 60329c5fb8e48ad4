/*
 * Implements the in-memory timeline: Timeline owns the groups, and one TimelineNode class stands
 * for every node type, answering only the interfaces its type allows. CreateEmptyNode makes a node
 * free, and a parent takes a reference when the node is inserted through AddGroup,
 * VTrackInsBefore, SrcAdd, EffectInsBefore or TransAdd. inserted_ keeps each node in at most one
 * place, and parent_ links back for the cycle check. Nodes recognise one another through a
 * module-specific interface identifier rather than by casting. Each interface method other than
 * AddRef and Release consults injectedTimelineFailure, with the node's type, before it changes any
 * state.
 */
#include "platform/timelinemodel.h"

#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comobject.h"
#include "platform/comptr.h"
#include "platform/timelinefailure.h"
#include "platform/widestring.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The model reaches its own node behind an interface pointer by asking for an
// identifier made from an address in this module. A node that another module's
// copy of the model made answers only its own module's identifier, and the
// comparison happens in the node's own code, so no call can be bound to the
// wrong module's implementation.
const char kModuleKey = 0;

// Built once per module from fixed leading fields, with the address of kModuleKey copied into
// Data4, so each module carrying this code has its own identifier.
const IID& moduleNodeIid()
{
    static const IID iid = [] {
        IID id{0x6B1E0C52, 0x3F7A, 0x4D19, {}};
        const uint64_t key = reinterpret_cast<uintptr_t>(&kModuleKey);
        std::memcpy(id.Data4, &key, sizeof(id.Data4));
        return id;
    }();
    return iid;
}

// Both the timeline's default rate and a new group's output rate start at this value.
constexpr double kDefaultFps = 15.0;
constexpr int kDefaultBuffering = 30;

// Any value outside the six types, a combination of their bits included, is refused by
// CreateEmptyNode.
bool isNodeType(TIMELINE_MAJOR_TYPE type)
{
    switch (type) {
    case TIMELINE_MAJOR_TYPE_COMPOSITE:
    case TIMELINE_MAJOR_TYPE_TRACK:
    case TIMELINE_MAJOR_TYPE_SOURCE:
    case TIMELINE_MAJOR_TYPE_TRANSITION:
    case TIMELINE_MAJOR_TYPE_EFFECT:
    case TIMELINE_MAJOR_TYPE_GROUP:
        return true;
    }
    return false;
}

bool isValidFps(double fps)
{
    // Zero, negative, NaN and infinite rates are refused.
    return std::isfinite(fps) && fps > 0.0;
}

// Seconds to 100-ns units, to the nearest unit; false when out of range.
bool secondsToTicks(REFTIME seconds, REFERENCE_TIME& ticks)
{
    // Out of range covers NaN, the infinities and any magnitude at or past kMaxTimelineTicks;
    // llround rounds halves away from zero.
    double scaled = seconds * kTicksPerSecond;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= kMaxTimelineTicks)
        return false;
    ticks = static_cast<REFERENCE_TIME>(std::llround(scaled));
    return true;
}

template <class T>
HRESULT clearOut(T** out)
{
    // Nulling the out pointer first means every later failure return leaves it null.
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return S_OK;
}

// What a group adds to a node: its output settings.
struct GroupSettings {
    AM_MEDIA_TYPE mediaType{};  // owns its format block
    double outputFps = kDefaultFps;
    BOOL preview = FALSE;
    int buffering = kDefaultBuffering;

    GroupSettings() = default;
    // Copying is deleted because the destructor frees the format block, which a copy would free a
    // second time.
    GroupSettings(const GroupSettings&) = delete;
    GroupSettings& operator=(const GroupSettings&) = delete;
    ~GroupSettings() { FreeMediaType(mediaType); }
};

class TimelineNode;
using NodeRef = CComPtr<TimelineNode>;
using NodeList = std::vector<NodeRef>;

// One class for every node type: interfaceFor decides which of the inherited interfaces a given
// type exposes, and fields a type never uses keep their defaults.
class TimelineNode final : public IAMTimelineObj,
                           public IAMTimelineGroup,
                           public IAMTimelineComp,
                           public IAMTimelineTrack,
                           public IAMTimelineSrc,
                           public IAMTimelineEffectable,
                           public IAMTimelineTransable,
                           public IAMTimelineTrans {
public:
    explicit TimelineNode(TIMELINE_MAJOR_TYPE type) : type_(type)
    {
        // Only a group gets output settings; the group methods dereference group_, and
        // interfaceFor hands IAMTimelineGroup out for groups only.
        if (type == TIMELINE_MAJOR_TYPE_GROUP)
            group_ = std::make_unique<GroupSettings>();
    }
    ~TimelineNode()
    {
        // Children may outlive this node through callers' references; detaching clears their back
        // pointer and marks them free, so they can be inserted elsewhere.
        for (NodeList* children : {&layers_, &sources_, &effects_, &transitions_})
            for (NodeRef& child : *children)
                child->detach();
    }

    TIMELINE_MAJOR_TYPE type() const { return type_; }
    IAMTimelineObj* obj() { return this; }
    bool isInserted() const { return inserted_; }
    void attachTo(TimelineNode* parent)
    {
        // inserted_ is kept apart from parent_ because a group in the timeline is inserted with no
        // parent node.
        inserted_ = true;
        parent_ = parent;
    }
    void detach()
    {
        inserted_ = false;
        parent_ = nullptr;
    }

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (HRESULT hr = clearOut(object); FAILED(hr))
            return hr;
        // The module identifier is answered before the injection check, so a QueryInterface rule
        // never stops the model from recognising its own nodes.
        if (riid == moduleNodeIid()) {
            *object = this;
            AddRef();
            return S_OK;
        }
        if (HRESULT hr = injected("QueryInterface"); FAILED(hr))
            return hr;
        *object = interfaceFor(riid);
        // A type without the interface gets E_NOINTERFACE; an effect asked for IAMTimelineTrack is
        // one example.
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The count starts at 0, and the first NodeRef or caller reference raises it.
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    // IAMTimelineObj
    HRESULT GetStartStop(REFERENCE_TIME* start, REFERENCE_TIME* stop) override
    {
        // Containers report 0 up to their latest content; other nodes report their stored times.
        return readBack("GetStartStop", start, stop, spanStart(), spanStop());
    }
    HRESULT GetStartStop2(REFTIME* start, REFTIME* stop) override
    {
        // Ticks are divided as doubles, so the seconds can carry fractions.
        return readBack("GetStartStop2", start, stop, static_cast<double>(spanStart()) / kTicksPerSecond,
                        static_cast<double>(spanStop()) / kTicksPerSecond);
    }
    HRESULT SetStartStop(REFERENCE_TIME start, REFERENCE_TIME stop) override
    {
        if (HRESULT hr = injected("SetStartStop"); FAILED(hr))
            return hr;
        // No order is enforced: a stop at or before its start is stored as given.
        return setSpan(start, stop);
    }
    HRESULT SetStartStop2(REFTIME start, REFTIME stop) override
    {
        if (HRESULT hr = injected("SetStartStop2"); FAILED(hr))
            return hr;
        REFERENCE_TIME startTicks = 0;
        REFERENCE_TIME stopTicks = 0;
        // Both times are converted before either is stored, so an out-of-range pair leaves the
        // node unchanged.
        if (!secondsToTicks(start, startTicks) || !secondsToTicks(stop, stopTicks))
            return E_INVALIDARG;
        return setSpan(startTicks, stopTicks);
    }
    HRESULT GetTimelineType(TIMELINE_MAJOR_TYPE* type) override { return readBack("GetTimelineType", type, type_); }
    HRESULT GetSubObjectGUID(GUID* clsid) override { return readBack("GetSubObjectGUID", clsid, subObject_); }
    HRESULT SetSubObjectGUID(GUID clsid) override { return store("SetSubObjectGUID", subObject_, clsid); }
    HRESULT SetSubObjectGUIDB(BSTR clsidText) override
    {
        if (HRESULT hr = injected("SetSubObjectGUIDB"); FAILED(hr))
            return hr;
        GUID parsed{};
        // Parsed into a local, so text that fails to parse leaves the previous identifier in
        // place.
        HRESULT hr = CLSIDFromString(clsidText, &parsed);
        if (FAILED(hr))
            return hr;
        subObject_ = parsed;
        return S_OK;
    }
    HRESULT GetUserID(LONG* id) override { return readBack("GetUserID", id, userId_); }
    HRESULT SetUserID(LONG id) override { return store("SetUserID", userId_, id); }
    HRESULT GetPropertySetter(IPropertySetter** setter) override
    {
        if (HRESULT hr = clearOut(setter); FAILED(hr))
            return hr;
        if (HRESULT hr = injected("GetPropertySetter"); FAILED(hr))
            return hr;
        // With no setter attached, the result is S_FALSE and a null out pointer.
        if (!setter_)
            return S_FALSE;
        return setter_.CopyTo(setter);
    }
    HRESULT SetPropertySetter(IPropertySetter* setter) override
    {
        // The temporary CComPtr takes the reference the field keeps; a null setter clears the
        // field.
        return store("SetPropertySetter", setter_, CComPtr<IPropertySetter>(setter));
    }

    // IAMTimelineGroup
    HRESULT SetMediaType(AM_MEDIA_TYPE* type) override
    {
        if (HRESULT hr = injected("SetMediaType"); FAILED(hr))
            return hr;
        if (!type)
            return E_POINTER;
        // The copy is made before the old block is freed, so a failed copy leaves the old media
        // type intact.
        AM_MEDIA_TYPE copy{};
        HRESULT hr = CopyMediaType(&copy, type);
        if (FAILED(hr))
            return hr;
        FreeMediaType(group_->mediaType);
        group_->mediaType = copy;
        return S_OK;
    }
    HRESULT GetMediaType(AM_MEDIA_TYPE* type) override
    {
        if (HRESULT hr = injected("GetMediaType"); FAILED(hr))
            return hr;
        // The caller receives its own copy of the format block, to free itself.
        return CopyMediaType(type, &group_->mediaType);
    }
    HRESULT SetOutputFPS(double fps) override
    {
        if (HRESULT hr = injected("SetOutputFPS"); FAILED(hr))
            return hr;
        if (!isValidFps(fps))
            return E_INVALIDARG;
        group_->outputFps = fps;
        return S_OK;
    }
    HRESULT GetOutputFPS(double* fps) override { return readBack("GetOutputFPS", fps, group_->outputFps); }
    HRESULT SetPreviewMode(BOOL preview) override { return store("SetPreviewMode", group_->preview, preview); }
    HRESULT GetPreviewMode(BOOL* preview) override { return readBack("GetPreviewMode", preview, group_->preview); }
    HRESULT SetOutputBuffering(int frames) override
    {
        if (HRESULT hr = injected("SetOutputBuffering"); FAILED(hr))
            return hr;
        // Zero frames are allowed; only negative counts are refused.
        if (frames < 0)
            return E_INVALIDARG;
        group_->buffering = frames;
        return S_OK;
    }
    HRESULT GetOutputBuffering(int* frames) override
    {
        return readBack("GetOutputBuffering", frames, group_->buffering);
    }

    // IAMTimelineComp
    HRESULT VTrackInsBefore(IAMTimelineObj* layer, LONG priority) override
    {
        if (HRESULT hr = injected("VTrackInsBefore"); FAILED(hr))
            return hr;
        TimelineNode* node = nullptr;
        if (HRESULT hr = acceptChild(layer, node); FAILED(hr))
            return hr;
        bool isLayer = node->type_ == TIMELINE_MAJOR_TYPE_COMPOSITE || node->type_ == TIMELINE_MAJOR_TYPE_TRACK;
        // holdsOrIs refuses a layer that is this composition or an ancestor of it. For example,
        // when composite B is held by an uninserted composite A, B.VTrackInsBefore(A) would close
        // a loop and is refused. Priority -1 appends.
        if (!isLayer || holdsOrIs(node) || priority < -1)
            return E_INVALIDARG;
        insertBefore(layers_, node, priority);
        return S_OK;
    }
    HRESULT VTrackGetCount(LONG* count) override { return countOf("VTrackGetCount", layers_, count); }
    HRESULT GetNextVTrack(IAMTimelineObj* current, IAMTimelineObj** next) override
    {
        if (HRESULT hr = clearOut(next); FAILED(hr))
            return hr;
        if (HRESULT hr = injected("GetNextVTrack"); FAILED(hr))
            return hr;
        size_t position = 0;
        if (current) {
            // An unknown current layer is E_INVALIDARG; running past the last layer is S_FALSE
            // with a null out pointer.
            if (!findLayer(current, position))
                return E_INVALIDARG;
            ++position;
        }
        if (position >= layers_.size())
            return S_FALSE;
        // Remembered so that the next call, given this layer, finds it without a search.
        lastVisited_ = position;
        return handOut(layers_[position], next);
    }
    HRESULT GetCountOfType(LONG* count, LONG* countWithComps, TIMELINE_MAJOR_TYPE type) override
    {
        if (HRESULT hr = injected("GetCountOfType"); FAILED(hr))
            return hr;
        // count covers direct layers only, while countWithComps covers every layer below in
        // pre-order, direct ones included. A composite holding a track and a composite with one
        // track gives 1 and 2 for tracks.
        if (!count || !countWithComps)
            return E_POINTER;
        *count = static_cast<LONG>(
            std::count_if(layers_.begin(), layers_.end(), [type](const NodeRef& l) { return l->type_ == type; }));
        *countWithComps = 0;
        forEachNestedLayer([&](TimelineNode* layer) {
            if (layer->type_ == type)
                ++*countWithComps;
            return true;
        });
        return S_OK;
    }
    HRESULT GetRecursiveLayerOfType(IAMTimelineObj** layer, LONG index, TIMELINE_MAJOR_TYPE type) override
    {
        if (HRESULT hr = clearOut(layer); FAILED(hr))
            return hr;
        if (HRESULT hr = injected("GetRecursiveLayerOfType"); FAILED(hr))
            return hr;
        TimelineNode* found = nullptr;
        LONG seen = 0;
        forEachNestedLayer([&](TimelineNode* candidate) {
            // seen counts only layers of the asked type, so index is a position among them in
            // pre-order; returning false stops the walk once the layer is found.
            if (candidate->type_ == type && seen++ == index)
                found = candidate;
            return found == nullptr;
        });
        // A negative index, or one past the last match, finds nothing and gives E_INVALIDARG.
        return found ? handOut(found, layer) : E_INVALIDARG;
    }

    // IAMTimelineTrack
    HRESULT SrcAdd(IAMTimelineObj* source) override
    {
        return appendChild("SrcAdd", sources_, source, TIMELINE_MAJOR_TYPE_SOURCE);
    }
    HRESULT GetSourcesCount(LONG* count) override { return countOf("GetSourcesCount", sources_, count); }
    HRESULT GetSource(LONG index, IAMTimelineObj** source) override
    {
        return childAt("GetSource", sources_, index, source);
    }

    // IAMTimelineSrc
    HRESULT SetMediaName(BSTR name) override
    {
        if (HRESULT hr = injected("SetMediaName"); FAILED(hr))
            return hr;
        mediaName_.assign(name ? name : u"", wideLength(name));
        return S_OK;
    }
    HRESULT GetMediaName(BSTR* name) override
    {
        if (HRESULT hr = clearOut(name); FAILED(hr))
            return hr;
        if (HRESULT hr = injected("GetMediaName"); FAILED(hr))
            return hr;
        *name = SysAllocStringLen(mediaName_.data(), static_cast<UINT>(mediaName_.size()));
        // The caller owns the BSTR; an empty name still yields a valid empty string.
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT SetMediaTimes(REFERENCE_TIME start, REFERENCE_TIME stop) override
    {
        if (HRESULT hr = injected("SetMediaTimes"); FAILED(hr))
            return hr;
        // Stored as given, without an order check.
        mediaStart_ = start;
        mediaStop_ = stop;
        return S_OK;
    }
    HRESULT GetMediaTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop) override
    {
        return readBack("GetMediaTimes", start, stop, mediaStart_, mediaStop_);
    }

    // IAMTimelineEffectable
    HRESULT EffectInsBefore(IAMTimelineObj* effect, LONG priority) override
    {
        if (HRESULT hr = injected("EffectInsBefore"); FAILED(hr))
            return hr;
        TimelineNode* node = nullptr;
        if (HRESULT hr = acceptChild(effect, node); FAILED(hr))
            return hr;
        if (node->type_ != TIMELINE_MAJOR_TYPE_EFFECT || priority < -1)
            return E_INVALIDARG;
        // The requested priority is kept on the effect itself, -1 included, while its list
        // position is clamped. An effect inserted at 5 into an empty list therefore sits first,
        // yet GetEffectPriority reports 5.
        node->priority_ = priority;
        insertBefore(effects_, node, priority);
        return S_OK;
    }
    HRESULT EffectGetCount(LONG* count) override { return countOf("EffectGetCount", effects_, count); }
    HRESULT GetEffect(IAMTimelineObj** effect, LONG index) override
    {
        return childAt("GetEffect", effects_, index, effect);
    }
    HRESULT GetEffectPriority(LONG* priority, LONG index) override
    {
        if (HRESULT hr = injected("GetEffectPriority"); FAILED(hr))
            return hr;
        if (!priority)
            return E_POINTER;
        if (index < 0 || static_cast<size_t>(index) >= effects_.size())
            return E_INVALIDARG;
        *priority = effects_[index]->priority_;
        return S_OK;
    }

    // IAMTimelineTransable
    HRESULT TransAdd(IAMTimelineObj* transition) override
    {
        return appendChild("TransAdd", transitions_, transition, TIMELINE_MAJOR_TYPE_TRANSITION);
    }
    HRESULT TransGetCount(LONG* count) override { return countOf("TransGetCount", transitions_, count); }
    HRESULT GetTransition(IAMTimelineObj** transition, LONG index) override
    {
        return childAt("GetTransition", transitions_, index, transition);
    }

    // IAMTimelineTrans
    HRESULT SetSwapInputs(BOOL swap) override { return store("SetSwapInputs", swap_, swap); }
    HRESULT GetSwapInputs(BOOL* swap) override { return readBack("GetSwapInputs", swap, swap_); }

private:
    // Passes the node's own type, so rules limited to node types match this node's calls.
    HRESULT injected(const char* method) const { return injectedTimelineFailure(method, type_); }

    // The common shapes of a call: hand values out, or store one.
    template <class T>
    HRESULT readBack(const char* method, T* out, const T& value) const
    {
        // The injection check comes before the null check, so a rule fails a call even when its
        // out pointer is null.
        if (HRESULT hr = injected(method); FAILED(hr))
            return hr;
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    template <class T>
    HRESULT readBack(const char* method, T* first, T* second, const T& firstValue, const T& secondValue) const
    {
        if (HRESULT hr = injected(method); FAILED(hr))
            return hr;
        if (!first || !second)
            return E_POINTER;
        *first = firstValue;
        *second = secondValue;
        return S_OK;
    }
    template <class T>
    HRESULT store(const char* method, T& field, const T& value)
    {
        if (HRESULT hr = injected(method); FAILED(hr))
            return hr;
        field = value;
        return S_OK;
    }
    HRESULT countOf(const char* method, const NodeList& list, LONG* count) const
    {
        return readBack(method, count, static_cast<LONG>(list.size()));
    }

    void* interfaceFor(REFIID riid)
    {
        // Every node answers IUnknown and IAMTimelineObj. Groups add Group and Comp; composites
        // add Comp, Effectable and Transable; tracks add Track, Effectable and Transable; sources
        // add Src and Effectable; transitions add Trans; effects add nothing more.
        const bool group = type_ == TIMELINE_MAJOR_TYPE_GROUP;
        const bool composite = type_ == TIMELINE_MAJOR_TYPE_COMPOSITE;
        const bool track = type_ == TIMELINE_MAJOR_TYPE_TRACK;
        const bool source = type_ == TIMELINE_MAJOR_TYPE_SOURCE;
        if (riid == IID_IUnknown || riid == IID_IAMTimelineObj)
            return static_cast<IAMTimelineObj*>(this);
        if (riid == IID_IAMTimelineGroup && group)
            return static_cast<IAMTimelineGroup*>(this);
        if (riid == IID_IAMTimelineComp && (group || composite))
            return static_cast<IAMTimelineComp*>(this);
        if (riid == IID_IAMTimelineTrack && track)
            return static_cast<IAMTimelineTrack*>(this);
        if (riid == IID_IAMTimelineSrc && source)
            return static_cast<IAMTimelineSrc*>(this);
        if (riid == IID_IAMTimelineEffectable && (composite || track || source))
            return static_cast<IAMTimelineEffectable*>(this);
        if (riid == IID_IAMTimelineTransable && (composite || track))
            return static_cast<IAMTimelineTransable*>(this);
        if (riid == IID_IAMTimelineTrans && type_ == TIMELINE_MAJOR_TYPE_TRANSITION)
            return static_cast<IAMTimelineTrans*>(this);
        return nullptr;
    }

    bool isContainer() const
    {
        return type_ == TIMELINE_MAJOR_TYPE_GROUP || type_ == TIMELINE_MAJOR_TYPE_COMPOSITE ||
               type_ == TIMELINE_MAJOR_TYPE_TRACK;
    }
    // A container's span is derived: it starts at 0, and its stored times are never read.
    REFERENCE_TIME spanStart() const { return isContainer() ? 0 : start_; }
    REFERENCE_TIME spanStop() const { return isContainer() ? contentStop() : stop_; }
    // The latest stop of the sources or layers, else of the effects and transitions.
    REFERENCE_TIME contentStop() const
    {
        const auto latest = [](const NodeList& nodes, REFERENCE_TIME from) {
            for (const NodeRef& node : nodes)
                from = std::max(from, node->spanStop());
            return from;
        };
        // Sources or layers, when present, decide alone, and effects or transitions are then
        // ignored. Each search starts from 0, so an empty container, or stops below 0, give 0;
        // nested containers recurse through spanStop, so a track with clips stopping at 4 s and 9
        // s spans 0-9 s.
        if (!sources_.empty() || !layers_.empty())
            return latest(layers_, latest(sources_, 0));
        return latest(transitions_, latest(effects_, 0));
    }
    HRESULT setSpan(REFERENCE_TIME start, REFERENCE_TIME stop)
    {
        // A container's times come from its content, so setting them is E_NOTIMPL.
        if (isContainer())
            return E_NOTIMPL;
        start_ = start;
        stop_ = stop;
        return S_OK;
    }

    // The node behind a child pointer, when it is one of this module's nodes
    // that has no place yet.
    static HRESULT acceptChild(IAMTimelineObj* child, TimelineNode*& node);
    // Whether the layer is this composition or one that holds it.
    bool holdsOrIs(const TimelineNode* layer) const
    {
        // Walks up the parent chain from this node until a node whose parent_ is null.
        for (const TimelineNode* n = this; n; n = n->parent_)
            if (n == layer)
                return true;
        return false;
    }
    void insertBefore(NodeList& list, TimelineNode* node, LONG priority)
    {
        // A negative priority appends and a large one is clamped: in a list of 3, priority 1
        // inserts at index 1, while 7 and -1 both insert at index 3.
        size_t position = priority < 0 ? list.size() : std::min(static_cast<size_t>(priority), list.size());
        // The NodeRef holds the parent's reference to the child.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), NodeRef(node));
        node->attachTo(this);
    }
    HRESULT appendChild(const char* method, NodeList& list, IAMTimelineObj* child, TIMELINE_MAJOR_TYPE type)
    {
        if (HRESULT hr = injected(method); FAILED(hr))
            return hr;
        TimelineNode* node = nullptr;
        if (HRESULT hr = acceptChild(child, node); FAILED(hr))
            return hr;
        if (node->type_ != type)
            return E_INVALIDARG;
        insertBefore(list, node, -1);
        return S_OK;
    }
    // The layer's position, looking first after the one GetNextVTrack handed out
    // last, so that a walk over all layers stays linear.
    bool findLayer(IAMTimelineObj* layer, size_t& position) const
    {
        // lastVisited_ may be stale after an insertion; checking the layer at that position keeps
        // a stale value harmless, and the code falls back to a full search.
        if (lastVisited_ < layers_.size() && layers_[lastVisited_]->obj() == layer) {
            position = lastVisited_;
            return true;
        }
        for (position = 0; position < layers_.size(); ++position)
            if (layers_[position]->obj() == layer)
                return true;
        return false;
    }
    // Visits the layers below this one in pre-order until the visitor says stop.
    template <class Visit>
    bool forEachNestedLayer(Visit&& visit) const
    {
        for (const NodeRef& layer : layers_) {
            if (!visit(layer.p))
                return false;
            // Only composites are entered, since tracks hold no layers; a false from any depth
            // stops the whole walk.
            if (layer->type_ == TIMELINE_MAJOR_TYPE_COMPOSITE && !layer->forEachNestedLayer(visit))
                return false;
        }
        return true;
    }
    static HRESULT handOut(TimelineNode* node, IAMTimelineObj** out)
    {
        *out = node->obj();
        // The reference added here belongs to the caller.
        node->AddRef();
        return S_OK;
    }
    HRESULT childAt(const char* method, const NodeList& list, LONG index, IAMTimelineObj** out) const
    {
        if (HRESULT hr = clearOut(out); FAILED(hr))
            return hr;
        if (HRESULT hr = injected(method); FAILED(hr))
            return hr;
        // A negative index or one past the end gives E_INVALIDARG, with the out pointer already
        // null.
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            return E_INVALIDARG;
        return handOut(list[index], out);
    }

    const TIMELINE_MAJOR_TYPE type_;
    // Atomic so that AddRef and Release from several threads keep an exact count.
    std::atomic<ULONG> refs_{0};
    // Not owned: the parent holds this node and clears the pointer when it goes.
    TimelineNode* parent_ = nullptr;
    bool inserted_ = false;
    REFERENCE_TIME start_ = 0;
    REFERENCE_TIME stop_ = 0;
    GUID subObject_ = GUID_NULL;
    LONG userId_ = 0;
    CComPtr<IPropertySetter> setter_;
    // Stays -1 until EffectInsBefore stores the priority it was given.
    LONG priority_ = -1;
    BOOL swap_ = FALSE;
    std::u16string mediaName_;
    REFERENCE_TIME mediaStart_ = 0;
    REFERENCE_TIME mediaStop_ = 0;
    std::unique_ptr<GroupSettings> group_;
    NodeList layers_;
    NodeList sources_;
    NodeList effects_;
    NodeList transitions_;
    size_t lastVisited_ = 0;
};

// This module's node behind an interface pointer, or null.
TimelineNode* ownNode(IUnknown* object)
{
    void* node = nullptr;
    // Any object that does not answer this module's identifier gives null.
    if (!object || FAILED(object->QueryInterface(moduleNodeIid(), &node)) || !node)
        return nullptr;
    // The caller holds the object; the pointer stays valid without this reference.
    static_cast<TimelineNode*>(node)->Release();
    return static_cast<TimelineNode*>(node);
}

HRESULT TimelineNode::acceptChild(IAMTimelineObj* child, TimelineNode*& node)
{
    if (!child)
        return E_POINTER;
    node = ownNode(child);
    // A node already inserted anywhere is refused, so each node has at most one parent.
    return node && !node->inserted_ ? S_OK : E_INVALIDARG;
}

class Timeline final : public ComObject<Timeline, IAMTimeline> {
public:
    ~Timeline()
    {
        // Detaching lets a group that a caller still holds be added to another timeline.
        for (NodeRef& group : groups_)
            group->detach();
    }

    HRESULT CreateEmptyNode(IAMTimelineObj** node, TIMELINE_MAJOR_TYPE type) override
    {
        if (HRESULT hr = clearOut(node); FAILED(hr))
            return hr;
        // The type is validated before the injection check, so a bad type is E_INVALIDARG even
        // under a CreateEmptyNode rule; such rules match by the type asked for.
        if (!isNodeType(type))
            return E_INVALIDARG;
        if (HRESULT hr = injectedTimelineFailure("CreateEmptyNode", type); FAILED(hr))
            return hr;
        NodeRef created(new TimelineNode(type));
        *node = created->obj();
        // Detach hands the NodeRef's reference to the caller without releasing it.
        created.Detach();
        return S_OK;
    }
    HRESULT AddGroup(IAMTimelineObj* group) override
    {
        if (HRESULT hr = injectedTimelineFailure("AddGroup", 0); FAILED(hr))
            return hr;
        if (!group)
            return E_POINTER;
        TimelineNode* node = ownNode(group);
        if (!node || node->isInserted() || node->type() != TIMELINE_MAJOR_TYPE_GROUP)
            return E_INVALIDARG;
        // emplace_back builds a NodeRef from the raw pointer, taking the timeline's own reference.
        groups_.emplace_back(node);
        // Marked inserted with no parent node, since the timeline is not a node.
        node->attachTo(nullptr);
        return S_OK;
    }
    HRESULT GetGroupCount(LONG* count) override
    {
        if (HRESULT hr = injectedTimelineFailure("GetGroupCount", 0); FAILED(hr))
            return hr;
        if (!count)
            return E_POINTER;
        *count = static_cast<LONG>(groups_.size());
        return S_OK;
    }
    HRESULT GetGroup(IAMTimelineObj** group, LONG index) override
    {
        if (HRESULT hr = clearOut(group); FAILED(hr))
            return hr;
        if (HRESULT hr = injectedTimelineFailure("GetGroup", 0); FAILED(hr))
            return hr;
        if (index < 0 || static_cast<size_t>(index) >= groups_.size())
            return E_INVALIDARG;
        *group = groups_[index]->obj();
        groups_[index]->AddRef();
        return S_OK;
    }
    HRESULT SetDefaultFPS(double fps) override
    {
        if (HRESULT hr = injectedTimelineFailure("SetDefaultFPS", 0); FAILED(hr))
            return hr;
        if (!isValidFps(fps))
            return E_INVALIDARG;
        defaultFps_ = fps;
        return S_OK;
    }
    HRESULT GetDefaultFPS(double* fps) override
    {
        if (HRESULT hr = injectedTimelineFailure("GetDefaultFPS", 0); FAILED(hr))
            return hr;
        if (!fps)
            return E_POINTER;
        *fps = defaultFps_;
        return S_OK;
    }

private:
    NodeList groups_;
    double defaultFps_ = kDefaultFps;
};

} // namespace

HRESULT createTimeline(IUnknown* outer, REFIID riid, void** object)
{
    if (HRESULT hr = clearOut(object); FAILED(hr))
        return hr;
    // The environment's rules are installed before this creation's own check, so a rule in
    // KX_TIMELINE_FAIL can fail even the module's first timeline.
    applyTimelineFailuresFromEnvironment();
    if (HRESULT hr = injectedTimelineFailure("CoCreateInstance:AMTimeline", 0); FAILED(hr))
        return hr;
    return createComObject<Timeline>(outer, riid, object);
}
