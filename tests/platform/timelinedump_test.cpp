/*
 * Tests dumpTimeline, which renders a timeline as indented text, one line per node with two more
 * spaces per level, followed by the node's parameter lines. Times print in ticks, and media names
 * print in quotes with their characters unescaped. Each value prints its variant type tag and
 * time, with "linear" marking an interpolated value. When a read fails, the whole dump becomes one
 * line holding the HRESULT in hex.
 */
#include "platform/timelinedump.h"
#include "platform/timelinefailure.h"
#include "timelinetesting.h"

namespace {

TEST(TimelineDump, ShowsEveryNodeAndPropertyInWalkOrder)
{
    CComPtr<IAMTimeline> timeline = sampleTimeline();
    // In the sample, the video group holds a composite of two tracks and a composite effect, and
    // the audio group holds one track. "swap" appears only on the transition whose inputs are
    // swapped.
    EXPECT_EQ("timeline fps=25\n"
              "  group fps=25 preview=0 buffering=30 media=video/RGB24 720x576x24 frame=400000\n"
              "    composite user=1\n"
              "      track\n"
              "        clip 0-40000000 user=3 media=\"a.avi\" 0-20000000\n"
              "          effect 0-40000000 priority=10000 clsid={AA478751-468A-41AB-9D97-263B6580FE8C}\n"
              "            param EffectType = i4 17 at 0\n"
              "            param SloMoFactor = r8 2 at 0\n"
              "        clip 60000000-100000000 media=\"b <&> \"c\".avi\" 10000000-50000000\n"
              "      track\n"
              "        clip 35000000-65000000 clsid={0CFDD070-581A-11D2-9EE6-006008039E37} media=\"\" 0-0\n"
              "          param Color = i4 16744448 at 0\n"
              "          effect 0-30000000 priority=-1\n"
              "            param Progress = r8 0 at 0, r8 1 linear 30000000\n"
              "        transition 35000000-40000000 clsid={5E1F0A21-7C3B-4E55-9012-3A4B5C6D7E8F}\n"
              "        transition 60000000-65000000 swap clsid={5E1F0A21-7C3B-4E55-9012-3A4B5C6D7E8F}\n"
              "      effect 0-100000000 priority=-1\n"
              "  group fps=25 preview=0 buffering=30 media=audio/PCM 44100Hz 2ch 16-bit\n"
              "    composite user=5\n"
              "      track\n"
              "        clip 0-100000000 media=\"music.mp3\" 0-100000000\n"
              "        effect 0-100000000 priority=-1 clsid={036A9790-C153-11D2-9EF7-006008039E37}\n"
              "          param Vol = r8 0 at 0, r8 1 linear 10000000, r8 1 at 90000000, r8 0 linear 100000000\n",
              dumpTimeline(timeline));
}

TEST(TimelineDump, ShowsOddMediaTypesSettersAndValueTypes)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    WAVEFORMATEX wave{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    // The format block is given as 10 bytes, shorter than a full WAVEFORMATEX, so the dump shows
    // only its kind and size rather than rate and channels.
    setMediaType(group, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, &wave, 10);  // cut short
    CComPtr<IAMTimelineObj> track = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> effect = addEffect(timeline, track, 0, kSecond);
    // A setter with no properties prints "setter (no properties)"; the sample shows nodes without
    // a setter print no such line.
    CComPtr<IPropertySetter> empty = newSetter();
    EXPECT_EQ(S_OK, effect->SetPropertySetter(empty));
    CComPtr<IAMTimelineObj> other = addEffect(timeline, track, 0, kSecond);
    DEXTER_VALUE values[3] = {};
    values[0].v.vt = VT_R4;
    values[0].v.fltVal = 0.1f;
    values[1].v.vt = VT_BOOL;
    values[1].v.boolVal = VARIANT_TRUE;
    // rt is each value's time, printed after "at".
    values[1].rt = 5;
    values[2].v.vt = VT_BSTR;
    // A non-ASCII character is written out in UTF-8.
    values[2].v.bstrVal = SysAllocString(u"caf\u00e9");
    values[2].rt = 6;
    CComPtr<IPropertySetter> setter = newSetter();
    CComBSTR name(u"Mixed");
    // The dispID prints after the name as #12; none of the sample's parameters shows one.
    EXPECT_EQ(S_OK, setter->AddProp(DEXTER_PARAM{name, 12, 3}, values));
    // AddProp keeps its own copy of each value, so clearing the caller's string before the dump
    // leaves the output unchanged.
    VariantClear(&values[2].v);
    EXPECT_EQ(S_OK, other->SetPropertySetter(setter));
    EXPECT_EQ("timeline fps=15\n"
              "  group fps=15 preview=0 buffering=30 media=audio/PCM format=waveformatex(10 bytes)\n"
              "    track\n"
              "      effect 0-10000000 priority=-1\n"
              "        setter (no properties)\n"
              "      effect 0-10000000 priority=-1\n"
              "        param Mixed#12 = r4 0.1 at 0, bool true at 5, bstr \"caf\xC3\xA9\" at 6\n",
              dumpTimeline(timeline));
}

TEST(TimelineDump, NamesTheFailureOfAnUnreadableTimeline)
{
    CComPtr<IAMTimeline> timeline = sampleTimeline();
    // A failing GetMediaName turns the whole dump into one error line, not a partial listing.
    ScopedTimelineFailure fail("GetMediaName", E_OUTOFMEMORY);
    EXPECT_EQ("unreadable timeline: 0x8007000E", dumpTimeline(timeline));
    // A null timeline gives the same form with E_POINTER's code.
    EXPECT_EQ("unreadable timeline: 0x80004003", dumpTimeline(nullptr));
}

} // namespace
