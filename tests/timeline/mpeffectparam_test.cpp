/*
 * Tests MPEffectParam as a data holder. It covers how its constructors and init set the transition
 * and time-property switches, how the class identifier becomes its name, and how named long,
 * float, double and string values, mappings and children are stored. It also covers how clone
 * copies all of them. Only the stored state is read back, through the getters.
 */
#include "platform/codepage.h"
#include "tests/support/scopedenv.h"
#include "timeline/clsids.h"
#include "timeline/mpeffectparam.h"
#include "timeline/soundfx.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace {

TEST(MPEffectParam, ConstructionKinds)
{
    // The integer kinds 0 to 3 each pick a set of switches, and any other kind sets none. The
    // three-switch form takes transition, progress and duration, in that order.
    struct Case {
        const char* label;
        MPEffectParam param;
        bool transition;
        bool progress;
        bool duration;
    } cases[] = {
        {"class identifier alone", MPEffectParam(CLSID_MultiEffect), false, false, false},
        {"kind 0", MPEffectParam(CLSID_MultiEffect, 0), false, true, true},
        {"kind 1", MPEffectParam(CLSID_MultiEffect, 1), true, true, true},
        {"kind 2", MPEffectParam(CLSID_MultiEffect, 2), false, false, false},
        {"kind 3", MPEffectParam(CLSID_MultiEffect, 3), true, false, false},
        {"unknown kind", MPEffectParam(CLSID_MultiEffect, 7), false, false, false},
        {"switches", MPEffectParam(CLSID_MultiEffect, true, false, true), true, false, true},
        {"other switches", MPEffectParam(CLSID_MultiEffect, false, true, false), false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.transition, c.param.isTransition()) << c.label;
        EXPECT_EQ(c.progress, c.param.writesProgress()) << c.label;
        EXPECT_EQ(c.duration, c.param.writesDuration()) << c.label;
        // None of these constructors turns on the progress step.
        EXPECT_FALSE(c.param.writesProgressStep()) << c.label;
        EXPECT_EQ(0.0, c.param.getRangeStart()) << c.label;
        EXPECT_EQ(1.0, c.param.getRangeEnd()) << c.label;
        EXPECT_FALSE(c.param.getSoundFX()) << c.label;
    }
}

TEST(MPEffectParam, TheClassIdentifierNamesTheEffect)
{
    MPEffectParam param(CLSID_MultiEffect);
    EXPECT_EQ(u"{AA478751-468A-41AB-9D97-263B6580FE8C}", param.getClsid());
    // The name is the narrow form of the same braced text.
    EXPECT_EQ("{AA478751-468A-41AB-9D97-263B6580FE8C}", param.getName());
    EXPECT_EQ(CLSID_MultiEffect, param.getClassId());

    param.setRange(0.25, 0.75);
    // init takes the class identifier, then the transition, progress, progress-step and duration
    // switches, and resets the range to 0 to 1.
    param.init(CLSID_PictureEffect, true, false, true, false);
    EXPECT_EQ(u"{986644D1-6A97-4C23-8BA7-CD67B11463E1}", param.getClsid());
    EXPECT_TRUE(param.isTransition());
    EXPECT_TRUE(param.writesProgressStep());
    EXPECT_EQ(0.0, param.getRangeStart());
    EXPECT_EQ(1.0, param.getRangeEnd());
}

TEST(MPEffectParam, SettersReplaceWithinTheirOwnKind)
{
    MPEffectParam param(CLSID_MultiEffect);
    param.setLong("EffectType", 4);
    param.setLong("EffectType", 8);
    // Each kind keeps its own map. A float named EffectType sits beside the long of that name,
    // while a second set of the same kind replaces the first.
    param.setFloat("EffectType", 0.5f);
    param.setDouble("Rate", 1.5);
    param.setDouble("Rate", 2.5);
    param.setString("Label", std::string("old"));
    // Narrow and wide strings share one string map, so the wide value replaces the narrow one.
    param.setString("Label", u"new");
    EXPECT_EQ((MPEffectParam::LongParams{{"EffectType", 8}}), param.getLongParams());
    EXPECT_EQ((MPEffectParam::FloatParams{{"EffectType", 0.5f}}), param.getFloatParams());
    EXPECT_EQ((MPEffectParam::DoubleParams{{"Rate", 2.5}}), param.getDoubleParams());
    ASSERT_EQ(1u, param.getStringParams().size());
    EXPECT_EQ(u"new", param.getStringParams().at("Label").str());
}

TEST(MPEffectParam, NarrowTextGoesThroughTheProcessCodePage)
{
    // Narrow text is converted using the code page that KX_CODEPAGE names. The variable is set to
    // 1252 only for this scope.
    ScopedEnv codePage("KX_CODEPAGE", "1252");
    MPEffectParam param(CLSID_TextEffect);
    param.setString("TextString", std::string("caf\xE9 \x80"));
    EXPECT_EQ(u"caf\u00E9 \u20AC", param.getStringParams().at("TextString").str());
}

TEST(MPEffectParam, EarlierMappingsStay)
{
    MPEffectParam param(CLSID_PictureEffect);
    param.addMappings({{"PosX", ValueMapping(ValueMapping::FrameWidth)}});
    // addMappings adds only names that are not yet mapped, so PosX keeps FrameWidth while PosY is
    // added.
    param.addMappings({{"PosX", ValueMapping(ValueMapping::FrameHeight)}, {"PosY", ValueMapping(ValueMapping::FrameHeight)}});
    EXPECT_EQ(ValueMapping::FrameWidth, param.getMapping("PosX").kind);
    EXPECT_EQ(ValueMapping::FrameHeight, param.getMapping("PosY").kind);

    // An unmapped name gives a default mapping of kind None with zero ranges, which passes values
    // through unchanged.
    ValueMapping unmapped = param.getMapping("Zoom");
    EXPECT_EQ(ValueMapping::None, unmapped.kind);
    EXPECT_EQ(0.0, unmapped.inLow);
    EXPECT_EQ(0.0, unmapped.outHigh);
    EXPECT_EQ(1.25, unmapped.map(1.25));
}

// An effect with something of every kind, and a child that has its own.
MPEffectParam fullEffect(const boost::shared_ptr<SoundFX>& sounds)
{
    MPEffectParam child(CLSID_DxBlur);
    child.setFloat("PixelRadius", 2.0f);
    MPEffectParam param(CLSID_PictureEffect, 0);
    param.setLong("EffectType", 4);
    param.setFloat("PosX", 0.5f);
    param.setDouble("Rate", 1.5);
    param.setString("ResizeMode", u"zoomfill");
    KeyframeTable table{{"ScaleX", 'f'}};
    table.addJumpRow(0, {1.0});
    param.addKeyframeTable(table);
    param.addChild(child);
    param.addMappings({{"PosX", ValueMapping(ValueMapping::FrameWidth)}});
    param.setRange(0.25, 0.75);
    param.setFilePath(u"p.jpg");
    // The SoundFX is held by a shared pointer, so the parameter and its clones can refer to one
    // object.
    param.setSoundFX(sounds);
    return param;
}

TEST(MPEffectParam, ClonesAreDeepButShareTheirSoundEffects)
{
    auto sounds = boost::make_shared<SoundFX>(u"/fx/", 1.0f);
    MPEffectParam original = fullEffect(sounds);
    // clone returns the base type, and the cast checks that it built an MPEffectParam.
    std::unique_ptr<destl::EffectParam> cloned = original.clone();
    auto* copy = dynamic_cast<MPEffectParam*>(cloned.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(original.getClsid(), copy->getClsid());
    EXPECT_EQ(u"p.jpg", copy->getFilePath().str());
    EXPECT_EQ(0.25, copy->getRangeStart());
    EXPECT_TRUE(copy->writesProgress());
    // The sound effects are the same object in both, not a copy.
    EXPECT_EQ(sounds, copy->getSoundFX());

    copy->setLong("EffectType", 8);
    copy->setFloat("PosY", 0.5f);
    copy->setDouble("Rate", 3.0);
    copy->setString("ResizeMode", u"fit");
    copy->addKeyframeTable(KeyframeTable{{"ScaleY", 'f'}});
    copy->addChild(MPEffectParam(CLSID_DxBasicImage));
    copy->addMappings({{"PosY", ValueMapping(ValueMapping::FrameHeight)}});
    copy->setRange(0.0, 1.0);
    copy->setFilePath(u"q.jpg");
    copy->setSoundFX(nullptr);

    // A second fullEffect built with the same sounds is the reference for the original's untouched
    // values.
    MPEffectParam unchanged = fullEffect(sounds);
    EXPECT_EQ(unchanged.getLongParams(), original.getLongParams());
    EXPECT_EQ(unchanged.getFloatParams(), original.getFloatParams());
    EXPECT_EQ(unchanged.getDoubleParams(), original.getDoubleParams());
    EXPECT_EQ(u"zoomfill", original.getStringParams().at("ResizeMode").str());
    EXPECT_EQ(1u, original.getKeyframeTables().size());
    EXPECT_EQ(1u, original.getChildren().size());
    EXPECT_EQ(1u, original.getMappings().size());
    EXPECT_EQ(0.25, original.getRangeStart());
    EXPECT_EQ(u"p.jpg", original.getFilePath().str());
    EXPECT_EQ(sounds, original.getSoundFX());
}

TEST(MPEffectParam, ChildrenAreStoredAsCopies)
{
    MPEffectParam child(CLSID_DxBlur);
    child.setFloat("PixelRadius", 2.0f);
    MPEffectParam parent(CLSID_MultiEffect);
    parent.addChild(child);
    // The child changes after addChild, so the stored copy must still hold radius 2 and no
    // children.
    child.setFloat("PixelRadius", 9.0f);
    child.addChild(MPEffectParam(CLSID_DxBasicImage));

    MPEffectParam grandparent(CLSID_MultiEffect);
    grandparent.addChild(parent);
    // This child is added to parent after grandparent has copied parent, so the stored parent
    // still has one child.
    parent.addChild(child);
    const MPEffectParam& stored = grandparent.getChildren().at(0);
    ASSERT_EQ(1u, stored.getChildren().size());
    EXPECT_EQ(2.0f, stored.getChildren()[0].getFloatParams().at("PixelRadius"));
    EXPECT_TRUE(stored.getChildren()[0].getChildren().empty());
}

} // namespace
