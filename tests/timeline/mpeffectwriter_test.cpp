/*
 * Tests how MPEffectParam writes itself onto timeline nodes through applyToTimeline. A fixture
 * builds a PAL timeline with an effect node from 10 s to 20 s, and each case compares the property
 * text, or the outline of the tree, against expected strings. The cases cover the picture
 * settings; the Duration, Progress and ProgressStep time properties narrowed by the range; plain
 * and mapped properties; and keyframe tables. They also cover children written as further effect
 * nodes, failures injected into timeline calls, and the full description writer.
 */
#include "destree.h"
#include "testeffect.h"

#include "platform/timelinecheck.h"
#include "platform/timelinefailure.h"
#include "tests/platform/timelinetesting.h"
#include "timeline/clsids.h"
#include "timeline/mpeffectparam.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Not a preview, with aspect -1, which the cases below show gives full quality and a 4:3 ratio.
const RenderSettings kFull{false, -1};

// A PAL timeline (720 x 576, 25 frames per second) with one composition, one
// track holding a clip of 30 s, and the effect node from 10 s to 20 s on the
// track.
class MPEffectWriter : public ::testing::Test {
protected:
    // Tests that loop over cases call SetUp again, so each case writes on a fresh timeline. The
    // CComPtr assignments release the previous timeline.
    void SetUp() override
    {
        timeline = newTimeline();
        group = addGroup(timeline);
        setPalVideo(group);
        composite = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_COMPOSITE);
        track = addLayer(timeline, composite, TIMELINE_MAJOR_TYPE_TRACK);
        addSource(timeline, track, 0, 30 * kSecond);
        node = addEffect(timeline, track, 10 * kSecond, 20 * kSecond);
    }

    // The properties written on the node.
    std::string write(MPEffectParam& param, const RenderSettings& settings = kFull)
    {
        // The text covers the whole timeline, so it holds only this write as long as the timeline
        // is fresh.
        EXPECT_EQ(S_OK, param.applyToTimeline(timeline, track, node, settings));
        return propertyText(timeline);
    }

    CComPtr<IAMTimeline> timeline;
    CComPtr<IAMTimelineObj> group;
    CComPtr<IAMTimelineObj> composite;
    CComPtr<IAMTimelineObj> track;
    CComPtr<IAMTimelineObj> node;
};

MPEffectParam picture(const char16_t* path)
{
    MPEffectParam param(CLSID_PictureEffect);
    param.setFilePath(path);
    return param;
}

// Has both a path and a PictureFile string. The expected text keeps only the string, written after
// Quality and AspectRatio.
MPEffectParam pictureNamingItsFile()
{
    MPEffectParam param = picture(u"p.jpg");
    param.setString("PictureFile", u"q.jpg");
    return param;
}

TEST_F(MPEffectWriter, PictureEffectsCarryTheirFileAndTheBuildQuality)
{
    // RenderSettings is {preview, aspect}. A preview writes Quality 0 instead of 1, and aspect 1
    // gives 16:9 where 0 and -1 give 4:3. The path's PictureFile comes first and is left out when
    // the path is empty.
    struct Case {
        const char* label;
        MPEffectParam param;
        RenderSettings settings;
        const char* expected;
    } cases[] = {
        {"full quality 4:3", picture(u"p.jpg"), {false, 0},
         "PictureFile s\"p.jpg\"@0; Quality i1@0; AspectRatio f1.3333334@0"},
        {"16:9", picture(u"p.jpg"), {false, 1}, "PictureFile s\"p.jpg\"@0; Quality i1@0; AspectRatio f1.7777778@0"},
        {"preview", picture(u"p.jpg"), {true, -1}, "PictureFile s\"p.jpg\"@0; Quality i0@0; AspectRatio f1.3333334@0"},
        {"no path", picture(u""), {false, -1}, "Quality i1@0; AspectRatio f1.3333334@0"},
        {"a string names the file", pictureNamingItsFile(), {false, 1},
         "Quality i1@0; AspectRatio f1.7777778@0; PictureFile s\"q.jpg\"@0"},
    };
    // Case is not const because write takes a mutable parameter.
    for (Case& c : cases) {
        SetUp();
        EXPECT_EQ(c.expected, write(c.param, c.settings)) << c.label;
    }
}

TEST_F(MPEffectWriter, OtherComponentsGetNoPictureSettings)
{
    MPEffectParam param(CLSID_MultiEffect);
    param.setFilePath(u"p.jpg");
    // Only the picture component gets PictureFile, Quality and AspectRatio. Other class
    // identifiers write nothing for a file path.
    EXPECT_EQ("", write(param));
    // The node keeps its 10-20 span and priority -1.
    EXPECT_EQ("effect 10-20 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}\n",
              subtree(outline(timeline), "effect"));
}

TEST_F(MPEffectWriter, TheRangeNarrowsTheNodeAndTheTimeProperties)
{
    MPEffectParam param(CLSID_MultiEffect, MPEffectParam::TimedEffect);
    param.setRange(0.25, 0.75);
    // The range 0.25 to 0.75 of the 10 s node covers 2.5 s to 7.5 s. So the node moves to
    // 12.5-17.5, Duration is 5, and Progress runs from 0 at 0 to 1 at 5 s, interpolated.
    EXPECT_EQ("Duration d5@0; Progress d0@0 d1@5~", write(param));
    EXPECT_EQ("effect 12.5-17.5 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}\n",
              linesStartingWith(subtree(outline(timeline), "effect"), "effect"));
}

TEST_F(MPEffectWriter, TimeProperties)
{
    // Duration and Progress follow the span, and ProgressStep is one frame divided by the span.
    struct Case {
        const char* label;
        std::function<void(MPEffectParam&)> configure;
        const char* expected;
    } cases[] = {
        {"class identifier alone", [](MPEffectParam&) {}, ""},
        {"kind 1", [](MPEffectParam& p) { p.init(CLSID_MultiEffect, true, true, false, true); },
         "Duration d10@0; Progress d0@0 d1@10~"},
        {"progress step: one frame (0.04 s as a float) in 10 s",
         [](MPEffectParam& p) { p.init(CLSID_MultiEffect, false, false, true, false); }, "ProgressStep f0.0039999997@0"},
        {"all three", [](MPEffectParam& p) { p.init(CLSID_MultiEffect, false, true, true, true); },
         "Duration d10@0; Progress d0@0 d1@10~; ProgressStep f0.0039999997@0"},
        {"an empty range has no progress step",
         [](MPEffectParam& p) {
             p.init(CLSID_MultiEffect, false, true, true, true);
             // An empty range gives a zero span: Duration is 0, Progress reaches 1 at once, and no
             // ProgressStep is written.
             p.setRange(0.5, 0.5);
         },
         "Duration d0@0; Progress d0@0 d1@0~"},
    };
    for (const Case& c : cases) {
        SetUp();
        // Built from the class identifier alone, so only configure sets the switches.
        MPEffectParam param(CLSID_MultiEffect);
        c.configure(param);
        EXPECT_EQ(c.expected, write(param)) << c.label;
    }
}

TEST_F(MPEffectWriter, WithoutAVideoFormatThereIsNoProgressStep)
{
    // A CD-audio format has no frame duration, so the step is skipped while Duration is still
    // written.
    setCdAudio(group);
    MPEffectParam param(CLSID_MultiEffect);
    param.init(CLSID_MultiEffect, false, false, true, true);
    EXPECT_EQ("Duration d10@0", write(param));
    float seconds = 0.0f;
    EXPECT_FALSE(MPEffectParam::getFrameDuration(timeline, &seconds));
    // A null timeline also makes it return false.
    EXPECT_FALSE(MPEffectParam::getFrameDuration(nullptr, &seconds));
}

TEST(MPEffectFrameDuration, ComesFromTheFirstGroup)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    float seconds = 0.0f;
    // A timeline without groups has no format to read.
    EXPECT_FALSE(MPEffectParam::getFrameDuration(timeline, &seconds));
    setPalVideo(addGroup(timeline));
    ASSERT_TRUE(MPEffectParam::getFrameDuration(timeline, &seconds));
    // PAL's 25 frames per second give 0.04 s per frame.
    EXPECT_EQ(0.04f, seconds);
}

TEST_F(MPEffectWriter, PlainPropertiesByKindThenName)
{
    MPEffectParam param(CLSID_MultiEffect);
    param.setString("Label", u"x");
    param.setDouble("Rate", 1.5);
    param.setFloat("Zoom", 2.0f);
    param.setFloat("PosY", 0.25f);
    param.setFloat("PosX", 0.75f);
    param.setFloat("GrainDepth", 0.5f);
    param.setFloat("EffectType", 4.5f);
    param.setLong("EffectType", 4);
    param.setLong("Color", 255);
    // Longs come first, then floats, doubles and strings, each kind sorted by name whatever order
    // the setters ran in. EffectType appears once as a long and once as a float.
    EXPECT_EQ("Color i255@0; EffectType i4@0; EffectType f4.5@0; GrainDepth f0.5@0; PosX f0.75@0; PosY f0.25@0; "
              "Zoom f2@0; Rate d1.5@0; Label s\"x\"@0",
              write(param));
}

// Builds a mapping with explicit input and output ranges, which the constructor taking only a kind
// does not set.
ValueMapping mapping(int kind, double inLow, double inHigh, double outLow, double outHigh)
{
    ValueMapping result;
    result.set(kind, inLow, inHigh, outLow, outHigh);
    return result;
}

TEST_F(MPEffectWriter, MappedPropertiesAgainstTheOutputFrame)
{
    MPEffectParam param(CLSID_PictureEffect);
    param.setFloat("PosX", 0.5f);
    param.setFloat("PosY", 0.5f);
    param.setDouble("Size", 1.0);
    param.setFloat("Offset", 0.75f);
    param.setDouble("Shift", 0.5);
    param.setFloat("Flat", 7.0f);
    param.setFloat("Huge", 1e30f);
    // Mapped properties follow the picture settings in name order across kinds. Each pixel kind
    // gives a long: PosX is 0.5 x 720 = 360 and PosY is 0.5 x 576 = 288, Size is the frame size
    // truncated to 643, and Huge is clamped to the largest 32-bit int. Offset maps 0.75 from
    // 0.5..1 onto 10..20, giving 15, and stays a float. Shift maps 0.5 to 2 and stays a double.
    // Flat's empty input range gives its output start 0.25, which times 720 is 180.
    param.addMappings({{"PosX", ValueMapping(ValueMapping::FrameWidth)},
                       {"PosY", ValueMapping(ValueMapping::FrameHeight)},
                       {"Size", ValueMapping(ValueMapping::FrameSize)},
                       {"Offset", mapping(ValueMapping::Linear, 0.5, 1.0, 10.0, 20.0)},
                       {"Shift", mapping(ValueMapping::Linear, 0.0, 1.0, 0.0, 4.0)},
                       {"Flat", mapping(ValueMapping::FrameWidth, 1.0, 1.0, 0.25, 0.5)},
                       {"Huge", ValueMapping(ValueMapping::FrameWidth)}});
    // sqrt(720 x 576) = 643.99...
    EXPECT_EQ("Quality i1@0; AspectRatio f1.3333334@0; Flat i180@0; Huge i2147483647@0; Offset f15@0; "
              "PosX i360@0; PosY i288@0; Shift d2@0; Size i643@0",
              write(param));
}

TEST_F(MPEffectWriter, PixelMappingsGiveZeroWithoutAVideoFormat)
{
    // With an audio format the frame scale is zero, so a pixel mapping still writes a long, 0.
    setCdAudio(group);
    MPEffectParam param(CLSID_MultiEffect);
    param.setFloat("PosX", 0.5f);
    param.addMappings({{"PosX", ValueMapping(ValueMapping::FrameWidth)}});
    EXPECT_EQ("PosX i0@0", write(param));
}

// Rows at 0.25, 0.5 and 1, with only the middle one interpolated. The flag decides whether times
// are fractions of the span or seconds.
KeyframeTable threeRows(bool inSeconds)
{
    KeyframeTable table{{"Opacity", 'f'}};
    table.setTimesInSeconds(inSeconds);
    table.addJumpRow(0.25f, {0.0});
    table.addInterpolatedRow(0.5f, {1.0});
    table.addJumpRow(1.0f, {0.5});
    return table;
}

KeyframeTable everyKind()
{
    // Seven columns take six values per row, because the 'x' column takes none.
    KeyframeTable table{{"A", 'f'}, {"N", 'l'}, {"Skip", 'x'}, {"B", 'd'}, {"C", 'f'}, {"T", 'S'}, {"U", 's'}};
    table.addJumpRow(0, {1.0, 3, 2.0, 4.0, u"one", "un"});
    table.addInterpolatedRow(0.5f, {1.5, 5, 2.5, 4.5, u"two", "deux"});
    return table;
}

KeyframeTable mappedColumn()
{
    // The 1.25 in the last row lies past the frame, which shows that pixel values are not clamped.
    KeyframeTable table{{"PosX", 'f'}, {"Depth", 'd'}};
    table.addJumpRow(0, {0.0, 0.5});
    table.addInterpolatedRow(0.5f, {0.5, 1.0});
    table.addInterpolatedRow(1.0f, {1.25, 0.25});
    return table;
}

KeyframeTable noRows()
{
    return KeyframeTable{{"Opacity", 'f'}};
}

// Rows filled by hand without the value of the second column.
KeyframeTable missingValues()
{
    KeyframeTable table{{"A", 'f'}, {"B", 'f'}};
    table.rows.resize(2);
    table.rows[0].floatValues = {1.0f, 2.0f};
    // The second row lacks B's value. The expected text shows the whole table is then left out,
    // its complete first row included.
    table.rows[1].floatValues = {1.0f};
    return table;
}

TEST_F(MPEffectWriter, KeyframeTablesOneColumnAPropertyOverTheRangedSpan)
{
    // Fraction times scale by the 10 s span, and the first row is always written at 0, so rows at
    // 0.25, 0.5 and 1 land at 0, 5 and 10 s. With seconds, the first row still goes to 0 and the
    // others keep their times. Interpolated rows carry ~, except in string columns, whose keys
    // always jump.
    struct Case {
        const char* label;
        std::vector<KeyframeTable> tables;
        const char* expected;
    } cases[] = {
        {"fractions of the span; the first row at 0", {threeRows(false)}, "Opacity f0@0 f1@5~ f0.5@10"},
        {"seconds", {threeRows(true)}, "Opacity f0@0 f1@0.5~ f0.5@1"},
        {"each kind takes its own values; string keys jump; an unknown letter writes nothing",
         {everyKind()},
         "A f1@0 f1.5@5~; N i3@0 i5@5~; B d2@0 d2.5@5~; C f4@0 f4.5@5~; T s\"one\"@0 s\"two\"@5; "
         "U s\"un\"@0 s\"deux\"@5"},
        {"tables in the order added", {threeRows(true), threeRows(false)},
         "Opacity f0@0 f1@0.5~ f0.5@1; Opacity f0@0 f1@5~ f0.5@10"},
        {"a pixel mapping writes whole pixels, the others map in their kind", {mappedColumn()},
         "PosX i0@0 i360@5~ i900@10~; Depth d1@0 d2@5~ d0.5@10~"},
        {"a table without rows is left out", {noRows(), threeRows(true)}, "Opacity f0@0 f1@0.5~ f0.5@1"},
        {"rows missing values are left out", {missingValues()}, ""},
    };
    for (const Case& c : cases) {
        SetUp();
        MPEffectParam param(CLSID_MultiEffect);
        // Mappings apply to table columns by name. PosX becomes pixels of width 720, so 0.5 gives
        // 360 and 1.25 gives 900 unclamped. Depth maps linearly onto 0..2, so 0.25 gives 0.5, and
        // it keeps its double kind.
        param.addMappings({{"PosX", ValueMapping(ValueMapping::FrameWidth)},
                           {"Depth", mapping(ValueMapping::Linear, 0.0, 1.0, 0.0, 2.0)}});
        for (const KeyframeTable& table : c.tables)
            param.addKeyframeTable(table);
        EXPECT_EQ(c.expected, write(param)) << c.label;
    }
}

TEST_F(MPEffectWriter, TablesFollowTheRange)
{
    MPEffectParam param(CLSID_MultiEffect);
    param.setRange(0.0, 0.2);
    param.addKeyframeTable(threeRows(false));
    // The range 0 to 0.2 makes a 2 s span, so fractions 0.25, 0.5 and 1 land at 0, 1 and 2 s.
    EXPECT_EQ("Opacity f0@0 f1@1~ f0.5@2", write(param));
}

TEST_F(MPEffectWriter, AnEmptyMappingRangeGivesItsOutputStart)
{
    MPEffectParam param(CLSID_MultiEffect);
    param.setFloat("PosX", 0.5f);
    // The input range 0.5 to 0.5 is empty, so every value maps to the output start 0.25. Times the
    // width 720 that is 180, for the plain property and for each table row alike.
    param.addMappings({{"PosX", mapping(ValueMapping::FrameWidth, 0.5, 0.5, 0.25, 1.0)}});
    KeyframeTable table{{"PosX", 'f'}};
    table.addJumpRow(0, {0.0});
    table.addInterpolatedRow(1, {1.0});
    param.addKeyframeTable(table);
    // The plain property comes before the table. The table's second row, at time 1 as a fraction,
    // lands at 10 s.
    EXPECT_EQ("PosX i180@0; PosX i180@0 i180@10~", write(param));
}

MPEffectParam childOf(REFCLSID clsid, const char* property, float value)
{
    MPEffectParam child(clsid);
    child.setFloat(property, value);
    return child;
}

TEST_F(MPEffectWriter, ChildrenGoAfterTheParentsEffectsOverTheUnrangedSpan)
{
    MPEffectParam grandchild = childOf(CLSID_DxBasicImage, "Mirror", 1.0f);
    MPEffectParam second = childOf(CLSID_DxBasicImage, "Grayscale", 1.0f);
    second.setRange(0.5, 1.0);
    second.addChild(grandchild);
    // TimedEffect writes Duration and Progress over the parent's ranged span, 10-15. Children are
    // inserted after the parent in order, and a grandchild after its own parent. Each child starts
    // from the unranged 10-20 span, so the second child's 0.5..1 range gives 15-20, while its
    // grandchild keeps 10-20.
    MPEffectParam param(CLSID_MultiEffect, MPEffectParam::TimedEffect);
    param.setRange(0.0, 0.5);
    param.addChild(childOf(CLSID_DxBlur, "PixelRadius", 2.0f));
    param.addChild(second);
    write(param);
    EXPECT_EQ("track\n"
              "  clip 0-30\n"
              "  effect 10-15 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}\n"
              "    .Duration d5@0\n"
              "    .Progress d0@0 d1@5~\n"
              "  effect 10-20 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n"
              "    .PixelRadius f2@0\n"
              "  effect 15-20 priority=-1 {16B280C8-EE70-11D1-9066-00C04FD9189D}\n"
              "    .Grayscale f1@0\n"
              "  effect 10-20 priority=-1 {16B280C8-EE70-11D1-9066-00C04FD9189D}\n"
              "    .Mirror f1@0\n",
              subtree(outline(timeline), "track"));
}

TEST_F(MPEffectWriter, WithoutAParentNoChildIsWritten)
{
    MPEffectParam param(CLSID_MultiEffect);
    param.addChild(childOf(CLSID_DxBlur, "PixelRadius", 2.0f));
    // With no track to insert into, the children are skipped and the call still succeeds.
    EXPECT_EQ(S_OK, param.applyToTimeline(timeline, nullptr, node, kFull));
    EXPECT_EQ("track\n"
              "  clip 0-30\n"
              "  effect 10-20 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}\n",
              subtree(outline(timeline), "track"));
}

// The text from the line holding the marker on, the first `skip` such lines skipped.
std::string after(const std::string& text, const std::string& marker, int skip = 0)
{
    size_t at = text.find(marker);
    for (int i = 0; i < skip && at != std::string::npos; ++i)
        at = text.find(marker, at + 1);
    // When the marker is on the first line, rfind returns npos, and npos + 1 wraps to 0, the start
    // of the text.
    return at == std::string::npos ? std::string() : text.substr(text.rfind('\n', at) + 1);
}

// A composition under `holder` with a track holding a clip of 30 s, and on
// the track a transition from 4 s to 6 s, written as the second half of that
// span with a child effect.
void writeTransitionWithChild(IAMTimeline* timeline, IUnknown* holder)
{
    CComPtr<IAMTimelineObj> layer = addLayer(timeline, holder, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> layerTrack = addLayer(timeline, layer, TIMELINE_MAJOR_TYPE_TRACK);
    addSource(timeline, layerTrack, 0, 30 * kSecond);
    CComPtr<IAMTimelineObj> transition = addTransition(timeline, layerTrack, 4 * kSecond, 6 * kSecond);
    MPEffectParam param(CLSID_MultiEffect, MPEffectParam::PlainTransition);
    param.setRange(0.5, 1.0);
    param.addChild(childOf(CLSID_DxBlur, "PixelRadius", 2.0f));
    EXPECT_EQ(S_OK, param.applyToTimeline(timeline, layerTrack, transition, kFull));
}

TEST_F(MPEffectWriter, ATransitionsChildrenGoOnTheCompositionHoldingItsTrack)
{
    // The fixture's composite holds the new composite, so the child effect lands on that holder
    // over the transition's full 4-6 span. The transition itself is narrowed to 5-6 by its range.
    writeTransitionWithChild(timeline, composite);
    EXPECT_EQ("composite\n"
              "  track\n"
              "    clip 0-30\n"
              "    transition 5-6 {AA478751-468A-41AB-9D97-263B6580FE8C}\n"
              "  effect 4-6 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n"
              "    .PixelRadius f2@0\n",
              subtree(after(outline(timeline), "    composite"), "composite"));

    // A track that no composition below the first group holds keeps them.
    writeTransitionWithChild(timeline, addGroup(timeline));
    // The skip of 1 passes the first group line to reach the second group's composite. There the
    // child stays on the track, ahead of the transition.
    EXPECT_EQ("composite\n"
              "  track\n"
              "    clip 0-30\n"
              "    effect 4-6 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n"
              "      .PixelRadius f2@0\n"
              "    transition 5-6 {AA478751-468A-41AB-9D97-263B6580FE8C}\n",
              subtree(after(outline(timeline), "group", 1), "composite"));
}

TEST(MPEffectParentComposition, FindsTheHolderAtAnyDepth)
{
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    CComPtr<IAMTimelineObj> outer = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> first = addLayer(timeline, outer, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> middle = addLayer(timeline, outer, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> deep = addLayer(timeline, middle, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> deepTrack = addLayer(timeline, deep, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> loose = newNode(timeline, TIMELINE_MAJOR_TYPE_TRACK);
    CComQIPtr<IAMTimelineComp> groupComposition(group);

    // The nearest holding composition is returned at any depth. For a composite directly under the
    // group, that is the group itself.
    EXPECT_EQ(CComQIPtr<IAMTimelineComp>(outer).p, destl::findParentComposition(groupComposition, first).p);
    EXPECT_EQ(CComQIPtr<IAMTimelineComp>(deep).p, destl::findParentComposition(groupComposition, deepTrack).p);
    EXPECT_EQ(groupComposition.p, destl::findParentComposition(groupComposition, outer).p);
    // A node that was never inserted, or a null root, gives null.
    EXPECT_FALSE(destl::findParentComposition(groupComposition, loose));
    EXPECT_FALSE(destl::findParentComposition(nullptr, first));
}

TEST_F(MPEffectWriter, FailuresLeaveOutWhatCannotBeWritten)
{
    const std::string parent = "  effect 10-20 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}\n";
    const std::string image = "  effect 10-20 priority=-1 {16B280C8-EE70-11D1-9066-00C04FD9189D}\n"
                              "    .Grayscale f1@0\n";
    // Each rule makes one named timeline call fail with the given result. In the first three cases
    // the first child is missing while the second is still written. When no property setter can be
    // made, the nodes appear with no properties at all, the parent's Duration included.
    struct Case {
        const char* label;
        TimelineFailureRule rule;
        std::string expected;
    } cases[] = {
        {"the first child's node is not made", {"CreateEmptyNode", E_OUTOFMEMORY, TIMELINE_MAJOR_TYPE_EFFECT, 1},
         parent + "    .Duration d10@0\n" + image},
        {"the first child is not inserted", {"EffectInsBefore", E_INVALIDARG, 0, 1}, parent + "    .Duration d10@0\n" + image},
        {"the first child is not timed", {"SetStartStop2", E_INVALIDARG, TIMELINE_MAJOR_TYPE_EFFECT, 2},
         parent + "    .Duration d10@0\n" + image},
        {"no property setter", {"CoCreateInstance:PropertySetter", E_OUTOFMEMORY, 0, 0},
         parent + "  effect 10-20 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n"
                  "  effect 10-20 priority=-1 {16B280C8-EE70-11D1-9066-00C04FD9189D}\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        // Only Duration is switched on, so the parent's single property shows whether property
        // writing still works.
        MPEffectParam param(CLSID_MultiEffect, false, false, true);
        param.addChild(childOf(CLSID_DxBlur, "PixelRadius", 2.0f));
        param.addChild(childOf(CLSID_DxBasicImage, "Grayscale", 1.0f));
        {
            ScopedTimelineFailure failure(c.rule);
            // The failure lasts only for this block, so the outline below is read without it.
            EXPECT_EQ(S_OK, param.applyToTimeline(timeline, track, node, kFull)) << c.label;
        }
        EXPECT_EQ("track\n  clip 0-30\n" + c.expected, subtree(outline(timeline), "track")) << c.label;
    }
}

TEST_F(MPEffectWriter, ANodeWhoseSpanCannotBeReadGetsNothing)
{
    MPEffectParam param(CLSID_MultiEffect, MPEffectParam::TimedEffect);
    param.setLong("EffectType", 4);
    param.addChild(childOf(CLSID_DxBlur, "PixelRadius", 2.0f));
    {
        // Reading the node's span fails, so the error is returned and neither the properties nor
        // the child are written.
        ScopedTimelineFailure failure("GetStartStop2", E_UNEXPECTED);
        EXPECT_EQ(E_UNEXPECTED, param.applyToTimeline(timeline, track, node, kFull));
    }
    EXPECT_EQ("track\n"
              "  clip 0-30\n"
              "  effect 10-20 priority=-1 {AA478751-468A-41AB-9D97-263B6580FE8C}\n",
              subtree(outline(timeline), "track"));
    // A null node or a null timeline is refused with E_POINTER.
    EXPECT_EQ(E_POINTER, param.applyToTimeline(timeline, track, nullptr, kFull));
    EXPECT_EQ(E_POINTER, param.applyToTimeline(nullptr, track, node, kFull));
}

// The description's writer hands each effect and transition node to its
// parameter: a pan over a clip on the default 320-pixel preview frame, and a
// timed transition whose child lands on the composition.
TEST(MPEffectDescription, TheDescriptionsWriterWritesThroughTheParameters)
{
    // All switches are off, so the pan writes no time properties, only the picture settings and
    // the mapped keyframe column.
    MPEffectParam pan(CLSID_PictureEffect, false, false, false);
    pan.setFilePath(u"a.jpg");
    pan.addMappings({{"PosX", ValueMapping(ValueMapping::FrameWidth)}});
    KeyframeTable motion{{"PosX", 'f'}};
    motion.addJumpRow(0, {0.25});
    motion.addInterpolatedRow(1, {0.75});
    pan.addKeyframeTable(motion);
    MPEffectParam fade(CLSID_DxBasicImage, MPEffectParam::TimedTransition);
    fade.addChild(childOf(CLSID_DxBlur, "PixelRadius", 2.0f));

    destl::SrcClip first(std::string("a.avi"), 0, 10, 0, 10);
    first.setKind(destl::kVideoClip);
    first.setOrder(0);
    first.addEffect(effectOver(0, 10, pan));
    destl::SrcClip second(std::string("b.avi"), 0, 10, 8, 18);
    second.setKind(destl::kVideoClip);
    second.setOrder(1);
    destl::Track clips;
    clips.addClip(first);
    clips.addClip(second);
    destl::Track transitions;
    transitions.addEffect(effectOver(8, 10, fade));
    destl::Composition composition;
    composition.addTrack(clips);
    composition.addTrack(transitions);
    destl::TimeLine description;
    description.addVideoComposition(composition);
    // prepare lays the description out: b overlaps a by 2 s and ends up on the second track,
    // together with the transition.
    description.prepare();

    CComPtr<IAMTimeline> timeline;
    // Passing true builds a preview: 12 frames per second, Quality 0 and the 320-pixel frame,
    // which is why PosX maps 0.25 and 0.75 to 80 and 240.
    ASSERT_EQ(S_OK, description.buildDES(&timeline, true));
    EXPECT_EQ("group video fps=12 preview=1 buffering=300 default-fps=12\n"
              "  composite\n"
              "    track\n"
              "      clip 0-10 \"a.avi\" media=0-10\n"
              "      effect 0-10 priority=-1 {986644D1-6A97-4C23-8BA7-CD67B11463E1}\n"
              "        .PictureFile s\"a.jpg\"@0\n"
              "        .Quality i0@0\n"
              "        .AspectRatio f1.3333334@0\n"
              "        .PosX i80@0 i240@10~\n"
              "    track\n"
              "      clip 8-18 \"b.avi\" media=0-10\n"
              "      transition 8-10 {16B280C8-EE70-11D1-9066-00C04FD9189D}\n"
              "        .Duration d2@0\n"
              "        .Progress d0@0 d1@2~\n"
              "    effect 8-10 priority=-1 {7312498D-E87A-11D1-81E0-0000F87557DB}\n"
              "      .PixelRadius f2@0\n",
              outline(timeline));
    // checkTimeline must find nothing wrong with the built tree.
    std::vector<std::string> problems;
    EXPECT_EQ(S_OK, checkTimeline(timeline, problems));
    EXPECT_TRUE(problems.empty());
}

} // namespace
