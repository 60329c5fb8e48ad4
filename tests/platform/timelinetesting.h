// Helpers of the timeline editing services tests.
#pragma once

#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/des.h"
#include "platform/mediatype.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// If creation fails, the expectation records a non-fatal failure and an empty pointer is returned.
inline CComPtr<IAMTimeline> newTimeline()
{
    CComPtr<IAMTimeline> timeline;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                                     reinterpret_cast<void**>(&timeline)));
    return timeline;
}

inline CComPtr<IPropertySetter> newSetter()
{
    CComPtr<IPropertySetter> setter;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_PropertySetter, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertySetter,
                                     reinterpret_cast<void**>(&setter)));
    return setter;
}

// The node belongs to `timeline` but sits in no tree until a parent adds it.
inline CComPtr<IAMTimelineObj> newNode(IAMTimeline* timeline, TIMELINE_MAJOR_TYPE type)
{
    CComPtr<IAMTimelineObj> node;
    EXPECT_EQ(S_OK, timeline->CreateEmptyNode(&node, type));
    return node;
}

// A node inserted with -1 under a parent of the matching kind.
inline CComPtr<IAMTimelineObj> addLayer(IAMTimeline* timeline, IUnknown* parent, TIMELINE_MAJOR_TYPE type)
{
    CComPtr<IAMTimelineObj> node = newNode(timeline, type);
    // -1 appends the node at the end, so successive calls keep their call order: trackA is placed
    // before trackB.
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineComp>(parent)->VTrackInsBefore(node, -1));
    return node;
}

inline CComPtr<IAMTimelineObj> addGroup(IAMTimeline* timeline)
{
    CComPtr<IAMTimelineObj> group = newNode(timeline, TIMELINE_MAJOR_TYPE_GROUP);
    EXPECT_EQ(S_OK, timeline->AddGroup(group));
    return group;
}

// Start and stop are set before the node is inserted, so the parent receives a node that already
// has its times.
inline CComPtr<IAMTimelineObj> timedNode(IAMTimeline* timeline, TIMELINE_MAJOR_TYPE type, REFERENCE_TIME start,
                                         REFERENCE_TIME stop)
{
    CComPtr<IAMTimelineObj> node = newNode(timeline, type);
    EXPECT_EQ(S_OK, node->SetStartStop(start, stop));
    return node;
}

inline CComPtr<IAMTimelineObj> addSource(IAMTimeline* timeline, IUnknown* track, REFERENCE_TIME start,
                                         REFERENCE_TIME stop)
{
    CComPtr<IAMTimelineObj> source = timedNode(timeline, TIMELINE_MAJOR_TYPE_SOURCE, start, stop);
    // The track rejects a source made by a different timeline (see the module test).
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineTrack>(track)->SrcAdd(source));
    return source;
}

// The default priority of -1 appends the effect after existing ones; the slow-motion effect passes
// 10000 instead.
inline CComPtr<IAMTimelineObj> addEffect(IAMTimeline* timeline, IUnknown* parent, REFERENCE_TIME start,
                                         REFERENCE_TIME stop, LONG priority = -1)
{
    CComPtr<IAMTimelineObj> effect = timedNode(timeline, TIMELINE_MAJOR_TYPE_EFFECT, start, stop);
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineEffectable>(parent)->EffectInsBefore(effect, priority));
    return effect;
}

inline CComPtr<IAMTimelineObj> addTransition(IAMTimeline* timeline, IUnknown* parent, REFERENCE_TIME start,
                                             REFERENCE_TIME stop)
{
    CComPtr<IAMTimelineObj> transition = timedNode(timeline, TIMELINE_MAJOR_TYPE_TRANSITION, start, stop);
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineTransable>(parent)->TransAdd(transition));
    return transition;
}

// Adds one property with one value per entry of `values`, keyed at the given times.
inline void addProperty(IPropertySetter* setter, const char16_t* name, std::vector<DEXTER_VALUE> values)
{
    // DEXTER_PARAM needs a BSTR, and `nameCopy` must outlive the AddProp call because `param`
    // holds its raw pointer. The fields are the name, dispatch ID 0 and the number of values.
    CComBSTR nameCopy(name);
    DEXTER_PARAM param{nameCopy, 0, static_cast<LONG>(values.size())};
    // The value count comes from the vector's size, so an empty list passes 0 values.
    EXPECT_EQ(S_OK, setter->AddProp(param, values.data()));
}

// The defaults key the value at time 0 with a jump, so it holds until the next key. Passing
// DEXTERF_INTERPOLATE makes the value ramp from the previous key instead.
inline DEXTER_VALUE intValue(LONG v, REFERENCE_TIME rt = 0, DWORD interp = DEXTERF_JUMP)
{
    DEXTER_VALUE value{};
    value.v.vt = VT_I4;
    value.v.lVal = v;
    value.rt = rt;
    value.dwInterp = interp;
    return value;
}

inline DEXTER_VALUE doubleValue(double v, REFERENCE_TIME rt = 0, DWORD interp = DEXTERF_JUMP)
{
    DEXTER_VALUE value{};
    value.v.vt = VT_R8;
    value.v.dblVal = v;
    value.rt = rt;
    value.dwInterp = interp;
    return value;
}

// REFERENCE_TIME counts 100 ns units, so 35000000 is 3.5 s.
constexpr REFERENCE_TIME kSecond = 10000000;

// The format block is copied into CoTaskMemAlloc memory because FreeMediaType releases `pbFormat`
// that way once SetMediaType returns.
inline void setMediaType(IUnknown* group, const GUID& major, const GUID& sub, const GUID& format, const void* block,
                         ULONG size)
{
    AM_MEDIA_TYPE type{};
    type.majortype = major;
    type.subtype = sub;
    type.formattype = format;
    type.cbFormat = size;
    type.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
    std::memcpy(type.pbFormat, block, size);
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineGroup>(group)->SetMediaType(&type));
    FreeMediaType(type);
}

inline void setPalVideo(IUnknown* group)
{
    VIDEOINFOHEADER info{};
    // 400000 units per frame is 0.04 s, which gives 25 frames per second; this matches the group's
    // output rate.
    info.AvgTimePerFrame = 400000;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 720;
    info.bmiHeader.biHeight = 576;
    info.bmiHeader.biBitCount = 24;
    setMediaType(group, MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, &info, sizeof(info));
}

inline void setCdAudio(IUnknown* group)
{
    // The fields give 2 channels at 44100 Hz. The block alignment is 4 bytes (2 channels × 16 bits
    // / 8), the average rate is 44100 × 4 = 176400 bytes per second, and there are no extra format
    // bytes.
    WAVEFORMATEX wave{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    setMediaType(group, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, &wave, sizeof(wave));
}

using PropertyList = std::vector<std::pair<const char16_t*, std::vector<DEXTER_VALUE>>>;

// A new setter is created for each call and holds the properties in list order; then the setter is
// attached to `node`.
inline void attachProperties(IAMTimelineObj* node, const PropertyList& properties)
{
    CComPtr<IPropertySetter> setter = newSetter();
    for (const auto& [name, values] : properties)
        addProperty(setter, name, values);
    EXPECT_EQ(S_OK, node->SetPropertySetter(setter));
}

// These two CLSIDs are only set as sub-object GUIDs on nodes below.
constexpr CLSID kMultiPurposeEffect{0xAA478751, 0x468A, 0x41AB, {0x9D, 0x97, 0x26, 0x3B, 0x65, 0x80, 0xFE, 0x8C}};
constexpr CLSID kWipe{0x5E1F0A21, 0x7C3B, 0x4E55, {0x90, 0x12, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x8F}};

// A timeline as the writer makes one: a video group with a composition of two
// alternating tracks, clip effects, a colour clip, transitions and an effect
// over the composition; an audio group with music under a volume envelope.
inline CComPtr<IAMTimeline> sampleTimeline()
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    EXPECT_EQ(S_OK, timeline->SetDefaultFPS(25.0));

    CComPtr<IAMTimelineObj> video = addGroup(timeline);
    setPalVideo(video);
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineGroup>(video)->SetOutputFPS(25.0));
    CComPtr<IAMTimelineObj> comp = addLayer(timeline, video, TIMELINE_MAJOR_TYPE_COMPOSITE);
    // User IDs 1, 3 and 5 mark the composition, the first clip and the music composition.
    EXPECT_EQ(S_OK, comp->SetUserID(1));
    CComPtr<IAMTimelineObj> trackA = addLayer(timeline, comp, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> trackB = addLayer(timeline, comp, TIMELINE_MAJOR_TYPE_TRACK);

    // This clip fills 4 s of the timeline from 2 s of media, which matches the SloMoFactor of 2.0
    // below.
    CComPtr<IAMTimelineObj> first = addSource(timeline, trackA, 0, 4 * kSecond);
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineSrc>(first)->SetMediaName(CComBSTR(u"a.avi")));
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineSrc>(first)->SetMediaTimes(0, 2 * kSecond));
    EXPECT_EQ(S_OK, first->SetUserID(3));
    CComPtr<IAMTimelineObj> slowMotion = addEffect(timeline, first, 0, 4 * kSecond, 10000);
    EXPECT_EQ(S_OK, slowMotion->SetSubObjectGUID(kMultiPurposeEffect));
    attachProperties(slowMotion, {{u"EffectType", {intValue(17)}}, {u"SloMoFactor", {doubleValue(2.0)}}});

    // The colour clip runs from 3.5 to 6.5 s on trackB. It overlaps the end of the first clip (at
    // 4 s) and the start of the last clip (at 6 s), and the two transitions cover exactly those
    // overlaps.
    CComPtr<IAMTimelineObj> colour = addSource(timeline, trackB, 35000000, 65000000);
    EXPECT_EQ(S_OK, colour->SetSubObjectGUID(CLSID_ColorSource));
    attachProperties(colour, {{u"Color", {intValue(0xFF8000)}}});
    CComPtr<IAMTimelineObj> fade = addEffect(timeline, colour, 0, 3 * kSecond);
    // Progress ramps from 0.0 at the effect's start to 1.0 after 3 s.
    attachProperties(fade, {{u"Progress", {doubleValue(0.0), doubleValue(1.0, 3 * kSecond, DEXTERF_INTERPOLATE)}}});

    CComPtr<IAMTimelineObj> last = addSource(timeline, trackA, 6 * kSecond, 10 * kSecond);
    // The name contains characters that XML must escape: <, &, > and quotes.
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineSrc>(last)->SetMediaName(CComBSTR(u"b <&> \"c\".avi")));
    // Timeline 6–10 s maps to media 1–5 s, which is 4 s at normal speed.
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineSrc>(last)->SetMediaTimes(kSecond, 5 * kSecond));

    CComPtr<IAMTimelineObj> in = addTransition(timeline, trackB, 35000000, 4 * kSecond);
    EXPECT_EQ(S_OK, in->SetSubObjectGUID(kWipe));
    CComPtr<IAMTimelineObj> out = addTransition(timeline, trackB, 6 * kSecond, 65000000);
    EXPECT_EQ(S_OK, out->SetSubObjectGUID(kWipe));
    // Only the outgoing wipe swaps its inputs; the incoming wipe keeps the default order.
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineTrans>(out)->SetSwapInputs(TRUE));
    // This effect covers the whole 10 s composition at the default priority.
    addEffect(timeline, comp, 0, 10 * kSecond);

    CComPtr<IAMTimelineObj> audio = addGroup(timeline);
    setCdAudio(audio);
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineGroup>(audio)->SetOutputFPS(25.0));
    CComPtr<IAMTimelineObj> music = addLayer(timeline, audio, TIMELINE_MAJOR_TYPE_COMPOSITE);
    EXPECT_EQ(S_OK, music->SetUserID(5));
    CComPtr<IAMTimelineObj> musicTrack = addLayer(timeline, music, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> song = addSource(timeline, musicTrack, 0, 10 * kSecond);
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineSrc>(song)->SetMediaName(CComBSTR(u"music.mp3")));
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineSrc>(song)->SetMediaTimes(0, 10 * kSecond));
    CComPtr<IAMTimelineObj> mixer = addEffect(timeline, musicTrack, 0, 10 * kSecond);
    EXPECT_EQ(S_OK, mixer->SetSubObjectGUID(CLSID_AudMixer));
    // Volume ramps from 0 to 1 over the first second and jumps to hold at 1 at 9 s. It then ramps
    // back to 0 at 10 s, the end of the song.
    attachProperties(mixer, {{u"Vol",
                              {doubleValue(0.0), doubleValue(1.0, kSecond, DEXTERF_INTERPOLATE),
                               doubleValue(1.0, 9 * kSecond), doubleValue(0.0, 10 * kSecond, DEXTERF_INTERPOLATE)}}});
    return timeline;
}
