// The eleven style classes: the parameter set each constructor stores, and the
// colour-mix fade transitions of S52608_Fennick.
#include "platform/comobject.h"
#include "platform/des.h"
#include "platform/timelinedump.h"
#include "platform/widestring.h"
#include "styles/S52598_Pellory/pellory.h"
#include "styles/S52599_Mirandel/mirandel.h"
#include "styles/S52600_Wendlow/wendlow.h"
#include "styles/S52601_Tamblin/tamblin.h"
#include "styles/S52602_Dorrance/dorrance.h"
#include "styles/S52603_Quenby/quenby.h"
#include "styles/S52604_Casseril/casseril.h"
#include "styles/S52605_Harlowe/harlowe.h"
#include "styles/S52606_Orrisdale/orrisdale.h"
#include "styles/S52607_Lisket/lisket.h"
#include "styles/S52608_Fennick/fennick.h"
#include "tests/platform/timelinetesting.h"
#include "timeline/clsids.h"
#include "timeline/mpeffectparam.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

using ::testing::ElementsAre;

namespace {

// What a list entry is: its component and the properties the style set.
std::string describe(const destl::EffectParam& entry)
{
    // An entry that is not an MPEffectParam is described only by its name and CLSID. That is the
    // form kFade expects, "FADE {...}".
    const auto* effect = dynamic_cast<const MPEffectParam*>(&entry);
    if (!effect)
        return entry.getName() + " " + wideToUtf8(entry.getClsid());
    // Fields are appended in a fixed order: class id, the three flags, long params, float params,
    // then the table count. Expected strings such as kMulti + "15 GrainDepth=0.5" rely on long
    // params coming before float ones.
    std::ostringstream text;
    text << clsidToText(effect->getClassId());
    if (effect->isTransition())
        text << " transition";
    if (effect->writesProgress())
        text << " progress";
    if (effect->writesDuration())
        text << " duration";
    for (const auto& [name, value] : effect->getLongParams())
        text << " " << name << "=" << value;
    for (const auto& [name, value] : effect->getFloatParams())
        text << " " << name << "=" << value;
    // Only the number of keyframe tables is shown here; their contents are checked in the
    // ColorMixFade tests.
    if (!effect->getKeyframeTables().empty())
        text << " tables=" << effect->getKeyframeTables().size();
    return text.str();
}

// Produces one string per entry in list order, so comparisons also check the order of the entries.
std::vector<std::string> describe(const EffectParamList& list)
{
    std::vector<std::string> entries;
    for (const auto& entry : list)
        entries.push_back(describe(*entry));
    return entries;
}

// A comparable snapshot of a style's settings: switch bits become bools and effect lists become
// describe strings. Both StyleParameters and a live style object reduce to it, so the two can be
// compared field by field.
struct ParameterSet {
    float timeScale;
    float transitionLength;
    bool speedRamp;
    bool keepClipSpeed;
    bool noEdits;
    std::vector<std::string> transitions;
    std::vector<std::string> globalEffects;
};

// Each flag comes from masking its own bit, so any other bits in switches are ignored.
ParameterSet describe(const StyleParameters& parameters)
{
    return {parameters.timeScale,
            parameters.transitionLength,
            (parameters.switches & StyleParameters::kSpeedRamp) != 0,
            (parameters.switches & StyleParameters::kKeepClipSpeed) != 0,
            (parameters.switches & StyleParameters::kNoEdits) != 0,
            describe(parameters.transitions),
            describe(parameters.globalEffects)};
}

// A style class with the parameter set it holds in reach.
template <class Style>
class Peek : public Style {
public:
    ParameterSet parameters() const
    {
        // Names from the dependent base Style are reached through this->.
        return {this->timeScale, this->transitionLength, this->speedRamp,
                this->keepClipSpeed, this->noEdits, describe(this->transitions),
                describe(this->globalEffects)};
    }
};

// As the class factory makes the object.
template <class Style>
ParameterSet heldBy()
{
    CComPtr<IKXStyle> style;
    // Creates the object with no outer object and asks for IID_IKXStyle. The next line casts the
    // interface pointer back to the concrete CComObject type so it can call parameters().
    EXPECT_EQ(S_OK, createComObject<CComObject<Peek<Style>>>(nullptr, IID_IKXStyle, reinterpret_cast<void**>(&style)));
    // The snapshot is copied out before the CComPtr releases its reference at return.
    return static_cast<CComObject<Peek<Style>>*>(style.p)->parameters();
}

template <class Style>
ParameterSet parametersOf()
{
    // Reads the static parameter set without constructing a style object.
    return describe(Style::parameters());
}

// Each field gets its own EXPECT_EQ, so a failure names the field that differs. Floats are
// compared exactly.
void expectSameParameters(const ParameterSet& expected, const ParameterSet& actual)
{
    EXPECT_EQ(expected.timeScale, actual.timeScale);
    EXPECT_EQ(expected.transitionLength, actual.transitionLength);
    EXPECT_EQ(expected.speedRamp, actual.speedRamp);
    EXPECT_EQ(expected.keepClipSpeed, actual.keepClipSpeed);
    EXPECT_EQ(expected.noEdits, actual.noEdits);
    EXPECT_EQ(expected.transitions, actual.transitions);
    EXPECT_EQ(expected.globalEffects, actual.globalEffects);
}

// A float built by copying a fixed 32-bit pattern into its bytes. Time scales are compared to this
// exact value with EXPECT_EQ.
const float kTwoThirds = [] {
    const uint32_t bits = 0x3F2AAAAB;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}();

// The exact describe() output for the fade entry, which is not an MPEffectParam.
const std::string kFade = "FADE {16B280C5-EE70-11D1-9066-00C04FD9189D}";
// A prefix that each case completes with its EffectType value and any further params, such as "8"
// or "15 GrainDepth=0.5".
const std::string kMulti = "{AA478751-468A-41AB-9D97-263B6580FE8C} EffectType=";
const std::string kGrayscale = "{16B280C8-EE70-11D1-9066-00C04FD9189D} Grayscale=1";
// The prefix describe prints for makeColorMixFade entries. Fennick appends the colour in decimal
// and "tables=2"; 0xFFFFFF becomes "16777215 tables=2".
const std::string kColorMix = "{F0BA00A2-A4CC-4D1B-871F-8EA152BADBC6} transition progress duration Color=";

struct StyleCase {
    const char* style;
    // A std::function, so one array can hold parametersOf instantiations for different style
    // types.
    std::function<ParameterSet()> parameters;
    ParameterSet expected;
};

TEST(StyleClasses, EachStyleHasItsParameterSet)
{
    const StyleCase cases[] = {
        {"Tamblin", parametersOf<Tamblin>, {kTwoThirds, 0.0f, true, true, false, {}, {}}},
        {"Orrisdale", parametersOf<Orrisdale>, {kTwoThirds, 1.0f, false, false, false, {kFade}, {kMulti + "4"}}},
        {"Quenby", parametersOf<Quenby>, {kTwoThirds, 0.0f, true, true, false, {}, {}}},
        {"Harlowe",
         parametersOf<Harlowe>,
         {1.0f,
          1.0f,
          false,
          false,
          false,
          {kFade},
          {kMulti + "8", kMulti + "15 GrainDepth=0.5", kMulti + "1 FlashColor=16777088"}}},
        {"Pellory", parametersOf<Pellory>, {1.0f, 0.0f, false, false, true, {}, {}}},
        {"Wendlow", parametersOf<Wendlow>, {2.0f, 0.0f, true, true, false, {}, {}}},
        {"Casseril",
         parametersOf<Casseril>,
         {1.0f, 2.0f, false, false, false, {kFade}, {"{7312498D-E87A-11D1-81E0-0000F87557DB} PixelRadius=2"}}},
        {"Mirandel", parametersOf<Mirandel>, {1.0f, 1.0f, false, true, false, {kFade}, {}}},
        {"Fennick",
         parametersOf<Fennick>,
         {1.0f,
          1.0f,
          false,
          false,
          false,
          {kFade, kColorMix + "0 tables=2", kColorMix + "16777215 tables=2"},
          {kGrayscale}}},
        {"Dorrance", parametersOf<Dorrance>, {1.0f, 1.0f, false, false, false, {kFade}, {kMulti + "8"}}},
        {"Lisket", parametersOf<Lisket>, {1.0f, 0.0f, false, false, false, {}, {kGrayscale}}},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.style);
        // The set is read once and used by both checks. For example, Casseril gives length 2.0
        // with one fade, and Tamblin gives 0.0 with none.
        const ParameterSet actual = c.parameters();
        expectSameParameters(c.expected, actual);
        // A style that makes transitions has a template for them.
        EXPECT_EQ(actual.transitionLength > 0, !actual.transitions.empty());
    }
}

// What the class factory makes holds the style's parameter set, with the
// no-edits switch as the construction starts from.
TEST(StyleClasses, TheStyleObjectHoldsItsParameterSet)
{
    // parametersOf and heldBy take the style type as a template argument, so each lambda fixes one
    // concrete type. Four styles are checked here.
    const std::pair<const char*, std::function<void()>> styles[] = {
        {"Pellory", [] { expectSameParameters(parametersOf<Pellory>(), heldBy<Pellory>()); }},
        {"Harlowe", [] { expectSameParameters(parametersOf<Harlowe>(), heldBy<Harlowe>()); }},
        {"Wendlow", [] { expectSameParameters(parametersOf<Wendlow>(), heldBy<Wendlow>()); }},
        {"Mirandel", [] { expectSameParameters(parametersOf<Mirandel>(), heldBy<Mirandel>()); }},
    };
    // SCOPED_TRACE attaches the style name to any failure raised inside check().
    for (const auto& [name, check] : styles) {
        SCOPED_TRACE(name);
        check();
    }
}

// Formats a row as its time, then "~" for an interpolated key or "@" for a fixed one, then its
// float values with no separator. Time 0.5, interpolated, value 1 gives "0.5~1".
std::string rowText(const KeyframeRow& row)
{
    std::ostringstream text;
    text << row.time << (row.interpolate ? "~" : "@");
    for (float value : row.floatValues)
        text << value;
    return text.str();
}

TEST(ColorMixFade, IsATimedTransitionOfTheColourMixEffectWithTwoTables)
{
    // The cast yields null unless the result is an MPEffectParam; ASSERT_TRUE then stops the test
    // before fade is used.
    const auto fade = boost::dynamic_pointer_cast<MPEffectParam>(makeColorMixFade(0x123456));
    ASSERT_TRUE(fade);
    EXPECT_EQ(CLSID_ColorMixEffect, fade->getClassId());
    EXPECT_TRUE(fade->isTransition());
    EXPECT_TRUE(fade->writesProgress());
    EXPECT_TRUE(fade->writesDuration());
    EXPECT_FALSE(fade->writesProgressStep());
    EXPECT_EQ((MPEffectParam::LongParams{{"Color", 0x123456}}), fade->getLongParams());
    EXPECT_TRUE(fade->getFloatParams().empty());
    // The effect's range covers the whole transition, from 0 to 1.
    EXPECT_EQ(0.0, fade->getRangeStart());
    EXPECT_EQ(1.0, fade->getRangeEnd());
    EXPECT_TRUE(fade->getChildren().empty());
    EXPECT_FALSE(fade->getSoundFX());

    // Times here are fractions of the transition, since timesInSeconds is false. VideoColorMix
    // rises linearly from 0 at the start to 1 at the middle, then falls back to 0 at the end.
    // InputMix holds 0 and steps to 1 at the middle with no interpolation.
    const std::vector<KeyframeTable>& tables = fade->getKeyframeTables();
    ASSERT_EQ(2u, tables.size());
    EXPECT_THAT(tables[0].names, ElementsAre("VideoColorMix"));
    EXPECT_THAT(tables[0].types, ElementsAre('f'));
    EXPECT_FALSE(tables[0].timesInSeconds);
    ASSERT_EQ(3u, tables[0].rows.size());
    EXPECT_EQ("0@0", rowText(tables[0].rows[0]));
    EXPECT_EQ("0.5~1", rowText(tables[0].rows[1]));
    EXPECT_EQ("1~0", rowText(tables[0].rows[2]));
    EXPECT_THAT(tables[1].names, ElementsAre("InputMix"));
    EXPECT_THAT(tables[1].types, ElementsAre('f'));
    ASSERT_EQ(2u, tables[1].rows.size());
    EXPECT_EQ("0@0", rowText(tables[1].rows[0]));
    EXPECT_EQ("0.5@1", rowText(tables[1].rows[1]));
}

// A PAL timeline with one clip of 30 s on a track and a transition node of
// 1 s at 10 s; the transition's parameters written there.
std::string writtenOnOneSecond(destl::EffectParam& transition)
{
    // Builds the group, composite, track, source and transition node in order, each inside the one
    // before it.
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    setPalVideo(group);
    CComPtr<IAMTimelineObj> composite = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> track = addLayer(timeline, composite, TIMELINE_MAJOR_TYPE_TRACK);
    // kSecond is 10000000 units, as the dump shows: 10 s to 11 s is written as
    // 100000000-110000000.
    addSource(timeline, track, 0, 30 * kSecond);
    CComPtr<IAMTimelineObj> node = addTransition(timeline, track, 10 * kSecond, 11 * kSecond);
    // EXPECT rather than ASSERT, so the dump is still taken and returned when the apply fails.
    EXPECT_EQ(S_OK, transition.applyToTimeline(timeline, track, node, RenderSettings{false, -1}));
    const std::string dump = dumpTimeline(timeline);
    // Keeps the dump from the first "transition" onward. If find returned npos, substr would throw
    // std::out_of_range.
    return dump.substr(dump.find("transition"));
}

TEST(ColorMixFade, WritesItsKeysOverTheTransitionInTheSettersOrder)
{
    const boost::shared_ptr<destl::EffectParam> black = makeColorMixFade(0x000000);
    const boost::shared_ptr<destl::EffectParam> white = makeColorMixFade(0xFFFFFF);
    const std::string written = writtenOnOneSecond(*black);
    // Key times are relative to the node start, in 100 ns units. The 1 s span is 10000000, so the
    // table's 0.5 becomes 5000000. Progress runs linearly from 0 to 1 over the span, and Duration
    // is written as 1.
    EXPECT_EQ("transition 100000000-110000000 clsid={F0BA00A2-A4CC-4D1B-871F-8EA152BADBC6}\n"
              "          param Duration = r8 1 at 0\n"
              "          param Progress = r8 0 at 0, r8 1 linear 10000000\n"
              "          param Color = i4 0 at 0\n"
              "          param VideoColorMix = r4 0 at 0, r4 1 linear 5000000, r4 0 linear 10000000\n"
              "          param InputMix = r4 0 at 0, r4 1 at 5000000\n",
              written);

    // Black and white differ in their colour alone.
    std::string whiteWritten = writtenOnOneSecond(*white);
    // 0xFFFFFF as it appears in the dump, as a decimal i4.
    const std::string whiteColor = "Color = i4 16777215";
    ASSERT_NE(std::string::npos, whiteWritten.find(whiteColor));
    // Swaps the white colour text for black's. If nothing else differs, the two dumps are then
    // equal.
    whiteWritten.replace(whiteWritten.find(whiteColor), whiteColor.size(), "Color = i4 0");
    EXPECT_EQ(written, whiteWritten);
}

} // namespace
