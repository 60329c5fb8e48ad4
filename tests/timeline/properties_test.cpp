/*
 * Tests for the property writers and the output-frame reader, run on real timelines. Each test
 * builds a fresh timeline, adds an effect node with newEffect, and writes to it through
 * ParamProperties, a keyed writer or TransParam::applyProperties. It then reads the result back
 * with propertyText. In that text, properties appear in write order separated by "; ", and each
 * value is a type letter, the value, "@" and the time in seconds, with "~" marking an interpolated
 * value. ScopedTimelineFailure makes a named call fail for as long as the object lives, which is
 * how the error paths are reached.
 */
#include "destree.h"

#include "platform/combase.h"
#include "platform/comptr.h"

#include "platform/timelinefailure.h"
#include "platform/timelinewalk.h"
#include "timeline/effectparam.h"
#include "timeline/outputgroups.h"
#include "timeline/paramproperties.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using destl::ParamProperties;
using destl::TransParam;

CComPtr<IAMTimeline> newTimeline()
{
    CComPtr<IAMTimeline> timeline;
    // EXPECT rather than ASSERT, so a failed creation is recorded and the caller receives a null
    // pointer instead of the test stopping here.
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                                     reinterpret_cast<void**>(&timeline)));
    return timeline;
}

// An effect on a track of the timeline's first group (made when there is none).
CComPtr<IAMTimelineObj> newEffect(IAMTimeline* timeline)
{
    CComPtr<IAMTimelineObj> group;
    // GetGroup fails on a timeline without groups; only then is a group created, so repeated calls
    // on one timeline share group 0.
    if (FAILED(timeline->GetGroup(&group, 0))) {
        EXPECT_EQ(S_OK, timeline->CreateEmptyNode(&group, TIMELINE_MAJOR_TYPE_GROUP));
        EXPECT_EQ(S_OK, timeline->AddGroup(group));
    }
    // Each call appends a new track to that group (index -1) and one effect on it, so two calls
    // give two tracks, not two effects on one track.
    CComPtr<IAMTimelineObj> track, node;
    EXPECT_EQ(S_OK, timeline->CreateEmptyNode(&track, TIMELINE_MAJOR_TYPE_TRACK));
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineComp>(group)->VTrackInsBefore(track, -1));
    EXPECT_EQ(S_OK, timeline->CreateEmptyNode(&node, TIMELINE_MAJOR_TYPE_EFFECT));
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineEffectable>(track)->EffectInsBefore(node, -1));
    return node;
}

bool hasPropertySetter(IAMTimelineObj* node)
{
    CComPtr<IPropertySetter> setter;
    // Both the S_OK result and a non-null setter are required, so an S_OK with no object still
    // counts as no setter.
    return node->GetPropertySetter(&setter) == S_OK && setter;
}

// Adds a first group with the media type.
void addGroup(IAMTimeline* timeline, const AM_MEDIA_TYPE& type)
{
    CComPtr<IAMTimelineObj> node;
    ASSERT_EQ(S_OK, timeline->CreateEmptyNode(&node, TIMELINE_MAJOR_TYPE_GROUP));
    // The group is given a copy that is freed as soon as SetMediaType returns, which leaves the
    // caller's type unchanged; ASSERT leaves this helper early on failure.
    AM_MEDIA_TYPE copy{};
    ASSERT_EQ(S_OK, CopyMediaType(&copy, &type));
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineGroup>(node)->SetMediaType(&copy));
    FreeMediaType(copy);
    ASSERT_EQ(S_OK, timeline->AddGroup(node));
}

void addVideoGroup(IAMTimeline* timeline, WORD width, WORD height)
{
    destl::VideoGroup group;
    group.setWidth(width);
    group.setHeight(height);
    group.buildMediaType();
    addGroup(timeline, group.getMediaType());
}

// flush and commit with nothing begun must not attach a setter, so a setter appears only after
// some property is begun.
TEST(ParamProperties, NothingBegunAttachesNoSetter)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> node = newEffect(timeline);
    {
        ParamProperties properties(node);
        EXPECT_EQ(S_OK, properties.flush());
        properties.commit();
    }
    EXPECT_FALSE(hasPropertySetter(node));
}

TEST(ParamProperties, EachPropertyReachesTheSetterOnceWithAllItsValues)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> node = newEffect(timeline);
    {
        ParamProperties properties(node);
        // begin opens a property with its value at time 0; each add appends one value at a time in
        // 100 ns units, so 5000000 becomes @0.5 and the true flag gives "~".
        properties.beginString(u"Style", u"PLUS");
        properties.addString(5000000, u"CROSS", true);
        properties.beginInt(u"Count", 3);
        properties.beginDouble(u"Level", 0.5);
        properties.addDouble(10000000, 0.25, false);
        // Beginning "Count" a second time makes a second, separate Count property at the end
        // rather than adding to the first.
        properties.beginFloat(u"Count", 1.5f);
        properties.commit();
    }
    EXPECT_EQ("Style s\"PLUS\"@0 s\"CROSS\"@0.5~; Count i3@0; Level d0.5@0 d0.25@1; Count f1.5@0", propertyText(timeline));
}

TEST(ParamProperties, ManyValuesGrowTheArray)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> node = newEffect(timeline);
    {
        ParamProperties properties(node);
        properties.beginInt(u"Frame", 0);
        // Values 1 to 260 plus the initial one, 261 in all; odd i is interpolated, so i = 3 at
        // time 3000 ends in "~".
        for (LONG i = 1; i < 261; ++i)
            properties.addInt(i * 1000, i, (i % 2) != 0);
        properties.commit();
    }
    std::string expected = "Frame i0@0";
    for (LONG i = 1; i < 261; ++i)
        expected += " i" + std::to_string(i) + "@" + secondsText(i * 1000) + (i % 2 ? "~" : "");
    EXPECT_EQ(expected, propertyText(timeline));
}

TEST(ParamProperties, WithoutASetterNothingIsWritten)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> node = newEffect(timeline);
    {
        // The failure lasts only until the closing brace, so hasPropertySetter below runs without
        // it.
        ScopedTimelineFailure failure("CoCreateInstance:PropertySetter", E_OUTOFMEMORY);
        ParamProperties properties(node);
        EXPECT_EQ(E_OUTOFMEMORY, properties.beginString(u"Text", u"left unfreed"));
        // The add fails with the same code as the begin, since there is still no setter to add to.
        EXPECT_EQ(E_OUTOFMEMORY, properties.addInt(1, 2, true));
        properties.commit();
    }
    EXPECT_FALSE(hasPropertySetter(node));

    // A null node makes every begin report E_POINTER, and commit on it still returns normally.
    ParamProperties withoutNode(nullptr);
    EXPECT_EQ(E_POINTER, withoutNode.beginInt(u"Count", 1));
    withoutNode.commit();
}

TEST(ParamProperties, ValuesNeverHandedOverAreFreed)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> node = newEffect(timeline);
    // The object is destroyed without commit or flush; nothing is asserted, so the test only runs
    // destruction with begun values still held.
    ParamProperties properties(node);
    properties.beginString(u"Text", u"appended but never flushed");
    properties.addString(1, u"again", false);
}

TEST(KeyedWriters, EmptyDefaultAndKeyedLists)
{
    // Reorders the arguments into ParamKey's field order: interpolate, time, value.
    auto key = [](REFERENCE_TIME time, bool interpolate, float value) {
        return ParamKey<float>{interpolate, time, value};
    };
    // reported is the writer's return value; written is the expected propertyText, and empty means
    // nothing reached the setter.
    struct Case {
        const char* label;
        FloatKeys keys;
        bool reported;
        const char* written;
    } cases[] = {
        {"empty list", {}, false, ""},
        {"one key equal to the default", {key(0, false, 1.0f)}, true, ""},
        {"one key of another value", {key(30000000, true, 0.5f)}, true, "Overlap f0.5@0"},
        {"two keys, the first at 0 whatever its time", {key(5000000, true, 0.5f), key(20000000, true, 1.0f)}, true,
         "Overlap f0.5@0 f1@2~"},
    };
    for (const Case& c : cases) {
        CComPtr<IAMTimeline> timeline = newTimeline();
        CComPtr<IAMTimelineObj> node = newEffect(timeline);
        ParamProperties properties(node);
        // From the cases: an empty list returns false; a single key equal to the default returns
        // true but writes nothing; otherwise the first key is written at 0 whatever its time, and
        // later keys keep their times, so 20000000 gives f1@2~.
        EXPECT_EQ(c.reported, destl::writeKeyedFloat(properties, u"Overlap", c.keys, 1.0f)) << c.label;
        properties.commit();
        EXPECT_EQ(c.written, propertyText(timeline)) << c.label;
    }
}

// Only an exact match with the default is skipped: "plus" differs from "PLUS", and an empty text
// and a null BSTR are both written as an empty string.
TEST(KeyedWriters, StringsCompareExactly)
{
    struct Case {
        const char* label;
        CComBSTR value;
        const char* written;
    } cases[] = {
        {"the default", CComBSTR(u"PLUS"), ""},
        {"another letter case", CComBSTR(u"plus"), "irisStyle s\"plus\"@0"},
        {"an empty text", CComBSTR(u""), "irisStyle s\"\"@0"},
        {"no text", CComBSTR(), "irisStyle s\"\"@0"},
    };
    for (const Case& c : cases) {
        CComPtr<IAMTimeline> timeline = newTimeline();
        CComPtr<IAMTimelineObj> node = newEffect(timeline);
        ParamProperties properties(node);
        StringKeys keys{ParamKey<CComBSTR>{false, 0, c.value}};
        EXPECT_TRUE(destl::writeKeyedString(properties, u"irisStyle", keys, u"PLUS")) << c.label;
        properties.commit();
        EXPECT_EQ(c.written, propertyText(timeline)) << c.label;
    }

    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> node = newEffect(timeline);
    ParamProperties properties(node);
    IntKeys ints{ParamKey<LONG>{false, 0, 10}};
    // Two writes to one ParamProperties: the first matches the default of 10 and writes nothing,
    // so only the second, with 11, appears.
    EXPECT_TRUE(destl::writeKeyedInt(properties, u"Bands", ints, 10));
    ints[0].value = 11;
    EXPECT_TRUE(destl::writeKeyedInt(properties, u"Bands", ints, 10));
    properties.commit();
    EXPECT_EQ("Bands i11@0", propertyText(timeline));
}

TEST(OutputFrameSize, ReadsOnlyAVideoFormat)
{
    int width = -1;
    int height = -1;
    // A null timeline gives E_POINTER before either output is touched.
    EXPECT_EQ(E_POINTER, destl::getOutputFrameSize(nullptr, &width, &height));

    CComPtr<IAMTimeline> video = newTimeline();
    addVideoGroup(video, 640, 480);
    EXPECT_EQ(S_OK, destl::getOutputFrameSize(video, &width, &height));
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);

    // An audio-only timeline has an 18-byte block there.
    CComPtr<IAMTimeline> audio = newTimeline();
    destl::AudioGroup audioGroup;
    audioGroup.buildMediaType();
    addGroup(audio, audioGroup.getMediaType());
    // Reset to -1 so the check below shows a failed read leaves width as it was.
    width = height = -1;
    EXPECT_EQ(E_FAIL, destl::getOutputFrameSize(audio, &width, &height));
    EXPECT_EQ(-1, width);

    CComPtr<IAMTimeline> bare = newTimeline();
    addGroup(bare, destl::VideoGroup().getMediaType());
    EXPECT_EQ(E_POINTER, destl::getOutputFrameSize(bare, &width, &height));

    // A block that claims the video format but is too short.
    CComPtr<IAMTimeline> shortBlock = newTimeline();
    destl::VideoGroup built;
    built.buildMediaType();
    AM_MEDIA_TYPE truncated{};
    ASSERT_EQ(S_OK, CopyMediaType(&truncated, &built.getMediaType()));
    // Shortened before addGroup so that the group's copy carries a length too short for the video
    // format.
    truncated.cbFormat = 60;
    addGroup(shortBlock, truncated);
    // Sets a nonzero length again before freeing; the short length was needed only for the copy
    // handed to the group.
    truncated.cbFormat = 88;
    FreeMediaType(truncated);
    EXPECT_EQ(E_FAIL, destl::getOutputFrameSize(shortBlock, &width, &height));

    CComPtr<IAMTimeline> empty = newTimeline();
    // With no group only a failure is required, not a particular code.
    EXPECT_TRUE(FAILED(destl::getOutputFrameSize(empty, &width, &height)));
}

// Lets a captureless lambda, converted to a function pointer, fill the key lists, so each case can
// be a single aggregate initialiser.
TransParam withKeys(int kind, void (*fill)(TransParam&))
{
    TransParam param(kind);
    fill(param);
    return param;
}

// From the cases: a kind writes only its own lists plus Progress, and only when they differ from
// the defaults. KEY writes KeyType, RGB and Progress even with nothing set, but drops RGB when the
// key type is not 0. RGB is the colour in decimal, so 0x00FF00 gives 65280. SPIRAL writes
// GridSizeX only and ZIGZAG GridSizeY only. Kind 17 writes Progress alone.
TEST(TransParam, WritesTheKindsProperties)
{
    struct Case {
        const char* label;
        TransParam param;
        const char* written;
    } cases[] = {
        {"fade writes nothing by default", TransParam(TransParam::FADE), ""},
        {"fade overlap", withKeys(TransParam::FADE, [](TransParam& p) { p.overlapKeys = {{false, 0, 0.5f}}; }),
         "Overlap f0.5@0"},
        {"key by colour", TransParam(TransParam::KEY), "KeyType i0@0; RGB i16777215@0; Progress f1@0"},
        {"key by other type", withKeys(TransParam::KEY, [](TransParam& p) { p.setKeyType(1); }),
         "KeyType i1@0; Progress f1@0"},
        {"key colour", withKeys(TransParam::KEY, [](TransParam& p) { p.setKeyColor(0x00FF00); }),
         "KeyType i0@0; RGB i65280@0; Progress f1@0"},
        {"blinds default bands", withKeys(TransParam::BLINDS, [](TransParam& p) { p.bandsKeys = {{false, 0, 10}}; }),
         ""},
        {"blinds bands", withKeys(TransParam::BLINDS, [](TransParam& p) { p.bandsKeys = {{false, 0, 4}}; }),
         "Bands i4@0"},
        {"iris style", withKeys(TransParam::IRIS, [](TransParam& p) { p.styleKeys = {{false, 0, CComBSTR(u"STAR")}}; }),
         "irisStyle s\"STAR\"@0"},
        {"slide style and bands",
         withKeys(TransParam::SLIDE,
                  [](TransParam& p) {
                      p.styleKeys = {{false, 0, CComBSTR(u"PUSH")}};
                      p.bandsKeys = {{false, 0, 2}};
                  }),
         "slideStyle s\"PUSH\"@0; Bands i2@0"},
        {"radial wipe style default",
         withKeys(TransParam::RADIAL_WIPE, [](TransParam& p) { p.styleKeys = {{false, 0, CComBSTR(u"CLOCK")}}; }),
         ""},
        {"stretch style", withKeys(TransParam::STRETCH, [](TransParam& p) { p.styleKeys = {{false, 0, CComBSTR(u"PUSH")}}; }),
         "stretchStyle s\"PUSH\"@0"},
        {"pixelate", withKeys(TransParam::PIXELATE, [](TransParam& p) { p.maxSquareKeys = {{false, 0, 20}}; }),
         "MaxSquare i20@0"},
        {"spiral grid",
         withKeys(TransParam::SPIRAL,
                  [](TransParam& p) {
                      p.gridSizeXKeys = {{false, 0, 8}};
                      p.gridSizeYKeys = {{false, 0, 16}};
                  }),
         "GridSizeX i8@0"},
        {"zigzag grid", withKeys(TransParam::ZIGZAG, [](TransParam& p) { p.gridSizeYKeys = {{false, 0, 4}}; }),
         "GridSizeY i4@0"},
        {"wheel", withKeys(TransParam::WHEEL, [](TransParam& p) { p.spokesKeys = {{false, 0, 6}}; }), "Spokes i6@0"},
        {"progress keys for any kind",
         withKeys(TransParam::WIPE,
                  [](TransParam& p) { p.progressKeys = {{false, 0, 0.0f}, {true, 10000000, 1.0f}}; }),
         "Progress f0@0 f1@1~"},
        {"lists of other kinds are not written",
         withKeys(TransParam::WIPE, [](TransParam& p) { p.bandsKeys = {{false, 0, 4}}; }), ""},
        {"a kind outside the table writes only progress",
         withKeys(17, [](TransParam& p) { p.progressKeys = {{false, 0, 0.5f}}; }), "Progress f0.5@0"},
    };
    for (Case& c : cases) {
        CComPtr<IAMTimeline> timeline = newTimeline();
        CComPtr<IAMTimelineObj> node = newEffect(timeline);
        EXPECT_EQ(S_OK, c.param.applyProperties(timeline, node, false)) << c.label;
        EXPECT_EQ(c.written, propertyText(timeline)) << c.label;
        // A setter must exist exactly when some text was written, so skipped defaults leave the
        // node without one.
        EXPECT_EQ(*c.written != 0, hasPropertySetter(node)) << c.label;
    }
}

TEST(TransParam, CompositorGeometryFollowsTheOutputFrame)
{
    // OffsetX is 0 and never appears in any expected text below.
    TransParam compositor(TransParam::COMPOSITOR);
    compositor.widthKeys = {{false, 0, 160}};
    compositor.heightKeys = {{false, 0, 120}, {true, 10000000, 240}};
    compositor.offsetXKeys = {{false, 0, 0}};
    compositor.offsetYKeys = {{false, 0, -30}};

    CComPtr<IAMTimeline> video = newTimeline();
    addVideoGroup(video, 640, 480);
    CComPtr<IAMTimelineObj> scaled = newEffect(video);
    // With scaling on and a 640x480 group, each value doubles: Height 120 and 240 become 240 and
    // 480, Width 160 becomes 320, and OffsetY -30 becomes -60.
    EXPECT_EQ(S_OK, compositor.applyProperties(video, scaled, true));
    EXPECT_EQ("Height i240@0 i480@1~; Width i320@0; OffsetY i-60@0", propertyText(video));

    CComPtr<IAMTimeline> withoutGroup = newTimeline();
    CComPtr<IAMTimelineObj> unscaled = newEffect(withoutGroup);
    // Without a group there is no frame to scale by, and the values are written as given.
    EXPECT_EQ(S_OK, compositor.applyProperties(withoutGroup, unscaled, true));
    EXPECT_EQ("Height i120@0 i240@1~; Width i160@0; OffsetY i-30@0", propertyText(withoutGroup));

    // Odd frames truncate toward zero.
    CComPtr<IAMTimeline> odd = newTimeline();
    addVideoGroup(odd, 321, 241);
    CComPtr<IAMTimelineObj> truncated = newEffect(odd);
    // The results match width times 321/320 and height times 241/240, truncated: 160 gives 160.5,
    // written 160; 120 gives 120.5, written 120; 240 gives exactly 241; -30 gives -30.125, written
    // -30.
    EXPECT_EQ(S_OK, compositor.applyProperties(odd, truncated, true));
    EXPECT_EQ("Height i120@0 i241@1~; Width i160@0; OffsetY i-30@0", propertyText(odd));
}

TEST(TransParam, WriteFailuresAreNotReported)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> node = newEffect(timeline);
    // Every AddProp fails, yet applyProperties still returns S_OK; the three matches are KEY's
    // three default properties, each tried once.
    ScopedTimelineFailure failure("AddProp", E_FAIL);
    EXPECT_EQ(S_OK, TransParam(TransParam::KEY).applyProperties(timeline, node, false));
    EXPECT_EQ(3, failure.matches());
}

} // namespace
