// The test host's COM objects: the application object (with its preferences
// and source list), the media data and one source object per source.
//
// Methods that change the user's material answer E_NOTIMPL: the project is
// fixed for the host's life. Every call is logged.
#pragma once

#include "host/hoststate.h"

// One entry of the host's source list: the media in the user's order, then
// the music sources.
struct SourceEntry {
    // For media, video or image as isVideo decides; for music, KX_SOURCE_TYPE_MUSIC. The value is
    // also the bit set that the AppInfo constructor tests against each mask.
    _KX_SOURCE_TYPE type;
    // In the media list, or among the music sources.
    LONG index;
    // Null for music.
    const Medium* medium;
    // The path as the project stores it, in UTF-8; GetName converts it with utf8ToWide.
    std::string file;
};

// One object answers IKXMediaSource, IMediaSourceEx and, for image entries only, IPictureMotion.
// AppInfo::getSource creates at most one per source entry.
class MediaSource final : public IPictureMotion, public CountedObject {
public:
    // Takes the entry by value and moves it into entry_.
    MediaSource(HostState& state, SourceEntry entry);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    // Whichever interface the caller holds, AddRef and Release reach this one count of
    // CountedObject.
    ULONG AddRef() override { return addReference(); }
    ULONG Release() override { return releaseReference(); }

    HRESULT SetType(_KX_SOURCE_TYPE type) override;
    HRESULT GetType(_KX_SOURCE_TYPE* type) override;
    HRESULT SetPath(BSTR path) override;
    HRESULT SetFile(BSTR file) override;
    HRESULT SetClip(_KX_TIME_RANGE clip) override;
    HRESULT GetName(BSTR* path, BSTR* fileName) override;
    HRESULT SetIndex(LONG index) override;
    HRESULT GetIndex(LONG* index) override;
    HRESULT SetHighlight(_KX_TIME_RANGE range) override;
    HRESULT GetCountHighlights(LONG* count) override;
    HRESULT GetShotBoundCount(LONG* count) override;
    HRESULT GetShotBoundAt(LONG index, float* time) override;
    HRESULT GetHighlightAt(LONG index, _KX_TIME_RANGE* range) override;
    HRESULT RemoveHighlightAt(LONG index) override;
    HRESULT SetExclusion(_KX_TIME_RANGE range) override;
    HRESULT GetCountExclusions(LONG* count) override;
    HRESULT GetExclusionAt(LONG index, _KX_TIME_RANGE* range) override;
    HRESULT RemoveExclusionAt(LONG index) override;
    HRESULT SetInclusion(_KX_TIME_RANGE range) override;
    HRESULT GetCountInclusions(LONG* count) override;
    HRESULT GetInclusionAt(LONG index, _KX_TIME_RANGE* range) override;
    HRESULT RemoveInclusionAt(LONG index) override;
    HRESULT SetHasSync(LONG hasSync) override;
    HRESULT GetHasSync(LONG* hasSync) override;
    HRESULT GetNeedToAnalyse(LONG* need) override;
    HRESULT SetDuration(float duration) override;
    HRESULT GetDuration(float* duration) override;
    HRESULT GetNonExcludeDur(float* duration) override;
    HRESULT GetEstAnalysisDur(float* duration) override;

    KX_COM_PLACEHOLDER(32)
    HRESULT getRotation(double* degrees) override;

    KX_COM_PLACEHOLDER(34)
    KX_COM_PLACEHOLDER(35)
    KX_COM_PLACEHOLDER(36)
    KX_COM_PLACEHOLDER(37)
    HRESULT getKeyRectCount(LONG* count, LONG mode) override;
    HRESULT getKeyRect(LONG index, float* left, float* top, float* right, float* bottom, LONGLONG* keyTime,
                       LONG mode) override;
    KX_COM_PLACEHOLDER(40)
    KX_COM_PLACEHOLDER(41)
    HRESULT getMotionMode(LONG* mode) override;

private:
    // Decides whether QueryInterface offers IPictureMotion.
    bool isPicture() const { return entry_.type == KX_SOURCE_TYPE_IMAGE; }
    // A list of the medium; empty for music.
    template <class T>
    const std::vector<T>& listOf(std::vector<T> Medium::*list) const;
    // Logs under the call name it is given, and checks the index before any planned fault.
    template <class T, class Out>
    HRESULT entryAt(const char* call, std::vector<T> Medium::*list, LONG index, Out* out);
    // Returns by value because mode 0 builds its single-element list on the fly.
    std::vector<KeyRect> keyRects(LONG mode) const;

    // The object's own copy of the entry; only its medium pointer refers into the project.
    SourceEntry entry_;
};

// Offers only IKXMediaData; its three handle getters create new objects on each call, while the
// other calls go to notImplemented.
class MediaData final : public IKXMediaData, public CountedObject {
public:
    explicit MediaData(HostState& state);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return addReference(); }
    ULONG Release() override { return releaseReference(); }

    HRESULT SetSource(IKXMediaSource* source) override;
    HRESULT SetUserPref(ULONG userPref) override;
    HRESULT GetShots(_KX_TIME_RANGE* shots, LONG* cActual) override;
    HRESULT GetCountOfShots(LONG* count) override;
    HRESULT RemoveSource(_KX_SOURCE_TYPE type, LONG index) override;
    HRESULT ArrangeSource(_KX_SOURCE_TYPE type, LONG src, LONG tgt) override;
    HRESULT FinalizeSource(_KX_SOURCE_TYPE type, _KX_TIME_RANGE* pRange, LONG numRange, _KX_TIME_RANGE* pRangeHL,
                           LONG numRangeHL) override;
    // Each call hands out a new data processor.
    HRESULT GetVideoDPHandle(uintptr_t* handle) override;
    // Like GetVideoDPHandle, this and the next create a new object each time unless a fault is
    // planned.
    HRESULT GetMusicDPHandle(uintptr_t* handle) override;
    HRESULT GetInterfaceObjectFactory(uintptr_t* handle) override;
};

// One object stands behind three interfaces, and QueryInterface casts to the one asked for.
class AppInfo final : public IKXAppInfo, public IUserPrefs, public ISourceList, public CountedObject {
public:
    explicit AppInfo(HostState& state);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return addReference(); }
    ULONG Release() override { return releaseReference(); }

    HRESULT GetDataDllVersion(LONG* version) override;
    HRESULT SetupMediaData() override;
    HRESULT ResetCache() override;
    HRESULT GetRefMusicDuration(float* musicDur) override;
    HRESULT GetRefVideoDuration(float* videoDur) override;
    HRESULT GetMediaData(IKXMediaData** mediaData) override;
    HRESULT GetVideoKDSCVersion(LONG* version) override;
    HRESULT GetMusicKDSCVersion(LONG* version) override;

    KX_COM_PLACEHOLDER(3)
    KX_COM_PLACEHOLDER(4)
    KX_COM_PLACEHOLDER(5)
    HRESULT getUserLength(float* seconds) override;
    KX_COM_PLACEHOLDER(7)
    KX_COM_PLACEHOLDER(8)
    KX_COM_PLACEHOLDER(9)
    HRESULT getShuffleLevel(double* level) override;
    KX_COM_PLACEHOLDER(11)
    HRESULT getRandomSeed(UINT* seed) override;
    KX_COM_PLACEHOLDER(13)
    KX_COM_PLACEHOLDER(14)
    KX_COM_PLACEHOLDER(15)
    KX_COM_PLACEHOLDER(16)
    HRESULT getPreferenceFlags(UINT* flags) override;

    // Only the low three bits of typeMask count; see entriesOf.
    HRESULT getSourceCount(LONG typeMask, LONG* count) override;
    HRESULT getSource(LONG typeMask, LONG index, IKXMediaSource** source) override;

private:
    // The sources of a type mask, as indices into entries_.
    const std::vector<LONG>& entriesOf(LONG typeMask) const;

    // Fixed once the constructor finishes, because entriesOfMask_ and sources_ store positions in
    // it.
    std::vector<SourceEntry> entries_;
    // For each combination of the three type bits, made once.
    std::array<std::vector<LONG>, 8> entriesOfMask_;
    // One slot per entry, null until getSource first hands out that entry's source.
    std::vector<MediaSource*> sources_;
    // Null until the first GetMediaData that hands an object out.
    MediaData* mediaData_ = nullptr;
};
