// The host application's side of the plug-in boundary: its COM interfaces, the
// records and enumerations of the type library, and its data processors.
//
// The host calls nothing here; the plug-in calls the host through these. Both the
// engine and the test host include this header and nothing else of each other.
//
// Several interfaces and all data processors are called by position in their
// table of virtual functions. Positions the plug-in never calls are declared as
// placeholders (reservedN, N being the position) so that every named operation
// stands at its own position; tests/hostapi pins them.
#pragma once

#include "platform/unknown.h"

#include <cstdint>
#include <utility>

// A time range or a (time, value) sample, as the data processors hand them out
// and the engine keeps them.
using FloatPair = std::pair<float, float>;

// ---------------------------------------------------------------------------
// Records and enumerations of the type library.

struct _KX_TIME_RANGE {
    float ctStart;
    float ctEnd;
};

struct KX_VIDEO_FORMAT {
    ULONG bitRate;
    float frameRate;
    ULONG pixelDepth;
    ULONG width;
    ULONG height;
    INT keyFrame;
    float quality;
    ULONG asfProfile;
    LONG compression;
};

struct KX_AUDIO_FORMAT {
    ULONG sampleRate;
    ULONG channel;
    ULONG sampleSize;
};

enum _KX_SOURCE_TYPE : int32_t {
    KX_SOURCE_TYPE_VIDEO = 1,
    KX_SOURCE_TYPE_IMAGE = 2,
    KX_SOURCE_TYPE_MUSIC = 4,
    KX_SOURCE_TYPE_AUDIO = 8,
    KX_SOURCE_TYPE_UNKNOWN = 16,
};

enum _KX_VELVRA_MAKE_STATUS : int32_t {
    KX_MAKE_ALL_OK = 1,
    KX_MAKE_NOT_ALL_IMAGES = 2,
    KX_MAKE_NOT_ALL_HL = 4,
    KX_MAKE_HAD2REPEAT = 8,
    KX_MAKE_HAD2REPEATMUSIC = 16,
};

enum _KX_STYLE_CAPABILITY : int32_t {
    KX_STYLE_CAN_RANDOMIZE = 1,
    KX_STYLE_CAN_USE_ALL_SHOTS = 4,
    KX_STYLE_CAN_DO_SMART_JOIN = 8,
    KX_STYLE_CAN_SCALE_MUSIC = 16,
    KX_STYLE_CAN_INTERLEAVE_IMAGES = 64,
    KX_STYLE_CAN_REPEAT_VIDPIX = 512,
    KX_STYLE_CAN_REPEAT_MUSIC = 1024,
};

// ---------------------------------------------------------------------------
// Data processors: plain objects of the host, not COM. Position 1 hands the
// object back to the host; every handle the plug-in receives is one owned
// object that it hands back exactly once.

struct ISlice;
struct ITimedData;
struct IAudioInfo;

// Positions 0 to 2, shared by every data processor.
struct HostObject {
    virtual void reserved0() = 0;
    virtual void release() = 0;
    virtual void reserved2() = 0;
};

// The user's videos and pictures in the user's order; one medium is current.
struct IVideoData : HostObject {
    virtual int selectSource(int index) = 0;
    virtual void reserved4() = 0;
    // Videos and pictures.
    virtual int sourceCount() = 0;
    virtual void reserved6() = 0;
    virtual int imageCount() = 0;
    // The current medium's file name in bytes; the fill writes length + 1.
    virtual int sourceNameLength() = 0;
    virtual void getSourceName(char* buffer) = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    virtual int sliceCount() = 0;
    virtual void getSlices(ISlice** slices) = 0;
    virtual int shotBoundaryCount() = 0;
    virtual void getShotBoundaries(float* times) = 0;
    // The length of all the videos, whichever medium is current.
    virtual float totalDuration() = 0;
    virtual void reserved17() = 0;
    virtual void reserved18() = 0;
    virtual int sourceId() = 0;
    virtual bool isVideoSource(int index) = 0;
    virtual int highlightCount() = 0;
    virtual void getHighlights(_KX_TIME_RANGE* ranges) = 0;
    virtual int usableRangeCount() = 0;
    virtual void getUsableRanges(_KX_TIME_RANGE* ranges) = 0;
    virtual float sourceStart() = 0;
    virtual float sourceEnd() = 0;
    virtual void reserved27() = 0;
    virtual void beginProduction() = 0;
};

// The user's music with its sections; one section is current.
struct IMusicData : HostObject {
    virtual void reserved3() = 0;
    virtual float duration() = 0;
    virtual void reserved5() = 0;
    virtual void setDuration(float length) = 0;
    virtual void reserved7() = 0;
    virtual int selectSection(int index) = 0;
    virtual void reserved9() = 0;
    virtual int sectionCount() = 0;
    // Of the current section.
    virtual int sectionTag() = 0;
    virtual int sectionNameLength(int index) = 0;
    virtual void getSectionName(int index, char* buffer) = 0;
    virtual void reserved14() = 0;
    virtual void reserved15() = 0;
    virtual void tempoCurve(float start, float end, ITimedData** series) = 0;
    virtual void reserved17() = 0;
    virtual void cutCandidates(float start, float end, ITimedData** series) = 0;
    virtual void reserved19() = 0;
    virtual void eventSeries(float start, float end, ITimedData** series) = 0;
    virtual void reserved21() = 0;
    virtual void reserved22() = 0;
    virtual void reserved23() = 0;
    virtual void reserved24() = 0;
    virtual void reserved25() = 0;
    virtual void intensity(float start, float end, ITimedData** series) = 0;
    virtual void reserved27() = 0;
    // Of the current section.
    virtual void sectionAudioInfo(IAudioInfo** info) = 0;
    // The lowest and the highest sample of the section.
    virtual void sectionLevels(int index, int16_t* low, int16_t* high) = 0;
    virtual void reserved30() = 0;
    virtual void reserved31() = 0;
    virtual void setLevel(float level) = 0;
    virtual void applyOption10() = 0;
    virtual void applyOption20() = 0;
    virtual void applyOption100() = 0;
    // The length of music without sections.
    virtual void setDurationWithoutSections(float length) = 0;
};

// A time series: samples of (time, value).
struct ITimedData : HostObject {
    virtual void reserved3() = 0;
    virtual float valueAt(float time) = 0;
    virtual void sample(int index, float* time, float* value) = 0;
    virtual int sampleCount() = 0;
    virtual void getTimes(float* times) = 0;
    virtual void getValues(float* values) = 0;
};

// A descriptor slice of a video: a stretch of time with its features.
struct ISlice : HostObject {
    virtual double endTime() = 0;
    virtual void reserved4() = 0;
    virtual double startTime() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    virtual int shortListCount() = 0;
    virtual void getShortList(uint16_t* values) = 0;
    virtual int featureListCount(int index) = 0;
    virtual int featureCount() = 0;
    virtual void getFeatureList(int index, float* values) = 0;
    virtual void getFeatures(float* values) = 0;
    virtual void reserved15() = 0;
    virtual void reserved16() = 0;
    virtual void reserved17() = 0;
    // The targets of a query slice: a value in [0, 1], or -1 for "any". The
    // first two are floats like the third; read as integers they would turn
    // every target but "any" into 0.
    virtual void setQueryParam1(float value) = 0;
    virtual void setQueryParam2(float value) = 0;
    virtual void setQueryParam3(float value) = 0;
    virtual void setTimeRange(float start, float end) = 0;
};

// The six time pairs of one music section: (music time, production time).
struct IAudioInfo : HostObject {
    virtual void timePair1(float* first, float* second) = 0;
    virtual void timePair2(float* first, float* second) = 0;
    virtual void timePair3(float* first, float* second) = 0;
    virtual void timePair4(float* first, float* second) = 0;
    virtual void timePair5(float* first, float* second) = 0;
    virtual void timePair6(float* first, float* second) = 0;
};

// Makes new data processors; each result is one owned object.
struct IKXInterfaceObjectFactory : HostObject {
    virtual void reserved3() = 0;
    virtual IVideoData* newVideoData() = 0;
    virtual IMusicData* newMusicData() = 0;
    virtual ISlice* newSlice() = 0;
    virtual ITimedData* newTimedData() = 0;
};

// Handles from IKXMediaData are pointer-sized integers; this is the object.
template <class Host>
Host* hostObject(uintptr_t handle)
{
    return reinterpret_cast<Host*>(handle);
}

// ---------------------------------------------------------------------------
// COM interfaces.

struct IKXMediaData;
struct IKXMediaSource;

struct IKXAppInfo : IUnknown {
    virtual HRESULT GetDataDllVersion(LONG* version) = 0;
    virtual HRESULT SetupMediaData() = 0;
    virtual HRESULT ResetCache() = 0;
    virtual HRESULT GetRefMusicDuration(float* musicDur) = 0;
    // The videos' length without their exclusions.
    virtual HRESULT GetRefVideoDuration(float* videoDur) = 0;
    // A reference the caller releases.
    virtual HRESULT GetMediaData(IKXMediaData** mediaData) = 0;
    virtual HRESULT GetVideoKDSCVersion(LONG* version) = 0;
    virtual HRESULT GetMusicKDSCVersion(LONG* version) = 0;
};
KX_DEFINE_IID(IKXAppInfo, 0x0A849838, 0x8CB2, 0x43E2, 0x89, 0xF7, 0x48, 0x2F, 0xEE, 0x1A, 0x87, 0xAA);

struct IKXMediaData : IUnknown {
    virtual HRESULT SetSource(IKXMediaSource* source) = 0;
    virtual HRESULT SetUserPref(ULONG userPref) = 0;
    virtual HRESULT GetShots(_KX_TIME_RANGE* shots, LONG* cActual) = 0;
    virtual HRESULT GetCountOfShots(LONG* count) = 0;
    virtual HRESULT RemoveSource(_KX_SOURCE_TYPE type, LONG index) = 0;
    virtual HRESULT ArrangeSource(_KX_SOURCE_TYPE type, LONG src, LONG tgt) = 0;
    virtual HRESULT FinalizeSource(_KX_SOURCE_TYPE type, _KX_TIME_RANGE* pRange, LONG numRange,
                                   _KX_TIME_RANGE* pRangeHL, LONG numRangeHL) = 0;
    // Each handle is one owned data processor (hostObject<IVideoData> etc.).
    virtual HRESULT GetVideoDPHandle(uintptr_t* handle) = 0;
    virtual HRESULT GetMusicDPHandle(uintptr_t* handle) = 0;
    virtual HRESULT GetInterfaceObjectFactory(uintptr_t* handle) = 0;
};
KX_DEFINE_IID(IKXMediaData, 0x4FA19B92, 0x4649, 0x4F45, 0xB9, 0xDA, 0x91, 0x12, 0x70, 0x79, 0x53, 0x56);

// One of the user's media. Times are seconds; counts and flags are LONG.
struct IKXMediaSource : IUnknown {
    virtual HRESULT SetType(_KX_SOURCE_TYPE type) = 0;
    virtual HRESULT GetType(_KX_SOURCE_TYPE* type) = 0;
    virtual HRESULT SetPath(BSTR path) = 0;
    virtual HRESULT SetFile(BSTR file) = 0;
    virtual HRESULT SetClip(_KX_TIME_RANGE clip) = 0;
    // The full path of the medium's file, and its file name alone; either
    // pointer may be null. The caller frees what it receives.
    virtual HRESULT GetName(BSTR* path, BSTR* fileName) = 0;
    virtual HRESULT SetIndex(LONG index) = 0;
    virtual HRESULT GetIndex(LONG* index) = 0;
    virtual HRESULT SetHighlight(_KX_TIME_RANGE range) = 0;
    virtual HRESULT GetCountHighlights(LONG* count) = 0;
    virtual HRESULT GetShotBoundCount(LONG* count) = 0;
    virtual HRESULT GetShotBoundAt(LONG index, float* time) = 0;
    virtual HRESULT GetHighlightAt(LONG index, _KX_TIME_RANGE* range) = 0;
    virtual HRESULT RemoveHighlightAt(LONG index) = 0;
    virtual HRESULT SetExclusion(_KX_TIME_RANGE range) = 0;
    virtual HRESULT GetCountExclusions(LONG* count) = 0;
    virtual HRESULT GetExclusionAt(LONG index, _KX_TIME_RANGE* range) = 0;
    virtual HRESULT RemoveExclusionAt(LONG index) = 0;
    virtual HRESULT SetInclusion(_KX_TIME_RANGE range) = 0;
    virtual HRESULT GetCountInclusions(LONG* count) = 0;
    virtual HRESULT GetInclusionAt(LONG index, _KX_TIME_RANGE* range) = 0;
    virtual HRESULT RemoveInclusionAt(LONG index) = 0;
    virtual HRESULT SetHasSync(LONG hasSync) = 0;
    // Non-zero: the medium has its own sound.
    virtual HRESULT GetHasSync(LONG* hasSync) = 0;
    virtual HRESULT GetNeedToAnalyse(LONG* need) = 0;
    virtual HRESULT SetDuration(float duration) = 0;
    virtual HRESULT GetDuration(float* duration) = 0;
    virtual HRESULT GetNonExcludeDur(float* duration) = 0;
    virtual HRESULT GetEstAnalysisDur(float* duration) = 0;
};
KX_DEFINE_IID(IKXMediaSource, 0xEE83A5C6, 0xEAE2, 0x4D64, 0x8D, 0x3F, 0xA1, 0x49, 0x43, 0xB0, 0x67, 0x77);

// Queried from a source; extends the source's own table.
struct IMediaSourceEx : IKXMediaSource {
    virtual HRESULT reserved32() = 0;
    virtual HRESULT getRotation(double* degrees) = 0;
};
KX_DEFINE_IID(IMediaSourceEx, 0xEE83A5C7, 0xEAE2, 0x4D64, 0x8D, 0x3F, 0xA1, 0x49, 0x43, 0xB0, 0x67, 0x77);

// The motion the user gave a picture. Motion modes: 3 the user's key
// rectangles, 0 a region rectangle (key rectangle 0 of mode 0).
struct IPictureMotion : IMediaSourceEx {
    virtual HRESULT reserved34() = 0;
    virtual HRESULT reserved35() = 0;
    virtual HRESULT reserved36() = 0;
    virtual HRESULT reserved37() = 0;
    virtual HRESULT getKeyRectCount(LONG* count, LONG mode) = 0;
    // Edges in 0..1 of the picture's width and height; `keyTime` is the key's
    // time in 100-nanosecond units.
    virtual HRESULT getKeyRect(LONG index, float* left, float* top, float* right, float* bottom,
                               LONGLONG* keyTime, LONG mode) = 0;
    virtual HRESULT reserved40() = 0;
    virtual HRESULT reserved41() = 0;
    virtual HRESULT getMotionMode(LONG* mode) = 0;
};
KX_DEFINE_IID(IPictureMotion, 0x82706419, 0x1F40, 0x41DB, 0x8C, 0x01, 0x34, 0xB6, 0x35, 0x2C, 0xCB, 0x99);

// Queried from IKXAppInfo.
struct IUserPrefs : IUnknown {
    virtual HRESULT reserved3() = 0;
    virtual HRESULT reserved4() = 0;
    virtual HRESULT reserved5() = 0;
    virtual HRESULT getUserLength(float* seconds) = 0;
    virtual HRESULT reserved7() = 0;
    virtual HRESULT reserved8() = 0;
    virtual HRESULT reserved9() = 0;
    // May succeed without writing the value.
    virtual HRESULT getShuffleLevel(double* level) = 0;
    virtual HRESULT reserved11() = 0;
    virtual HRESULT getRandomSeed(UINT* seed) = 0;
    virtual HRESULT reserved13() = 0;
    virtual HRESULT reserved14() = 0;
    virtual HRESULT reserved15() = 0;
    virtual HRESULT reserved16() = 0;
    virtual HRESULT getPreferenceFlags(UINT* flags) = 0;
};
KX_DEFINE_IID(IUserPrefs, 0x0BB6A045, 0x6B58, 0x41F1, 0xBA, 0xD2, 0x9D, 0x73, 0xFB, 0x74, 0xE5, 0x06);

// Queried from IKXAppInfo. The type mask combines _KX_SOURCE_TYPE bits; with
// mask 3 (videos and pictures) the index is the one of IVideoData.
struct ISourceList : IUnknown {
    virtual HRESULT getSourceCount(LONG typeMask, LONG* count) = 0;
    // A reference the caller releases.
    virtual HRESULT getSource(LONG typeMask, LONG index, IKXMediaSource** source) = 0;
};
KX_DEFINE_IID(ISourceList, 0xB0440532, 0xA8C6, 0x48B3, 0x89, 0xAF, 0xCC, 0x80, 0x8A, 0x68, 0x15, 0x0A);

// The host's progress sink; the plug-in calls it from its timer thread with
// (progress, total).
struct IKXStyleEvent : IUnknown {
    virtual HRESULT Fire(LONG eventID, LONG progress) = 0;
};
KX_DEFINE_IID(IKXStyleEvent, 0xBD15D0EC, 0x941D, 0x4F3F, 0xB2, 0x83, 0xED, 0xDA, 0xE0, 0x2E, 0x89, 0x83);
