/*
 * Builds timeline descriptions in code, turns each into a platform timeline with buildDES, and
 * compares the indented outline of the resulting nodes with expected text. Small helpers make
 * video clips, music clips and one-track compositions, and build checks the result code of each
 * build. fillFailureDescription and the block constants give one shared description whose expected
 * outline outlineWith can edit block by block, so each failure case states only what goes missing.
 * buildFailing puts a failure rule in force around one build, so a chosen platform call fails and
 * the test checks which nodes survive.
 */
#include "destree.h"

#include "platform/combase.h"
#include "platform/comptr.h"
#include "testeffect.h"

#include "platform/timelinefailure.h"
#include "timeline/description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

using destl::Composition;
using destl::SrcClip;
using destl::TimeLine;
using destl::Track;
using destl::TransParam;

// Only the size and the frame rate are set; the value-initialisation leaves every other field of
// the format zero.
KX_VIDEO_FORMAT videoFormat(ULONG width, ULONG height, float frameRate)
{
    KX_VIDEO_FORMAT format{};
    format.width = width;
    format.height = height;
    format.frameRate = frameRate;
    return format;
}

// Every description here uses this audio format; only the video format changes between cases.
const KX_AUDIO_FORMAT kAudio{48000, 2, 16};

// The constructor takes media start and stop, then timeline start and stop, and the outline shows
// them as the clip's span and media=: videoClip("a.avi", 1, 3, 2, 6) writes clip 2-6 "a.avi"
// media=1-3.
SrcClip videoClip(const char* name, float mediaStart, float mediaStop, float start, float stop, int order = -1)
{
    SrcClip clip(std::string(name), mediaStart, mediaStop, start, stop);
    clip.setKind(destl::kVideoClip);
    clip.setOrder(order);
    return clip;
}

// One video composition of one track holding the clips.
Composition videoComposition(std::vector<SrcClip> clips)
{
    Track track;
    for (const SrcClip& clip : clips)
        track.addClip(clip);
    Composition composition;
    composition.addTrack(track);
    return composition;
}

// Checks the result code against expected but still returns whatever timeline came back, so a test
// can outline a build that failed, as the zero-frame-rate test does.
CComPtr<IAMTimeline> build(TimeLine& description, bool preview, HRESULT expected = S_OK)
{
    CComPtr<IAMTimeline> timeline;
    EXPECT_EQ(expected, description.buildDES(&timeline, preview));
    return timeline;
}

// The media span starts at 0 and lasts as long as the clip, so the music plays at its own speed:
// musicClip(0, 4) writes media=0-4.
SrcClip musicClip(float start, float stop)
{
    SrcClip clip(std::string("m.mp3"), 0.0f, stop - start, start, stop);
    clip.setKind(destl::kMusicClip);
    return clip;
}

// Both the track and the composition are marked as music; in the outlines the composition then
// shows user=5 and its track gets an effect with a Vol property below the music clip.
Composition musicComposition(std::vector<SrcClip> clips)
{
    Track track;
    track.setKind(destl::kMusicTrack);
    for (const SrcClip& clip : clips)
        track.addClip(clip);
    Composition composition;
    composition.addTrack(track);
    composition.setKind(destl::kMusicComposition);
    return composition;
}

// The group line shows the rate, the preview flag, the buffering and the default rate: a full
// build takes the format's 25 fps with buffering 30, while a preview uses 12 fps with buffering
// 300.
TEST(DesWriter, GroupsFollowTheBuildQuality)
{
    TimeLine description;
    description.setTimelineFormat(videoFormat(720, 576, 25.0f), kAudio);
    description.addVideoComposition(videoComposition({videoClip("a.avi", 0, 4, 0, 4)}));
    description.addAudioComposition(musicComposition({musicClip(0, 4)}));

    std::string full = outline(build(description, false));
    EXPECT_EQ("group video fps=25 preview=0 buffering=30 default-fps=25\n"
              "group audio fps=25 preview=0 buffering=30 default-fps=25\n",
              linesStartingWith(full, "group"));
    // After a full build of this 720 by 576 format the description reports no preview and an
    // aspect code of -1.
    EXPECT_FALSE(description.isPreview());
    EXPECT_EQ(-1, description.getAspectCode());

    std::string preview = outline(build(description, true));
    EXPECT_EQ("group video fps=12 preview=1 buffering=300 default-fps=12\n"
              "group audio fps=12 preview=1 buffering=300 default-fps=12\n",
              linesStartingWith(preview, "group"));
    EXPECT_TRUE(description.isPreview());
    // The preview build writes its 12 fps into the description's video group, which is why the
    // following full build still shows 12.
    EXPECT_EQ(12.0, description.getVideoGroup().getFrameRate());

    // The preview rate stays in the description until the next format.
    std::string after = outline(build(description, false));
    EXPECT_EQ("group video fps=12 preview=0 buffering=30 default-fps=12\n"
              "group audio fps=12 preview=0 buffering=30 default-fps=12\n",
              linesStartingWith(after, "group"));
    // setTimelineFormat replaces the held rate, so both groups take the new format's 30 fps.
    description.setTimelineFormat(videoFormat(720, 576, 30.0f), kAudio);
    EXPECT_EQ("group video fps=30 preview=0 buffering=30 default-fps=30\n"
              "group audio fps=30 preview=0 buffering=30 default-fps=30\n",
              linesStartingWith(outline(build(description, false)), "group"));
}

// The media type of one group of a timeline.
struct GroupType {
    // Zero-initialised, so when the node has no group interface the type stays empty and the
    // checks that read it fail instead of reading stale data.
    AM_MEDIA_TYPE type{};

    // Reads the group at index from the timeline; GetMediaType fills the type only when the node
    // exposes the group interface.
    GroupType(IAMTimeline* timeline, LONG index)
    {
        CComPtr<IAMTimelineObj> node;
        EXPECT_EQ(S_OK, timeline->GetGroup(&node, index));
        CComQIPtr<IAMTimelineGroup> group(node);
        if (group) {
            EXPECT_EQ(S_OK, group->GetMediaType(&type));
        }
    }
    // Frees what GetMediaType put inside the type; copying is deleted so that this runs exactly
    // once per object.
    ~GroupType() { FreeMediaType(type); }
    GroupType(const GroupType&) = delete;
    GroupType& operator=(const GroupType&) = delete;
};

// The frame period is in 100 ns units: 25 fps gives 10,000,000 / 25 = 400000, and the preview's 12
// fps gives 10,000,000 / 12, about 833333; the width stays 720 in both.
TEST(DesWriter, GroupsCarryTheDescriptionsMediaTypes)
{
    TimeLine description;
    description.setTimelineFormat(videoFormat(720, 576, 25.0f), kAudio);
    description.addVideoComposition(videoComposition({videoClip("a.avi", 0, 4, 0, 4)}));
    description.addAudioComposition(musicComposition({musicClip(0, 4)}));
    struct Case {
        bool preview;
        LONG width;
        REFERENCE_TIME framePeriod;
    } cases[] = {{false, 720, 400000}, {true, 720, 833333}};
    for (const Case& c : cases) {
        CComPtr<IAMTimeline> timeline = build(description, c.preview);
        GroupType video(timeline, 0);
        const VIDEOINFOHEADER* info = videoInfoOf(video.type);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(c.width, info->bmiHeader.biWidth);
        EXPECT_EQ(c.framePeriod, info->AvgTimePerFrame);
        GroupType audio(timeline, 1);
        EXPECT_EQ(FORMAT_WaveFormatEx, audio.type.formattype);
        // The audio group carries a wave format, whose WAVEFORMATEX block is 18 bytes.
        EXPECT_EQ(18u, audio.type.cbFormat);
    }
}

// With no format set, a preview still gets a 320 by 240 frame of 24 bits at 12 fps, 833333 in 100
// ns units.
TEST(DesWriter, APreviewOfADescriptionWithoutFormatBuildsTheDefaultFrame)
{
    TimeLine description;
    description.addVideoComposition(videoComposition({videoClip("a.avi", 0, 4, 0, 4)}));
    GroupType video(build(description, true), 0);
    const VIDEOINFOHEADER* info = videoInfoOf(video.type);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(320, info->bmiHeader.biWidth);
    EXPECT_EQ(240, info->bmiHeader.biHeight);
    EXPECT_EQ(24, info->bmiHeader.biBitCount);
    EXPECT_EQ(833333, info->AvgTimePerFrame);
}

// A video composition without clips adds no video group; the lone audio group then shows
// default-fps=15 instead of its 25 fps.
TEST(DesWriter, OnlySidesThatHoldSomethingGetAGroup)
{
    TimeLine audioOnly;
    audioOnly.addVideoComposition(Composition());
    audioOnly.addAudioComposition(musicComposition({musicClip(0, 4)}));
    EXPECT_EQ("group audio fps=25 preview=0 buffering=30 default-fps=15\n",
              linesStartingWith(outline(build(audioOnly, false)), "group"));

    TimeLine empty;
    empty.addVideoComposition(Composition());
    // With nothing on either side the build still returns a timeline, and that timeline holds no
    // nodes.
    CComPtr<IAMTimeline> timeline = build(empty, true);
    ASSERT_TRUE(timeline);
    EXPECT_EQ("", outline(timeline));
}

// The empty composition and the empty track leave no line, while a composition holding only an
// effect still writes its composite, with its kind 3 as user=3 and the effect as a transition
// directly below it.
TEST(DesWriter, EmptyCompositionsAndTracksWriteNoNodes)
{
    TimeLine description;
    Composition composition = videoComposition({videoClip("a.avi", 0, 4, 0, 4)});
    composition.addTrack(Track());
    description.addVideoComposition(Composition());
    description.addVideoComposition(composition);
    Composition effectsOnly;
    effectsOnly.setKind(3);
    effectsOnly.addEffect(effectOver(0, 1, TransParam(TransParam::FADE)));
    description.addVideoComposition(effectsOnly);
    EXPECT_EQ("group video fps=12 preview=1 buffering=300 default-fps=12\n"
              "  composite\n"
              "    track\n"
              "      clip 0-4 \"a.avi\" media=0-4\n"
              "  composite user=3\n"
              "    transition 0-1 {16B280C5-EE70-11D1-9066-00C04FD9189D}\n",
              outline(build(description, true)));
}

// The kind and the user id decide whether the clip line shows user=, as the cases of
// SourcesByClipKind show; the colour matters only to a colour source.
SrcClip withIds(SrcClip clip, int kind, int userId, int colour = 0)
{
    clip.setKind(kind);
    clip.setUserId(userId);
    clip.setColour(colour);
    return clip;
}

// A clip named exactly Color becomes the colour source whatever its kind, with its colour as a
// Color property: 0x123456 is 1193046. A video media span shorter than a frame, 1.03125 - 1 =
// 0.03125 s, is cut to a millisecond, media=1-1.001, while 0.5 s is kept. A music clip keeps the
// short span.
TEST(DesWriter, SourcesByClipKind)
{
    struct Case {
        const char* label;
        SrcClip clip;
        const char* expected;
    } cases[] = {
        {"colour clip", withIds(SrcClip(std::string("Color"), 0, 0, 0, 4), destl::kColourClip, 7, 0x123456),
         "clip 0-4 user=7 {0CFDD070-581A-11D2-9EE6-006008039E37}\n"
         "  .Color i1193046@0\n"},
        {"any clip named Color", withIds(SrcClip(std::string("Color"), 1, 2, 0, 4), destl::kVideoClip, 0, 255),
         "clip 0-4 {0CFDD070-581A-11D2-9EE6-006008039E37}\n"
         "  .Color i255@0\n"},
        {"a name that only starts so is a medium", withIds(SrcClip(std::string("Colors"), 1, 5, 0, 4), 2, 0),
         "clip 0-4 \"Colors\" media=1-5\n"},
        {"video shorter than a frame plays a millisecond",
         withIds(SrcClip(std::string("v.avi"), 1, 1.03125f, 0, 0.5f), destl::kVideoClip, 3),
         "clip 0-0.5 user=3 \"v.avi\" media=1-1.001\n"},
        {"video of one frame plays whole", withIds(SrcClip(std::string("v.avi"), 1, 1.5f, 0, 0.5f), 2, 0),
         "clip 0-0.5 \"v.avi\" media=1-1.5\n"},
        {"music keeps short media times and its user id",
         withIds(SrcClip(std::string("m.mp3"), 1, 1.03125f, 0, 0.5f), destl::kMusicClip, 5),
         "clip 0-0.5 user=5 \"m.mp3\" media=1-1.03125\n"},
        {"audio clips write no user id", withIds(SrcClip(std::string("s.wav"), 1, 1.03125f, 0, 0.5f), 16, 5),
         "clip 0-0.5 \"s.wav\" media=1-1.03125\n"},
    };
    // Each case builds its own description as a preview and compares only the clip's subtree.
    for (const Case& c : cases) {
        TimeLine description;
        description.setTimelineFormat(videoFormat(1280, 720, 25.0f), kAudio);
        description.addVideoComposition(videoComposition({c.clip}));
        EXPECT_EQ(c.expected, subtree(outline(build(description, true)), "clip")) << c.label;
    }
}

// A full build with 576 or 480 lines adds a slow-motion effect when the clip's media is shorter
// than its timeline span, with the timeline length over the media length as SloMoFactor: 4 / (3 -
// 1) = 2, and 4 / (4 - 1) = 1.333…. A preview or 720 lines adds none, and 3.99997 s of media over
// 4 s counts as real time.
TEST(DesWriter, SlowMotionForStandardDefinitionInFullQuality)
{
    struct Case {
        const char* label;
        ULONG height;
        bool preview;
        float mediaStop;
        const char* expected;
    } cases[] = {
        {"576 lines", 576, false, 3.0f,
         "track\n"
         "  clip 2-6 \"a.avi\" media=1-3\n"
         "  effect 2-6 priority=10000 {AA478751-468A-41AB-9D97-263B6580FE8C}\n"
         "    .EffectType i17@0\n"
         "    .SloMoFactor d2@0\n"},
        {"480 lines", 480, false, 4.0f,
         "track\n"
         "  clip 2-6 \"a.avi\" media=1-4\n"
         "  effect 2-6 priority=10000 {AA478751-468A-41AB-9D97-263B6580FE8C}\n"
         "    .EffectType i17@0\n"
         "    .SloMoFactor d1.3333333333333333@0\n"},
        {"preview", 576, true, 3.0f, "track\n  clip 2-6 \"a.avi\" media=1-3\n"},
        {"720 lines", 720, false, 3.0f, "track\n  clip 2-6 \"a.avi\" media=1-3\n"},
        {"nearly real time", 576, false, 4.99997f, "track\n  clip 2-6 \"a.avi\" media=1-4.9999699\n"},
    };
    for (const Case& c : cases) {
        TimeLine description;
        description.setTimelineFormat(videoFormat(720, c.height, 25.0f), kAudio);
        description.addVideoComposition(videoComposition({videoClip("a.avi", 1, c.mediaStop, 2, 6)}));
        EXPECT_EQ(c.expected, subtree(outline(build(description, c.preview)), "track")) << c.label;
    }
}

// Clip effects follow their clip with priority -1. A plain EffectParam writes no identifier, and
// the blur radius 3 becomes PixelRadius 1.5 in a preview. The two clips of one track come out as
// two tracks, the track's transitions land on the b.avi track, the one at 8.5-9 marked swap, and
// the composition's cut becomes a transition without an identifier.
TEST(DesWriter, EffectsAndTransitionsOfTracksClipsAndCompositions)
{
    TimeLine description;
    description.setTimelineFormat(videoFormat(640, 480, 25.0f), kAudio);
    Track clips;
    // The last argument sets the order, 0 here and 1 for the second clip.
    SrcClip first = videoClip("a.avi", 0, 5, 0, 5, 0);
    first.addEffect(effectOver(1, 2, destl::EffectParam()));
    first.addEffect(effectOver(0, 5, BlurEffect(3.0f)));
    clips.addClip(first);
    SrcClip second = videoClip("b.avi", 0, 5, 4, 9, 1);
    clips.addClip(second);
    Track transitions;
    transitions.addEffect(effectOver(4, 5, TransParam(TransParam::FADE)));
    transitions.addEffect(effectOver(8.5f, 9, TransParam(TransParam::WIPE)));
    Composition composition;
    composition.addTrack(clips);
    composition.addTrack(transitions);
    composition.addEffect(effectOver(0, 9, TransParam(TransParam::CUT)));
    description.addVideoComposition(composition);
    description.prepare();
    EXPECT_EQ("group video fps=12 preview=1 buffering=300 default-fps=12\n"
              "  composite\n"
              "    track\n"
              "      clip 0-5 \"a.avi\" media=0-5\n"
              "      effect 1-2 priority=-1\n"
              "      effect 0-5 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n"
              "        .PixelRadius f1.5@0\n"
              "    track\n"
              "      clip 4-9 \"b.avi\" media=0-5\n"
              "      transition 4-5 {16B280C5-EE70-11D1-9066-00C04FD9189D}\n"
              "      transition 8.5-9 swap {DE75D012-7A65-11D2-8CEA-00A0C9441E20}\n"
              "    transition 0-9\n",
              outline(build(description, true)));
}

// A clip with an effect, slowed down to half its speed, a colour clip, a
// transition and a music track with its envelope; each line block of its
// outline below, in a preview and in a full-quality build (which adds the slow
// motion, as the output is standard definition).
void fillFailureDescription(TimeLine& description)
{
    // 480 lines at 25 fps, so a full build adds slow motion: the first clip plays 2.5 s of media
    // over 5 s, a factor of 2.
    description.setTimelineFormat(videoFormat(640, 480, 25.0f), kAudio);
    Track clips;
    SrcClip first = videoClip("a.avi", 0, 2.5f, 0, 5, 0);
    first.addEffect(effectOver(1, 2, BlurEffect(4.0f)));
    clips.addClip(first);
    // The colour clip has user id 4 and colour 9, written as user=4 and .Color i9@0.
    clips.addClip(withIds(SrcClip(std::string("Color"), 0, 0, 5, 8), destl::kColourClip, 4, 9));
    // The track's fade is written after the clip effects, as the last block of the video side.
    clips.addEffect(effectOver(4, 5, TransParam(TransParam::FADE)));
    Composition composition;
    composition.addTrack(clips);
    description.addVideoComposition(composition);
    description.addAudioComposition(musicComposition({musicClip(0, 4)}));
}

// Each constant is one block of the outline, indented to its depth, so the outline of the failure
// description is these blocks joined in order.
const std::string kVideoGroup = "group video fps=12 preview=1 buffering=300 default-fps=12\n";
const std::string kVideoComposite = "  composite\n";
const std::string kTrack = "    track\n";
const std::string kSource = "      clip 0-5 \"a.avi\" media=0-2.5\n";
const std::string kColourSource = "      clip 5-8 user=4 {0CFDD070-581A-11D2-9EE6-006008039E37}\n";
const std::string kColour = "        .Color i9@0\n";
const std::string kBlur = "      effect 1-2 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n";
// The blur radius 4 is written halved in a preview, f2, and whole in a full build, as kFullRadius
// shows.
const std::string kRadius = "        .PixelRadius f2@0\n";
const std::string kFade = "      transition 4-5 {16B280C5-EE70-11D1-9066-00C04FD9189D}\n";
const std::string kAudioGroup = "group audio fps=12 preview=1 buffering=300 default-fps=12\n";
const std::string kAudioComposite = "  composite user=5\n";
const std::string kMusic = "      clip 0-4 \"m.mp3\" media=0-4\n";
const std::string kMixer = "      effect 0-4 priority=-1 {036A9790-C153-11D2-9EF7-006008039E37}\n";
const std::string kVolume = "        .Vol d0@0 d0@5\n";

std::string join(const std::vector<std::string>& blocks)
{
    std::string text;
    for (const std::string& block : blocks)
        text += block;
    return text;
}

// The preview outline is kVideoSide followed by kAudioSide; kTrack occurs in both, and outlineWith
// changes only the first, the video track.
const std::vector<std::string> kVideoSide = {kVideoGroup, kVideoComposite, kTrack, kSource, kColourSource,
                                             kColour, kBlur, kRadius, kFade};
const std::vector<std::string> kAudioSide = {kAudioGroup, kAudioComposite, kTrack, kMusic, kMixer, kVolume};

const std::string kFullVideoGroup = "group video fps=25 preview=0 buffering=30 default-fps=25\n";
const std::string kSlowMotion = "      effect 0-5 priority=10000 {AA478751-468A-41AB-9D97-263B6580FE8C}\n";
const std::string kSlowMotionType = "        .EffectType i17@0\n";
const std::string kSlowMotionFactor = "        .SloMoFactor d2@0\n";
const std::string kFullRadius = "        .PixelRadius f4@0\n";
const std::string kFullAudioGroup = "group audio fps=25 preview=0 buffering=30 default-fps=25\n";

// In full quality the slow-motion effect and its two properties come before the blur, and both
// groups show 25 fps with buffering 30.
const std::vector<std::string> kFullQuality = {
    kFullVideoGroup, kVideoComposite, kTrack,          kSource,           kColourSource,
    kColour,         kSlowMotion,     kSlowMotionType, kSlowMotionFactor, kBlur,
    kFullRadius,     kFade,           kFullAudioGroup, kAudioComposite,   kTrack,
    kMusic,          kMixer,          kVolume};

// The whole outline of a preview (or of a full-quality build) with the first
// block equal to each `from` replaced by its `to` (an empty `to` drops the block).
std::string outlineWith(const std::vector<std::pair<std::string, std::string>>& changes, bool preview = true)
{
    std::vector<std::string> blocks = kVideoSide;
    blocks.insert(blocks.end(), kAudioSide.begin(), kAudioSide.end());
    // A full build does not start from the two preview sides but from kFullQuality.
    if (!preview)
        blocks = kFullQuality;
    for (const auto& change : changes) {
        // std::find stops at the first equal block; a from that matches nothing is reported and
        // left out, and an empty to joins as nothing.
        auto block = std::find(blocks.begin(), blocks.end(), change.first);
        EXPECT_NE(blocks.end(), block) << change.first;
        if (block != blocks.end())
            *block = change.second;
    }
    return join(blocks);
}

// This test and the next fix the unbroken outlines that the failure cases below edit.
TEST(DesWriter, TheFailureDescriptionWritesWhole)
{
    TimeLine description;
    fillFailureDescription(description);
    EXPECT_EQ(outlineWith({}), outline(build(description, true)));
}

TEST(DesWriter, TheFailureDescriptionWritesWholeInFullQuality)
{
    TimeLine description;
    fillFailureDescription(description);
    EXPECT_EQ(outlineWith({}, false), outline(build(description, false)));
}

// Builds the description with one failure rule in force and returns the
// outline, or "" when no timeline came back.
std::string buildFailing(TimeLine& description, const TimelineFailureRule& rule, HRESULT expected, bool preview)
{
    CComPtr<IAMTimeline> timeline;
    {
        // The rule is in force only inside this scope, so the outline after it reads the timeline
        // with no failures.
        ScopedTimelineFailure failure(rule);
        EXPECT_EQ(expected, description.buildDES(&timeline, preview)) << rule.method;
        // The rule must have hit at least once, so a case whose call never happens fails instead
        // of passing with an unchanged outline.
        EXPECT_GT(failure.matches(), 0) << rule.method;
    }
    return timeline ? outline(timeline) : "";
}

// Each case makes one platform call fail, picked by method name, node type and occurrence, and
// checks the result code and the outline that is left. Failures in creating the timeline or in
// creating, querying or adding a group end the build with that code. Later failures drop only the
// affected node and what hangs below it while the build returns S_OK, and setters that go
// unchecked leave defaults, such as buffering 30 or no user id.
TEST(DesWriter, AFailedCallEndsOnlyItsOwnNode)
{
    const int group = TIMELINE_MAJOR_TYPE_GROUP;
    const int composite = TIMELINE_MAJOR_TYPE_COMPOSITE;
    const int track = TIMELINE_MAJOR_TYPE_TRACK;
    const int source = TIMELINE_MAJOR_TYPE_SOURCE;
    const int effect = TIMELINE_MAJOR_TYPE_EFFECT;
    const int transition = TIMELINE_MAJOR_TYPE_TRANSITION;
    // Without a video group the audio group shows default-fps=15, as in the audio-only test.
    const std::string audioAlone = join({"group audio fps=12 preview=1 buffering=300 default-fps=15\n",
                                         kAudioComposite, kTrack, kMusic, kMixer, kVolume});
    const std::string videoAlone = join(kVideoSide);
    // The full-quality outline without the slow-motion effect and both of its properties, shared
    // by every failure that loses the whole effect.
    const std::string withoutSlowMotion =
        outlineWith({{kSlowMotion, ""}, {kSlowMotionType, ""}, {kSlowMotionFactor, ""}}, false);
    // The failing call's method as a literal: a table of strings built row by
    // row trips g++'s uninitialised-use warning in its unwinding path.
    struct FailingCall {
        const char* method;
        HRESULT result = E_FAIL;
        int nodeTypes = 0;
        int nth = 0;
    };
    struct Case {
        const char* label;
        FailingCall call;
        HRESULT result;
        std::string expected;
        // Most cases build a preview; the slow-motion cases at the end set this to false, since
        // only full builds write that effect.
        bool preview = true;
    } cases[] = {
        {"no timeline", {"CoCreateInstance:AMTimeline", E_OUTOFMEMORY}, E_OUTOFMEMORY, ""},
        {"no video group node", {"CreateEmptyNode", E_OUTOFMEMORY, group, 1}, E_OUTOFMEMORY, audioAlone},
        {"video group not added", {"AddGroup", E_INVALIDARG, 0, 1}, E_INVALIDARG, join(kAudioSide)},
        {"group without its interface", {"QueryInterface", E_NOINTERFACE, group, 1}, E_NOINTERFACE, audioAlone},
        {"audio group not added", {"AddGroup", E_INVALIDARG, 0, 2}, E_INVALIDARG, videoAlone},
        {"group settings are not checked", {"SetOutputBuffering", E_FAIL}, S_OK,
         outlineWith({{kVideoGroup, "group video fps=12 preview=1 buffering=30 default-fps=12\n"},
                      {kAudioGroup, "group audio fps=12 preview=1 buffering=30 default-fps=12\n"}})},
        {"no composite node", {"CreateEmptyNode", E_FAIL, composite, 1}, S_OK,
         kVideoGroup + join(kAudioSide)},
        {"composite not inserted", {"VTrackInsBefore", E_FAIL, group, 1}, S_OK, kVideoGroup + join(kAudioSide)},
        {"composite user id is not checked", {"SetUserID", E_FAIL, composite}, S_OK,
         outlineWith({{kAudioComposite, "  composite\n"}})},
        {"no track node", {"CreateEmptyNode", E_FAIL, track, 1}, S_OK,
         join({kVideoGroup, kVideoComposite}) + join(kAudioSide)},
        {"no source node", {"CreateEmptyNode", E_FAIL, source, 1}, S_OK, outlineWith({{kSource, ""}})},
        {"clip times refused", {"SetStartStop", E_FAIL, source, 2}, S_OK,
         outlineWith({{kColourSource, ""}, {kColour, ""}})},
        {"clip user id refused", {"SetUserID", E_FAIL, source}, S_OK,
         outlineWith({{kColourSource, ""}, {kColour, ""}})},
        {"media name refused", {"SetMediaName", E_FAIL, 0, 1}, S_OK, outlineWith({{kSource, ""}})},
        {"media times refused", {"SetMediaTimes", E_FAIL, 0, 2}, S_OK, outlineWith({{kMusic, ""}})},
        {"first group unreadable for a video clip", {"GetGroup", E_FAIL, 0, 1}, S_OK, outlineWith({{kSource, ""}})},
        {"clip not added", {"SrcAdd", E_FAIL, 0, 1}, S_OK, outlineWith({{kSource, ""}})},
        {"colour not added", {"AddProp", E_FAIL, 0, 1}, S_OK, outlineWith({{kColour, ""}})},
        {"no property setters", {"CoCreateInstance:PropertySetter", E_OUTOFMEMORY}, S_OK,
         join({kVideoGroup, kVideoComposite, kTrack, kSource, kColourSource, kBlur, kFade, kAudioGroup,
               kAudioComposite, kTrack, kMusic, kMixer})},
        {"no effect node", {"CreateEmptyNode", E_FAIL, effect, 1}, S_OK,
         outlineWith({{kBlur, ""}, {kRadius, ""}})},
        {"effect not inserted", {"EffectInsBefore", E_FAIL, track, 1}, S_OK,
         outlineWith({{kBlur, ""}, {kRadius, ""}})},
        {"effect times refused", {"SetStartStop", E_FAIL, effect, 1}, S_OK,
         outlineWith({{kBlur, "      effect 0-0 priority=-1\n"}, {kRadius, ""}})},
        {"effect component refused", {"SetSubObjectGUIDB", E_FAIL, effect}, S_OK,
         outlineWith({{kBlur, "      effect 1-2 priority=-1\n"}, {kRadius, ""}})},
        {"no output rate for a video clip", {"GetOutputFPS", E_FAIL, group, 1}, S_OK, outlineWith({{kSource, ""}})},
        {"no output rate to check for an effect", {"GetOutputFPS", E_FAIL, group, 2}, S_OK,
         outlineWith({{kBlur, "      effect 0-0 priority=-1\n"}, {kRadius, ""}})},
        {"no transition node", {"CreateEmptyNode", E_FAIL, transition}, S_OK, outlineWith({{kFade, ""}})},
        {"transition not added", {"TransAdd", E_FAIL}, S_OK, outlineWith({{kFade, ""}})},
        {"no mixer node", {"CreateEmptyNode", E_FAIL, effect, 2}, S_OK,
         join(kVideoSide) + join({kAudioGroup, kAudioComposite, kTrack, kMusic})},
        {"mixer not inserted", {"EffectInsBefore", E_FAIL, track, 2}, S_OK,
         join(kVideoSide) + join({kAudioGroup, kAudioComposite, kTrack, kMusic})},
        {"no slow-motion node", {"CreateEmptyNode", E_FAIL, effect, 1}, S_OK, withoutSlowMotion, false},
        {"slow-motion component is not checked", {"SetSubObjectGUIDB", E_FAIL, effect, 1}, S_OK,
         outlineWith({{kSlowMotion, "      effect 0-5 priority=10000\n"}}, false), false},
        {"slow-motion times refused", {"SetStartStop", E_FAIL, effect, 1}, S_OK, withoutSlowMotion, false},
        {"no property setter for the slow motion", {"CoCreateInstance:PropertySetter", E_OUTOFMEMORY, 0, 1}, S_OK,
         outlineWith({{kSlowMotionType, ""}, {kSlowMotionFactor, ""}}, false), false},
        {"slow-motion effect type refused", {"AddProp", E_FAIL, 0, 1}, S_OK,
         outlineWith({{kSlowMotionType, ""}}, false), false},
        {"slow-motion factor refused", {"AddProp", E_FAIL, 0, 2}, S_OK,
         outlineWith({{kSlowMotionFactor, ""}}, false), false},
        {"slow-motion properties not attached", {"SetPropertySetter", E_FAIL, effect, 1}, S_OK,
         outlineWith({{kSlowMotionType, ""}, {kSlowMotionFactor, ""}}, false), false},
        {"track without its effect interface for the slow motion", {"QueryInterface", E_NOINTERFACE, track, 2}, S_OK,
         withoutSlowMotion, false},
        {"slow motion not inserted", {"EffectInsBefore", E_FAIL, track, 1}, S_OK, withoutSlowMotion, false},
    };
    // Each case starts from a fresh description, because a build can change the description, as
    // the preview rate in GroupsFollowTheBuildQuality shows.
    for (const Case& c : cases) {
        TimeLine description;
        fillFailureDescription(description);
        const TimelineFailureRule rule{c.call.method, c.call.result, c.call.nodeTypes, c.call.nth};
        EXPECT_EQ(c.expected, buildFailing(description, rule, c.result, c.preview)) << c.label;
    }
}

// A zero frame rate makes a full build return E_INVALIDARG, yet the build returns a timeline that
// holds no groups.
TEST(DesWriter, AFullBuildWithoutAFrameRateWritesNoGroup)
{
    TimeLine description;
    description.setTimelineFormat(videoFormat(720, 576, 0.0f), kAudio);
    description.addVideoComposition(videoComposition({videoClip("a.avi", 0, 0.01f, 0, 4)}));
    description.addAudioComposition(musicComposition({musicClip(0, 4)}));
    CComPtr<IAMTimeline> timeline = build(description, false, E_INVALIDARG);
    ASSERT_TRUE(timeline);
    EXPECT_EQ("", outline(timeline));

    // A preview has its own rate.
    EXPECT_EQ("group video fps=12 preview=1 buffering=300 default-fps=12\n"
              "group audio fps=12 preview=1 buffering=300 default-fps=12\n",
              linesStartingWith(outline(build(description, true)), "group"));
}

// Without setTimelineFormat, a full build whose clip plays 2 s of media over 4 s adds no
// slow-motion effect, so the track holds the clip alone.
TEST(DesWriter, AVideoGroupWithoutFrameFormatIsNotStandardDefinition)
{
    TimeLine description;
    description.addVideoComposition(videoComposition({videoClip("a.avi", 0, 2, 0, 4)}));
    EXPECT_EQ("track\n  clip 0-4 \"a.avi\" media=0-2\n", subtree(outline(build(description, false)), "track"));
}

} // namespace
