/*
 * Builds audio tracks from clip shapes, has each one write its volume envelope under a track node
 * of a fresh timeline, and compares the mixer's keys with expected text. trackOf turns ClipShape
 * values into a Track, envelopeOf creates the timeline, group and track node, calls
 * addVolumeEnvelope and keeps the outline from the mixer's effect line on, and keysOf cuts that
 * down to the values of the ".Vol" property. A key reads as d<level>@<seconds>, with a trailing
 * "~" when it interpolates, as keyText in destree.cpp writes it.
 */
#include "destree.h"

#include "platform/combase.h"
#include "platform/comptr.h"

#include "timeline/description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using destl::SrcClip;
using destl::Track;

// One clip in track seconds: start and stop, its rate, the fade-in start and end and fade-out
// start and end (points[0] to points[3], in that order), and its level. trackOf hands each field
// to the matching SrcClip setter.
struct ClipShape {
    float start;
    float stop;
    float rate;
    // The envelope points after start, and the level.
    float points[4];
    float level;
};

// Every clip is named "sound.wav" and plays its media from 0 for stop - start seconds. Orders
// follow the vector from 0, so the track keeps the cases' order. The volume defaults to full.
Track trackOf(int kind, const std::vector<ClipShape>& shapes, double volume = 1.0)
{
    Track track;
    track.setKind(kind);
    track.setVolume(volume);
    int order = 0;
    for (const ClipShape& shape : shapes) {
        SrcClip clip(std::string("sound.wav"), 0, shape.stop - shape.start, shape.start, shape.stop);
        clip.setOrder(order++);
        clip.setRate(shape.rate);
        clip.setFadeInStart(shape.points[0]);
        clip.setFadeInEnd(shape.points[1]);
        clip.setFadeOutStart(shape.points[2]);
        clip.setFadeOutEnd(shape.points[3]);
        clip.setLevel(shape.level);
        track.addClip(clip);
    }
    return track;
}

// result is what addVolumeEnvelope returned. text stays empty when the outline has no effect line
// at the mixer's depth.
struct Envelope {
    HRESULT result;
    // The mixer's line and its keys, without the track's.
    std::string text;
};

// Writes the track's envelope under a track node of a new timeline.
Envelope envelopeOf(Track track)
{
    // EXPECT rather than ASSERT, so a failed step is reported and the helper still returns.
    CComPtr<IAMTimeline> timeline;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                                     reinterpret_cast<void**>(&timeline)));
    CComPtr<IAMTimelineObj> group, trackNode;
    EXPECT_EQ(S_OK, timeline->CreateEmptyNode(&group, TIMELINE_MAJOR_TYPE_GROUP));
    EXPECT_EQ(S_OK, timeline->AddGroup(group));
    EXPECT_EQ(S_OK, timeline->CreateEmptyNode(&trackNode, TIMELINE_MAJOR_TYPE_TRACK));
    // The track node goes inside a group, so the mixer's effect line lands at the depth the search
    // below looks for.
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineComp>(group)->VTrackInsBefore(trackNode, -1));
    HRESULT result = track.addVolumeEnvelope(timeline, trackNode, RenderSettings{false, -1});
    std::string text = outline(timeline);
    // The first line indented four spaces that begins with "effect" is the mixer. substr(mixer +
    // 4) drops the indent, so the text begins at "effect", as TheMixerSpansTheTrack expects.
    size_t mixer = text.find("    effect ");
    return Envelope{result, mixer == std::string::npos ? "" : text.substr(mixer + 4)};
}

// The mixer's keys alone.
std::string keysOf(const Envelope& envelope)
{
    // The property line is indent, ".", the name and the keys. This keeps what follows ".Vol " up
    // to the line's end, so "  .Vol d0@0 d0@11" gives "d0@0 d0@11". When no newline follows, the
    // length comes out huge and substr takes the rest.
    size_t keys = envelope.text.find(".Vol ");
    return keys == std::string::npos ? "" : envelope.text.substr(keys + 5, envelope.text.find('\n', keys) - keys - 5);
}

// No envelope points and full level, so the track kind alone decides any fades.
ClipShape sync(float start, float stop, float rate = 1.0f)
{
    return ClipShape{start, stop, rate, {0, 0, 0, 0}, 1.0f};
}

// Rate 1, with the four envelope points given in order.
ClipShape enveloped(float start, float stop, float p1, float p2, float p3, float p4, float level)
{
    return ClipShape{start, stop, 1.0f, {p1, p2, p3, p4}, level};
}

// Traced through "long clips fade for 5 s": sync(0, 60) ramps to 1 by 5 s, holds to 55, falls to 0
// at 60, and ends with a key one second after the last stop (61). A 1 s clip fades for 0.15 s
// instead. Rate 2 halves the level and starts the fade-out at 8. A clip overlapping the one before
// is keyed from that clip's stop. Times count from the first clip's start, so 100-110 is keyed as
// 0-10.
TEST(AudioEnvelope, SyncSoundFadesEachClip)
{
    struct Case {
        const char* label;
        std::vector<ClipShape> clips;
        double volume;
        const char* keys;
    } cases[] = {
        {"two clips back to back", {sync(0, 10), sync(10, 20)}, 1.0,
         "d0@0 d1@1~ d1@9 d0@10~ d1@11~ d1@19 d0@20~ d0@21"},
        {"long clips fade for 5 s", {sync(0, 60)}, 1.0, "d0@0 d1@5~ d1@55 d0@60~ d0@61"},
        {"short clips fade for 0.15 s", {sync(0, 1)}, 1.0, "d0@0 d1@0.15~ d1@0.85 d0@1~ d0@2"},
        {"very short fades meet in the middle", {sync(0, 0.1f)}, 1.0, "d0@0 d1@0.05~ d0@0.1~ d0@1.1"},
        {"a faster clip is quieter and fades out longer", {sync(0, 10, 2.0f)}, 1.0, "d0@0 d0.5@1~ d0.5@8 d0@10~ d0@11"},
        {"the track volume scales the level", {sync(0, 10)}, 0.5, "d0@0 d0.5@1~ d0.5@9 d0@10~ d0@11"},
        {"an overlapping clip starts where the one before stops", {sync(0, 10), sync(8, 20)}, 1.0,
         "d0@0 d1@1~ d1@9 d0@10~ d1@11~ d1@19 d0@20~ d0@21"},
        {"a gap stays silent", {sync(0, 10), sync(12, 22)}, 1.0,
         "d0@0 d1@1~ d1@9 d0@10~ d0@12 d1@13~ d1@21 d0@22~ d0@23"},
        {"times run from the first clip", {sync(100, 110)}, 1.0, "d0@0 d1@1~ d1@9 d0@10~ d0@11"},
    };
    // Each case builds a fresh timeline, so no keys carry over between cases.
    for (const Case& c : cases) {
        Envelope envelope = envelopeOf(trackOf(destl::kSyncAudioTrack, c.clips, c.volume));
        EXPECT_EQ(S_OK, envelope.result) << c.label;
        EXPECT_EQ(c.keys, keysOf(envelope)) << c.label;
    }
}

// Music and sound effect clips are keyed from their own points. In "four points", (0, 2, 27, 30)
// at level 0.75 gives d0.75@2~ through d0.75@27 and then d0@30~. A start 1 s before the previous
// stop is moved to that stop. A start 0.00048828125 s early is kept. Points outside the clip are
// clamped into it. A zero level writes only the track's first and last keys.
TEST(AudioEnvelope, MusicAndSoundEffectsFollowTheirPoints)
{
    struct Case {
        const char* label;
        int kind;
        std::vector<ClipShape> clips;
        const char* keys;
    } cases[] = {
        {"four points", destl::kMusicTrack, {enveloped(0, 30, 0, 2, 27, 30, 0.75f)},
         "d0@0 d0.75@2~ d0.75@27 d0@30~ d0@31"},
        {"no fades means no keys of its own", destl::kMusicTrack,
         {enveloped(0, 30, 0, 0, 0, 0, 1), enveloped(30, 40, 0, 0, 0, 0, 1)}, "d0@0 d0@41"},
        {"a first clip without fade-in begins at its level", destl::kMusicTrack,
         {enveloped(0, 30, 0, 0, 27, 30, 1)}, "d1@0 d1@27 d0@30~ d0@31"},
        {"a clip that stops before it starts writes nothing", destl::kMusicTrack,
         {enveloped(0, 10, 0, 1, 9, 10, 1), enveloped(12, 11, 0, 1, 9, 10, 1)}, "d0@0 d1@1~ d1@9 d0@10~ d0@12"},
        {"a later clip after a gap fades in from silence", destl::kSoundEffectTrack,
         {enveloped(0, 2, 0, 0.5f, 1.5f, 2, 1), enveloped(3, 5, 0, 0.5f, 1.5f, 2, 0.5f)},
         "d0@0 d1@0.5~ d1@1.5 d0@2~ d0@3 d0.5@3.5~ d0.5@4.5 d0@5~ d0@6"},
        {"a clip starting early starts at the previous stop", destl::kMusicTrack,
         {enveloped(0, 10, 0, 1, 9, 10, 1), enveloped(9, 20, 0, 1, 9, 10, 1)},
         "d0@0 d1@1~ d1@9 d0@10~ d1@11~ d1@19 d0@20~ d0@21"},
        {"a clip starting a millisecond early keeps its start", destl::kMusicTrack,
         {enveloped(0, 10, 0, 1, 9, 10, 1), enveloped(9.99951171875f, 20, 0, 1, 9, 10, 1)},
         "d0@0 d1@1~ d1@9 d0@10~ d1@10.9995117~ d1@18.9995117 d0@19.9995117~ d0@21"},
        {"points beyond the clip are held inside it", destl::kMusicTrack,
         {enveloped(0, 10, -5, 2, 50, 60, 1)}, "d0@0 d1@2~ d0@10 d0@11"},
        {"a silent level writes nothing", destl::kMusicTrack, {enveloped(0, 10, 0, 1, 9, 10, 0)}, "d0@0 d0@11"},
    };
    // Every case expects S_OK, even those that write no keys of their own.
    for (const Case& c : cases) {
        Envelope envelope = envelopeOf(trackOf(c.kind, c.clips));
        EXPECT_EQ(S_OK, envelope.result) << c.label;
        EXPECT_EQ(c.keys, keysOf(envelope)) << c.label;
    }
}

// The mixer spans the first clip's start to the last clip's stop (2-30). The expected 62
// characters are that effect line without its newline.
TEST(AudioEnvelope, TheMixerSpansTheTrack)
{
    Envelope envelope = envelopeOf(trackOf(destl::kMusicTrack, {enveloped(2, 10, 0, 1, 7, 8, 1),
                                                              enveloped(12, 30, 0, 1, 17, 18, 1)}));
    EXPECT_EQ("effect 2-30 priority=-1 {036A9790-C153-11D2-9EF7-006008039E37}", envelope.text.substr(0, 62));

    // A track with no clips writes no mixer and still succeeds.
    Envelope empty = envelopeOf(trackOf(destl::kMusicTrack, {}));
    EXPECT_EQ(S_OK, empty.result);
    EXPECT_EQ("", empty.text);

    // Other even kinds get the mixer, but no keys.
    Envelope other = envelopeOf(trackOf(4, {sync(0, 10)}));
    // The whole text is the single effect line, so kind 4 writes no ".Vol" property.
    EXPECT_EQ("effect 0-10 priority=-1 {036A9790-C153-11D2-9EF7-006008039E37}\n", other.text);
}

// One clip with rate 0 fails the whole call with E_INVALIDARG, and no mixer is written, even
// though the clip before it is valid.
TEST(AudioEnvelope, AClipWithoutRateHasNoLevelAndNoEnvelope)
{
    for (int kind : {destl::kSyncAudioTrack, destl::kMusicTrack}) {
        Envelope envelope = envelopeOf(trackOf(kind, {sync(0, 10), sync(10, 20, 0.0f)}));
        EXPECT_EQ(E_INVALIDARG, envelope.result) << kind;
        EXPECT_EQ("", envelope.text) << kind;
    }
}

// The mixer that addVolumeEnvelope builds stays with its track. A copy starts without one.
// Assigning that copy back to the original does not clear the original's mixer. This holds even
// though the track node here is never put into a group.
TEST(AudioEnvelope, TheTrackKeepsItsMixerBuilder)
{
    Track track = trackOf(destl::kMusicTrack, {enveloped(0, 10, 0, 1, 9, 10, 1)});
    CComPtr<IAMTimeline> timeline;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                                     reinterpret_cast<void**>(&timeline)));
    CComPtr<IAMTimelineObj> trackNode;
    ASSERT_EQ(S_OK, timeline->CreateEmptyNode(&trackNode, TIMELINE_MAJOR_TYPE_TRACK));
    ASSERT_EQ(S_OK, track.addVolumeEnvelope(timeline, trackNode, RenderSettings{true, -1}));
    EXPECT_NE(nullptr, track.getMixer());
    Track copy = track;
    EXPECT_EQ(nullptr, copy.getMixer());
    Track target;
    target = copy;
    track = copy;
    EXPECT_NE(nullptr, track.getMixer());
}

} // namespace
