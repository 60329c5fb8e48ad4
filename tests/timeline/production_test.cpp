// A whole production written in preview and in full quality: a video
// composition whose clips alternate between two tracks with transitions at
// the joints, clip effects, a colour clip and an effect over the composition;
// the clips' own sound; two overlapping songs with envelopes.
#include "destree.h"
#include "testeffect.h"

#include "platform/comptr.h"
#include "platform/timelinecheck.h"
#include "platform/timelinefailure.h"
#include "platform/timelinexml.h"
#include "timeline/description.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <memory>
#include <string>

namespace {

using destl::Composition;
using destl::SrcClip;
using destl::TimeLine;
using destl::Track;
using destl::TransParam;

// Builds one source clip. A userId of -1 is the default, and the full outline prints no user= for
// such clips.
SrcClip clip(const char* name, int kind, float mediaStart, float mediaStop, float start, float stop, int order,
             int userId = -1)
{
    SrcClip c(std::string(name), mediaStart, mediaStop, start, stop);
    c.setKind(kind);
    c.setOrder(order);
    c.setUserId(userId);
    return c;
}

// The medium is as long as the place, so the song plays at normal speed. The fade times count from
// the clip's start: song1 at 0-10 fades in by 1, starts fading at 8 and ends at 10, matching its
// .Vol keys.
SrcClip song(const char* name, float mediaStart, float start, float stop, int order, float fadeIn,
             float fadeOutStart, float level)
{
    SrcClip c = clip(name, destl::kMusicClip, mediaStart, mediaStart + stop - start, start, stop, order);
    c.setFadeInEnd(fadeIn);
    c.setFadeOutStart(fadeOutStart);
    c.setFadeOutEnd(stop - start);
    c.setLevel(level);
    return c;
}

// As the timeline builder lays a production out: the clips on the first track
// in production order, overlapping at the joints, the transitions on the last.
void fillProduction(TimeLine& description)
{
    // The colour clip fills 0-5. The video clips then overlap by one second at 4-5, 8-9 and 12-13,
    // and those are the spans of the three transitions.
    Track clips;
    SrcClip colour = clip("Color", destl::kColourClip, 0, 0, 0, 5, 0);
    colour.addEffect(effectOver(0, 5, BlurEffect(2)));
    clips.addClip(colour);
    SrcClip first = clip("a.avi", destl::kVideoClip, 0, 5, 4, 9, 1, 11);
    first.addEffect(effectOver(4, 9, BlurEffect(4)));
    clips.addClip(first);
    // Medium 10-12.5 is half as long as place 8-13. This is the clip that gains the slow motion
    // effect in full quality.
    clips.addClip(clip("b.avi", destl::kVideoClip, 10, 12.5f, 8, 13, 2, 12));
    clips.addClip(clip("c.avi", destl::kVideoClip, 0, 5, 12, 17, 3));
    Track transitions;
    for (float joint : {4.0f, 8.0f, 12.0f})
        transitions.addEffect(effectOver(joint, joint + 1, TransParam(TransParam::FADE)));
    Composition video;
    video.addTrack(clips);
    video.addTrack(transitions);
    // This effect spans the whole composition, 0-17.
    video.addEffect(effectOver(0, 17, BlurEffect(1)));
    description.addVideoComposition(video);

    Track sound;
    sound.setKind(destl::kSyncAudioTrack);
    sound.addClip(clip("a.avi", destl::kAudioClip, 0, 5, 4, 9, 1, 11));
    SrcClip slowed = clip("b.avi", destl::kAudioClip, 10, 12.5f, 8, 13, 2);
    // The slowed clip's audio envelope in kSound peaks at 2, not 1.
    slowed.setRate(0.5f);
    sound.addClip(slowed);
    sound.addClip(clip("c.avi", destl::kAudioClip, 0, 5, 12, 17, 3));
    Composition syncAudio;
    syncAudio.setKind(destl::kSyncAudioComposition);
    syncAudio.addTrack(sound);
    description.addAudioComposition(syncAudio);

    Track music;
    music.setKind(destl::kMusicTrack);
    music.addClip(song("song1.mp3", 0, 0, 10, 0, 1, 8, 0.75f));
    music.addClip(song("song2.mp3", 30, 9, 17, 1, 1, 6, 0.5f));
    Composition songs;
    songs.setKind(destl::kMusicComposition);
    songs.addTrack(music);
    description.addAudioComposition(songs);

    // The zeroed format leaves compression 0, so the timeline gets no aspect code.
    KX_VIDEO_FORMAT videoFormat{};
    videoFormat.width = 720;
    videoFormat.height = 576;
    videoFormat.frameRate = 25.0f;
    description.setTimelineFormat(videoFormat, KX_AUDIO_FORMAT{48000, 2, 16});
    // prepare runs before any buildDES call.
    description.prepare();
}

// The sound side is the same in both qualities but for its groups' settings.
const std::string kSound =
    "  composite user=4\n"
    "    track\n"
    "      clip 4-9 \"a.avi\" media=0-5\n"
    "      clip 12-17 \"c.avi\" media=0-5\n"
    "      effect 4-17 priority=-1 {036A9790-C153-11D2-9EF7-006008039E37}\n"
    "        .Vol d0@0 d1@0.5~ d1@4.5 d0@5~ d0@8 d1@8.5~ d1@12.5 d0@13~ d0@14\n"
    "    track\n"
    "      clip 8-13 \"b.avi\" media=10-12.5\n"
    "      effect 8-13 priority=-1 {036A9790-C153-11D2-9EF7-006008039E37}\n"
    "        .Vol d0@0 d2@0.5~ d2@4.75 d0@5~ d0@6\n"
    "  composite user=5\n"
    "    track\n"
    "      clip 0-10 \"song1.mp3\" media=0-10\n"
    "      effect 0-10 priority=-1 {036A9790-C153-11D2-9EF7-006008039E37}\n"
    "        .Vol d0@0 d0.75@1~ d0.75@8 d0@10~ d0@11\n"
    "    track\n"
    "      clip 9-17 \"song2.mp3\" media=30-38\n"
    "      effect 9-17 priority=-1 {036A9790-C153-11D2-9EF7-006008039E37}\n"
    "        .Vol d0@0 d0.5@1~ d0.5@6 d0@8~ d0@9\n";

// The second video track: the clips that overlap their predecessor, the
// transitions turned toward the clip boundaries they meet.
std::string secondVideoTrack(const char* radius)
{
    // Only the second transition, at 8-9, is written with swapped inputs. The radius is written as
    // text so the two qualities can differ.
    return std::string("    track\n"
                       "      clip 4-9 user=11 \"a.avi\" media=0-5\n"
                       "      clip 12-17 \"c.avi\" media=0-5\n"
                       "      effect 4-9 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n"
                       "        .PixelRadius f") +
           radius +
           "@0\n"
           "      transition 4-5 {16B280C5-EE70-11D1-9066-00C04FD9189D}\n"
           "      transition 8-9 swap {16B280C5-EE70-11D1-9066-00C04FD9189D}\n"
           "      transition 12-13 {16B280C5-EE70-11D1-9066-00C04FD9189D}\n";
}

// A preview halves the blur radius (the draft flag) and writes no slow motion.
const std::string kPreviewOutline =
    "group video fps=12 preview=1 buffering=300 default-fps=12\n"
    "  composite\n"
    "    track\n"
    "      clip 0-5 {0CFDD070-581A-11D2-9EE6-006008039E37}\n"
    "        .Color i0@0\n"
    "      clip 8-13 user=12 \"b.avi\" media=10-12.5\n"
    "      effect 0-5 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n"
    "        .PixelRadius f1@0\n" +
    secondVideoTrack("2") +
    "    effect 0-17 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n"
    "      .PixelRadius f0.5@0\n"
    "group audio fps=12 preview=1 buffering=300 default-fps=12\n" +
    kSound;

// In full quality the clip whose medium is half as long as its place plays
// slowed down.
const std::string kFullOutline =
    "group video fps=25 preview=0 buffering=30 default-fps=25\n"
    "  composite\n"
    "    track\n"
    "      clip 0-5 {0CFDD070-581A-11D2-9EE6-006008039E37}\n"
    "        .Color i0@0\n"
    "      clip 8-13 user=12 \"b.avi\" media=10-12.5\n"
    "      effect 8-13 priority=10000 {AA478751-468A-41AB-9D97-263B6580FE8C}\n"
    "        .EffectType i17@0\n"
    "        .SloMoFactor d2@0\n"
    "      effect 0-5 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n"
    "        .PixelRadius f2@0\n" +
    secondVideoTrack("4") +
    "    effect 0-17 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n"
    "      .PixelRadius f1@0\n"
    "group audio fps=25 preview=0 buffering=30 default-fps=25\n" +
    kSound;

// How often the writer calls each method of the editing services.
struct CallCount {
    // nodeTypes is an OR of TIMELINE_MAJOR_TYPE flags that restricts which nodes a call is counted
    // on; 0 puts no such limit. preview and full give the expected counts in each quality.
    const char* method;
    int nodeTypes;
    int preview;
    int full;
};

// Full quality has one more effect and effect SetStartStop (the slow motion on b.avi), one more
// property setter and two more AddProp calls (EffectType and SloMoFactor). It has no
// SetOutputBuffering calls where preview has two. Every other count is the same in both.
const CallCount kCalls[] = {
    {"CoCreateInstance:AMTimeline", 0, 1, 1},
    {"CreateEmptyNode", TIMELINE_MAJOR_TYPE_GROUP, 2, 2},
    {"CreateEmptyNode", TIMELINE_MAJOR_TYPE_COMPOSITE, 3, 3},
    {"CreateEmptyNode", TIMELINE_MAJOR_TYPE_TRACK, 6, 6},
    {"CreateEmptyNode", TIMELINE_MAJOR_TYPE_SOURCE, 9, 9},
    {"CreateEmptyNode", TIMELINE_MAJOR_TYPE_EFFECT, 7, 8},
    {"CreateEmptyNode", TIMELINE_MAJOR_TYPE_TRANSITION, 3, 3},
    {"SetPreviewMode", 0, 2, 2},
    {"SetOutputBuffering", 0, 2, 0},
    {"SetOutputFPS", 0, 2, 2},
    {"SetDefaultFPS", 0, 1, 1},
    {"SetMediaType", 0, 2, 2},
    {"AddGroup", 0, 2, 2},
    {"VTrackInsBefore", 0, 9, 9},
    {"SetUserID", TIMELINE_MAJOR_TYPE_COMPOSITE, 2, 2},
    {"SetUserID", TIMELINE_MAJOR_TYPE_SOURCE, 2, 2},
    {"SetStartStop", TIMELINE_MAJOR_TYPE_SOURCE, 9, 9},
    {"SetStartStop", TIMELINE_MAJOR_TYPE_EFFECT | TIMELINE_MAJOR_TYPE_TRANSITION, 10, 11},
    {"SetMediaName", 0, 8, 8},
    {"SetMediaTimes", 0, 8, 8},
    {"GetGroup", 0, 9, 9},
    {"GetMediaType", 0, 3, 3},
    {"GetOutputFPS", 0, 9, 9},
    {"SrcAdd", 0, 9, 9},
    {"SetSubObjectGUID", 0, 5, 5},
    {"SetSubObjectGUIDB", 0, 6, 7},
    {"EffectInsBefore", 0, 7, 8},
    {"TransAdd", 0, 3, 3},
    {"SetSwapInputs", 0, 1, 1},
    {"CoCreateInstance:PropertySetter", 0, 11, 12},
    {"AddProp", 0, 8, 10},
    {"SetPropertySetter", 0, 8, 9},
};

using XmlDocument = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// Walks the siblings and recurses into children, tallying element names and skipping text and
// other node types.
void countElements(xmlNodePtr node, std::map<std::string, int>& counts)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        ++counts[reinterpret_cast<const char*>(node->name)];
        countElements(node->children, counts);
    }
}

class Production : public ::testing::TestWithParam<bool> {};

TEST_P(Production, WritesAndSavesEveryNodeWithAFixedNumberOfEachCall)
{
    bool preview = GetParam();
    TimeLine description;
    fillProduction(description);

    // Each counter is given S_OK as its result, so buildDES still succeeds while every counter
    // tallies the calls it matches.
    std::vector<std::unique_ptr<ScopedTimelineFailure>> counters;
    for (const CallCount& call : kCalls)
        counters.emplace_back(new ScopedTimelineFailure(call.method, S_OK, call.nodeTypes));
    CComPtr<IAMTimeline> timeline;
    ASSERT_EQ(S_OK, description.buildDES(&timeline, preview));
    for (size_t i = 0; i < counters.size(); ++i)
        EXPECT_EQ(preview ? kCalls[i].preview : kCalls[i].full, counters[i]->matches())
            << kCalls[i].method << " on types " << kCalls[i].nodeTypes;
    // The counters are dropped here so that outline, checkTimeline and saving are not counted.
    counters.clear();

    EXPECT_EQ(preview ? kPreviewOutline : kFullOutline, outline(timeline));

    std::vector<std::string> problems;
    ASSERT_EQ(S_OK, checkTimeline(timeline, problems));
    // gtest streams the message only when the check fails, so front() is called only on a
    // non-empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();

    std::string xml;
    ASSERT_EQ(S_OK, saveTimelineXml(timeline, xml));
    XmlDocument document(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "production.xml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                         xmlFreeDoc);
    ASSERT_TRUE(document) << xml;
    std::map<std::string, int> elements;
    countElements(xmlDocGetRootElement(document.get()), elements);
    // One element per node, matching the CreateEmptyNode counts, plus one param per AddProp: 8 in
    // preview, 10 in full.
    std::map<std::string, int> expected = {{"timeline", 1}, {"group", 2},  {"composite", 3},
                                           {"track", 6},    {"clip", 9},   {"effect", preview ? 7 : 8},
                                           {"transition", 3}, {"param", preview ? 8 : 10}};
    // at and linear elements are counted together as keys and then removed, so the remaining map
    // holds only the node and param elements.
    size_t keys = 0;
    for (const auto& entry : elements)
        if (entry.first == "at" || entry.first == "linear")
            keys += static_cast<size_t>(entry.second);
    elements.erase("at");
    elements.erase("linear");
    EXPECT_EQ(expected, elements);
    // The four envelopes hold 9, 5, 5 and 5 keys; every key after a
    // property's first is one element.
    EXPECT_EQ(24u - 4u, keys);
}

// Names the two instances Preview and Full after the parameter.
INSTANTIATE_TEST_SUITE_P(BothQualities, Production, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Preview") : std::string("Full");
                         });

// Building twice from one description gives the same full-quality outline.
TEST(Production, WritingLeavesTheDescriptionAsItWas)
{
    TimeLine description;
    fillProduction(description);
    CComPtr<IAMTimeline> first;
    ASSERT_EQ(S_OK, description.buildDES(&first, false));
    CComPtr<IAMTimeline> second;
    ASSERT_EQ(S_OK, description.buildDES(&second, false));
    EXPECT_EQ(outline(first), outline(second));
    EXPECT_EQ(kFullOutline, outline(second));
}

} // namespace
