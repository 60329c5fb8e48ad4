/*
 * Implements the test host's COM objects over the fixed project that HostState holds. AppInfo
 * builds one SourceEntry per medium and per music source when it is constructed and groups the
 * entries by type mask. It creates a MediaSource for an entry, and the one MediaData, through
 * state_.create only when first asked, then keeps them and hands the same object out again. Each
 * call first goes through state_.enter, which logs it and may return a planned Fault; the helpers
 * below turn a Fail fault into its HRESULT and a NullObject fault into a null result with S_OK.
 * Getters answer from the project, and calls that would change it go through notImplemented.
 */
#include "host/comobjects.h"

#include "host/dataprocessors.h"
#include "platform/bstr.h"
#include "platform/widestring.h"

#include <filesystem>

namespace {

// No fault means the call proceeds; only the Fail kind counts here.
bool fails(const std::optional<Fault>& fault)
{
    return fault && fault->kind == Fault::Kind::Fail;
}

bool givesNull(const std::optional<Fault>& fault)
{
    return fault && fault->kind == Fault::Kind::NullObject;
}

// Gives S_OK for a NullObject fault too, since a call without an output has nothing to null.
HRESULT plainResult(const std::optional<Fault>& fault)
{
    return fails(fault) ? fault->result : S_OK;
}

// Hands out one reference to the object `make` gives, as the fault plan says.
template <class Interface, class Make>
HRESULT handOutReference(const std::optional<Fault>& fault, Interface** out, Make make)
{
    // The checks run in a fixed order: a null out gives E_POINTER, a Fail fault gives its result,
    // and a NullObject fault gives S_OK. Because *out is cleared first, every path except success
    // leaves it null.
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (fails(fault))
        return fault->result;
    if (givesNull(fault))
        return S_OK;
    // make runs only when an object is handed out, so a faulted call creates nothing. AddRef
    // counts the reference that now belongs to the caller.
    Interface* object = make();
    object->AddRef();
    *out = object;
    return S_OK;
}

// Hands out one new data processor as a handle, as the fault plan says.
template <class Object, class Interface>
HRESULT handOutHandle(HostState& state, const std::optional<Fault>& fault, uintptr_t* handle)
{
    // Uses the same order as handOutReference, with 0 as the null handle.
    if (!handle)
        return E_POINTER;
    *handle = 0;
    if (fails(fault))
        return fault->result;
    // The static_cast moves the pointer to the Interface base before it becomes an integer, so the
    // handle is that interface's address. Every call that reaches here creates a new object.
    if (!givesNull(fault))
        *handle = reinterpret_cast<uintptr_t>(static_cast<Interface*>(&state.create<Object>()));
    return S_OK;
}

// With the float overload below, this lets entryAt pass either a time range or a shot time to
// answer through one template.
_KX_TIME_RANGE asRecord(const TimeSpan& range)
{
    return {range.start, range.end};
}

float asRecord(float time)
{
    return time;
}

} // namespace

// ---------------------------------------------------------------------------

MediaSource::MediaSource(HostState& state, SourceEntry entry)
    : CountedObject(state, "IKXMediaSource"), entry_(std::move(entry))
{
}

// Pictures alone have a motion.
HRESULT MediaSource::QueryInterface(REFIID riid, void** object)
{
    // IMediaSourceEx is offered for every source, IPictureMotion only for image sources, and every
    // other request goes to queryMain with IKXMediaSource as the main interface.
    if (riid == IID_IMediaSourceEx)
        return offerInterface("IKXMediaSource::QueryInterface(IMediaSourceEx)", static_cast<IMediaSourceEx*>(this),
                              object);
    if (riid == IID_IPictureMotion && isPicture())
        return offerInterface("IKXMediaSource::QueryInterface(IPictureMotion)", static_cast<IPictureMotion*>(this),
                              object);
    return queryMain(riid, IID_IKXMediaSource, static_cast<IKXMediaSource*>(this), object);
}

HRESULT MediaSource::SetType(_KX_SOURCE_TYPE type)
{
    // Logs the type argument and changes nothing; the entry's type stays as AppInfo set it.
    return notImplemented("IKXMediaSource::SetType", callArguments(type));
}

HRESULT MediaSource::GetType(_KX_SOURCE_TYPE* type)
{
    return answer("IKXMediaSource::GetType", "()", type, entry_.type);
}

HRESULT MediaSource::SetPath(BSTR)
{
    return notImplemented("IKXMediaSource::SetPath", "()");
}

HRESULT MediaSource::SetFile(BSTR)
{
    return notImplemented("IKXMediaSource::SetFile", "()");
}

HRESULT MediaSource::SetClip(_KX_TIME_RANGE clip)
{
    return notImplemented("IKXMediaSource::SetClip", callArguments(clip.ctStart, clip.ctEnd));
}

HRESULT MediaSource::GetName(BSTR* path, BSTR* fileName)
{
    // enter runs before any check, so even a call with two null pointers is logged. E_POINTER
    // needs both pointers to be null, and either one may be null alone.
    std::optional<Fault> fault = state_.enter("IKXMediaSource::GetName", "()");
    if (!path && !fileName)
        return E_POINTER;
    if (fails(fault))
        return fault->result;
    if (path)
        *path = CComBSTR(utf8ToWide(entry_.file)).Detach();
    if (fileName)
        *fileName = CComBSTR(utf8ToWide(std::filesystem::path(entry_.file).filename().string())).Detach();
    return S_OK;
}

HRESULT MediaSource::SetIndex(LONG index)
{
    return notImplemented("IKXMediaSource::SetIndex", callArguments(index));
}

HRESULT MediaSource::GetIndex(LONG* index)
{
    return answer("IKXMediaSource::GetIndex", "()", index, entry_.index);
}

HRESULT MediaSource::SetHighlight(_KX_TIME_RANGE range)
{
    return notImplemented("IKXMediaSource::SetHighlight", callArguments(range.ctStart, range.ctEnd));
}

template <class T>
const std::vector<T>& MediaSource::listOf(std::vector<T> Medium::*list) const
{
    // A music entry has no medium, so it gets this static empty vector, which a reference can
    // still point at.
    static const std::vector<T> none;
    return entry_.medium ? entry_.medium->*list : none;
}

template <class T, class Out>
HRESULT MediaSource::entryAt(const char* call, std::vector<T> Medium::*list, LONG index, Out* out)
{
    // An out-of-range index is logged but the fault from enter is dropped, so E_INVALIDARG wins
    // over any planned fault. For example, with two shots, index 2 gives E_INVALIDARG. A valid
    // index goes to answer, which handles the fault and the out pointer.
    const std::vector<T>& all = listOf(list);
    // The negative test comes first so that the cast to size_t cannot wrap a negative index into a
    // large one.
    if (index < 0 || static_cast<size_t>(index) >= all.size()) {
        state_.enter(call, callArguments(index));
        return E_INVALIDARG;
    }
    return answer(call, callArguments(index), out, asRecord(all[static_cast<size_t>(index)]));
}

HRESULT MediaSource::GetCountHighlights(LONG* count)
{
    return answerCount("IKXMediaSource::GetCountHighlights", "()", count, listOf(&Medium::highlights).size());
}

HRESULT MediaSource::GetShotBoundCount(LONG* count)
{
    return answerCount("IKXMediaSource::GetShotBoundCount", "()", count, listOf(&Medium::shots).size());
}

HRESULT MediaSource::GetShotBoundAt(LONG index, float* time)
{
    return entryAt("IKXMediaSource::GetShotBoundAt", &Medium::shots, index, time);
}

HRESULT MediaSource::GetHighlightAt(LONG index, _KX_TIME_RANGE* range)
{
    return entryAt("IKXMediaSource::GetHighlightAt", &Medium::highlights, index, range);
}

HRESULT MediaSource::RemoveHighlightAt(LONG index)
{
    return notImplemented("IKXMediaSource::RemoveHighlightAt", callArguments(index));
}

HRESULT MediaSource::SetExclusion(_KX_TIME_RANGE range)
{
    return notImplemented("IKXMediaSource::SetExclusion", callArguments(range.ctStart, range.ctEnd));
}

HRESULT MediaSource::GetCountExclusions(LONG* count)
{
    return answerCount("IKXMediaSource::GetCountExclusions", "()", count, listOf(&Medium::exclusions).size());
}

HRESULT MediaSource::GetExclusionAt(LONG index, _KX_TIME_RANGE* range)
{
    return entryAt("IKXMediaSource::GetExclusionAt", &Medium::exclusions, index, range);
}

HRESULT MediaSource::RemoveExclusionAt(LONG index)
{
    return notImplemented("IKXMediaSource::RemoveExclusionAt", callArguments(index));
}

HRESULT MediaSource::SetInclusion(_KX_TIME_RANGE range)
{
    return notImplemented("IKXMediaSource::SetInclusion", callArguments(range.ctStart, range.ctEnd));
}

// The project has no inclusions of the user's.
HRESULT MediaSource::GetCountInclusions(LONG* count)
{
    // Always 0, which is why GetInclusionAt below has no valid index.
    return answer("IKXMediaSource::GetCountInclusions", "()", count, 0);
}

HRESULT MediaSource::GetInclusionAt(LONG index, _KX_TIME_RANGE*)
{
    // Returns E_INVALIDARG for every index and every fault, and never writes the out parameter.
    state_.enter("IKXMediaSource::GetInclusionAt", callArguments(index));
    return E_INVALIDARG;
}

HRESULT MediaSource::RemoveInclusionAt(LONG index)
{
    return notImplemented("IKXMediaSource::RemoveInclusionAt", callArguments(index));
}

HRESULT MediaSource::SetHasSync(LONG hasSync)
{
    return notImplemented("IKXMediaSource::SetHasSync", callArguments(hasSync));
}

HRESULT MediaSource::GetHasSync(LONG* hasSync)
{
    // Answers 1 only for a medium whose ownSound is set; music entries always answer 0.
    return answer("IKXMediaSource::GetHasSync", "()", hasSync, entry_.medium && entry_.medium->ownSound ? 1 : 0);
}

// Every medium of the project is analysed.
HRESULT MediaSource::GetNeedToAnalyse(LONG* need)
{
    return answer("IKXMediaSource::GetNeedToAnalyse", "()", need, 0);
}

HRESULT MediaSource::SetDuration(float duration)
{
    return notImplemented("IKXMediaSource::SetDuration", callArguments(duration));
}

HRESULT MediaSource::GetDuration(float* duration)
{
    // A music entry answers the length of the whole music, not of its own source, so every music
    // source gives the same value.
    float length = entry_.medium ? entry_.medium->duration : state_.project().music.length;
    return answer("IKXMediaSource::GetDuration", "()", duration, length);
}

HRESULT MediaSource::GetNonExcludeDur(float* duration)
{
    // Music entries fall back to the whole music length, as GetDuration does.
    float length = entry_.medium ? entry_.medium->nonExcludedLength() : state_.project().music.length;
    return answer("IKXMediaSource::GetNonExcludeDur", "()", duration, length);
}

HRESULT MediaSource::GetEstAnalysisDur(float* duration)
{
    return answer("IKXMediaSource::GetEstAnalysisDur", "()", duration, 0.0f);
}

HRESULT MediaSource::getRotation(double* degrees)
{
    // Music entries have no rotation and answer 0.0.
    return answer("IMediaSourceEx::getRotation", "()", degrees, entry_.medium ? entry_.medium->rotation : 0.0);
}

// Mode 3 has the user's key rectangles, mode 0 the region; others have none.
std::vector<KeyRect> MediaSource::keyRects(LONG mode) const
{
    // Returns a copy. For example, mode 0 on any medium gives exactly one rect, and any mode on a
    // music entry gives none.
    if (!entry_.medium)
        return {};
    if (mode == 3)
        return entry_.medium->keyRects;
    if (mode == 0)
        return {entry_.medium->region};
    return {};
}

HRESULT MediaSource::getKeyRectCount(LONG* count, LONG mode)
{
    return answerCount("IPictureMotion::getKeyRectCount", callArguments(mode), count, keyRects(mode).size());
}

HRESULT MediaSource::getKeyRect(LONG index, float* left, float* top, float* right, float* bottom, LONGLONG* keyTime,
                                LONG mode)
{
    // The fault is checked after the four corner pointers but before the index, so here a Fail
    // fault wins over a bad index, the reverse of entryAt. keyTime may be null and is always
    // answered as 0.
    std::optional<Fault> fault = state_.enter("IPictureMotion::getKeyRect", callArguments(index, mode));
    if (!left || !top || !right || !bottom)
        return E_POINTER;
    if (fails(fault))
        return fault->result;
    // The copy is needed because keyRects may build the list on the fly, as it does for mode 0.
    std::vector<KeyRect> rects = keyRects(mode);
    if (index < 0 || static_cast<size_t>(index) >= rects.size())
        return E_INVALIDARG;
    const KeyRect& rect = rects[static_cast<size_t>(index)];
    *left = rect.left;
    *top = rect.top;
    *right = rect.right;
    *bottom = rect.bottom;
    if (keyTime)
        *keyTime = 0;
    return S_OK;
}

HRESULT MediaSource::getMotionMode(LONG* mode)
{
    return answer("IPictureMotion::getMotionMode", "()", mode, entry_.medium ? entry_.medium->motionMode : 0);
}

// ---------------------------------------------------------------------------

MediaData::MediaData(HostState& state) : CountedObject(state, "IKXMediaData") {}

HRESULT MediaData::QueryInterface(REFIID riid, void** object)
{
    // MediaData offers IKXMediaData and nothing else of its own.
    return queryMain(riid, IID_IKXMediaData, static_cast<IKXMediaData*>(this), object);
}

HRESULT MediaData::SetSource(IKXMediaSource*)
{
    // Calls that would change the media data are logged and not carried out.
    return notImplemented("IKXMediaData::SetSource", "()");
}

HRESULT MediaData::SetUserPref(ULONG userPref)
{
    return notImplemented("IKXMediaData::SetUserPref", callArguments(userPref));
}

HRESULT MediaData::GetShots(_KX_TIME_RANGE*, LONG*)
{
    return notImplemented("IKXMediaData::GetShots", "()");
}

HRESULT MediaData::GetCountOfShots(LONG*)
{
    return notImplemented("IKXMediaData::GetCountOfShots", "()");
}

HRESULT MediaData::RemoveSource(_KX_SOURCE_TYPE type, LONG index)
{
    return notImplemented("IKXMediaData::RemoveSource", callArguments(type, index));
}

HRESULT MediaData::ArrangeSource(_KX_SOURCE_TYPE type, LONG src, LONG tgt)
{
    return notImplemented("IKXMediaData::ArrangeSource", callArguments(type, src, tgt));
}

HRESULT MediaData::FinalizeSource(_KX_SOURCE_TYPE type, _KX_TIME_RANGE*, LONG numRange, _KX_TIME_RANGE*,
                                  LONG numRangeHL)
{
    return notImplemented("IKXMediaData::FinalizeSource", callArguments(type, numRange, numRangeHL));
}

HRESULT MediaData::GetVideoDPHandle(uintptr_t* handle)
{
    // Creates a new VideoData on every call that reaches creation, and the handle is its
    // IVideoData address.
    return handOutHandle<VideoData, IVideoData>(state_, state_.enter("IKXMediaData::GetVideoDPHandle", "()"), handle);
}

HRESULT MediaData::GetMusicDPHandle(uintptr_t* handle)
{
    return handOutHandle<MusicData, IMusicData>(state_, state_.enter("IKXMediaData::GetMusicDPHandle", "()"), handle);
}

HRESULT MediaData::GetInterfaceObjectFactory(uintptr_t* handle)
{
    return handOutHandle<ObjectFactory, IKXInterfaceObjectFactory>(
        state_, state_.enter("IKXMediaData::GetInterfaceObjectFactory", "()"), handle);
}

// ---------------------------------------------------------------------------

AppInfo::AppInfo(HostState& state) : CountedObject(state, "IKXAppInfo")
{
    // Media come first, in project order, typed video or image by isVideo, then the music sources.
    // Each entry's index is its position in its own list. medium points into project.media, so
    // that vector must not change while this object lives.
    const Project& project = state.project();
    for (size_t i = 0; i < project.media.size(); ++i) {
        const Medium& medium = project.media[i];
        entries_.push_back(SourceEntry{medium.isVideo() ? KX_SOURCE_TYPE_VIDEO : KX_SOURCE_TYPE_IMAGE,
                                       static_cast<LONG>(i), &medium, medium.file});
    }
    for (size_t i = 0; i < project.music.sources.size(); ++i)
        entries_.push_back(SourceEntry{KX_SOURCE_TYPE_MUSIC, static_cast<LONG>(i), nullptr, project.music.sources[i]});
    // sources_ runs parallel to entries_; a slot stays null until getSource first asks for that
    // entry.
    sources_.resize(entries_.size(), nullptr);
    // For each mask from 1 to 7, lists the entries whose type shares any bit with the mask, in
    // entries_ order, so media precede music. Mask 0 stays empty.
    for (size_t mask = 1; mask < entriesOfMask_.size(); ++mask)
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].type & mask)
                entriesOfMask_[mask].push_back(static_cast<LONG>(i));
}

HRESULT AppInfo::QueryInterface(REFIID riid, void** object)
{
    // AppInfo also answers IUserPrefs and ISourceList; anything else goes to queryMain with
    // IKXAppInfo as the main interface.
    if (riid == IID_IUserPrefs)
        return offerInterface("IKXAppInfo::QueryInterface(IUserPrefs)", static_cast<IUserPrefs*>(this), object);
    if (riid == IID_ISourceList)
        return offerInterface("IKXAppInfo::QueryInterface(ISourceList)", static_cast<ISourceList*>(this), object);
    return queryMain(riid, IID_IKXAppInfo, static_cast<IKXAppInfo*>(this), object);
}

HRESULT AppInfo::GetDataDllVersion(LONG* version)
{
    return answer("IKXAppInfo::GetDataDllVersion", "()", version, 1);
}

HRESULT AppInfo::SetupMediaData()
{
    // Only logs; the result is the planned fault's, else S_OK.
    return plainResult(state_.enter("IKXAppInfo::SetupMediaData", "()"));
}

HRESULT AppInfo::ResetCache()
{
    return plainResult(state_.enter("IKXAppInfo::ResetCache", "()"));
}

HRESULT AppInfo::GetRefMusicDuration(float* musicDur)
{
    return answer("IKXAppInfo::GetRefMusicDuration", "()", musicDur, state_.project().music.length);
}

HRESULT AppInfo::GetRefVideoDuration(float* videoDur)
{
    return answer("IKXAppInfo::GetRefVideoDuration", "()", videoDur, state_.project().referenceVideoLength());
}

HRESULT AppInfo::GetMediaData(IKXMediaData** mediaData)
{
    // The MediaData is created on the first call that hands one out and is reused afterwards. A
    // faulted call creates none.
    return handOutReference<IKXMediaData>(state_.enter("IKXAppInfo::GetMediaData", "()"), mediaData, [this] {
        if (!mediaData_)
            mediaData_ = &state_.create<MediaData>();
        return mediaData_;
    });
}

HRESULT AppInfo::GetVideoKDSCVersion(LONG* version)
{
    return answer("IKXAppInfo::GetVideoKDSCVersion", "()", version, 1);
}

HRESULT AppInfo::GetMusicKDSCVersion(LONG* version)
{
    return answer("IKXAppInfo::GetMusicKDSCVersion", "()", version, 1);
}

HRESULT AppInfo::getUserLength(float* seconds)
{
    return answer("IUserPrefs::getUserLength", "()", seconds, state_.project().preferences.userLength);
}

// A project without a shuffle level leaves the value unwritten.
HRESULT AppInfo::getShuffleLevel(double* level)
{
    // The value is written only when the project has a shuffle level, so the caller's variable
    // keeps its old contents even on S_OK.
    const std::optional<double>& shuffle = state_.project().preferences.shuffle;
    std::optional<Fault> fault = state_.enter("IUserPrefs::getShuffleLevel", "()");
    if (!level)
        return E_POINTER;
    if (fails(fault))
        return fault->result;
    if (shuffle)
        *level = *shuffle;
    return S_OK;
}

HRESULT AppInfo::getRandomSeed(UINT* seed)
{
    return answer("IUserPrefs::getRandomSeed", "()", seed, state_.project().preferences.seed);
}

HRESULT AppInfo::getPreferenceFlags(UINT* flags)
{
    return answer("IUserPrefs::getPreferenceFlags", "()", flags, state_.project().preferences.flags);
}

// Source types are the bits 1, 2 and 4; other bits of a mask name none.
const std::vector<LONG>& AppInfo::entriesOf(LONG typeMask) const
{
    // Keeps the low three bits because the array has 8 slots. For example, mask 12 acts as 4, and
    // -1 acts as 7 after the unsigned cast.
    return entriesOfMask_[static_cast<size_t>(typeMask) & (entriesOfMask_.size() - 1)];
}

HRESULT AppInfo::getSourceCount(LONG typeMask, LONG* count)
{
    return answerCount("ISourceList::getSourceCount", callArguments(typeMask), count, entriesOf(typeMask).size());
}

HRESULT AppInfo::getSource(LONG typeMask, LONG index, IKXMediaSource** source)
{
    // A bad index gives E_INVALIDARG, with *source nulled if given, unless a Fail fault is
    // planned. Under a Fail fault, handOutReference returns the fault's result before make runs,
    // so the bad index is never used to read found.
    std::optional<Fault> fault = state_.enter("ISourceList::getSource", callArguments(typeMask, index));
    const std::vector<LONG>& found = entriesOf(typeMask);
    if (!fails(fault) && (index < 0 || static_cast<size_t>(index) >= found.size())) {
        if (source)
            *source = nullptr;
        return E_INVALIDARG;
    }
    return handOutReference<IKXMediaSource>(fault, source, [&] {
        // found holds indices into entries_, so the same entry reached through different masks
        // gets the same cached MediaSource. Each call then adds a reference to that object.
        const size_t entry = static_cast<size_t>(found[static_cast<size_t>(index)]);
        if (!sources_[entry])
            sources_[entry] = &state_.create<MediaSource>(entries_[entry]);
        return sources_[entry];
    });
}
