/*
 * Tests ImpulseParam's defaults and cloning, and FlashParam, which draws a random size, position
 * and colour from the crt generator. Flash draws are checked against their ranges, against the
 * exact number of generator values one draw uses, and against fixed values for one seed. written()
 * applies a parameter to a throwaway timeline and returns the text it wrote. Every write draws
 * again, so the tests reseed crt before each comparison. Keyframe lists set by hand replace the
 * drawn values.
 */
#include "destree.h"

#include "platform/crand.h"
#include "platform/timelinewalk.h"
#include "tests/platform/timelinetesting.h"
#include "timeline/impulseparam.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using destl::FlashParam;
using destl::ImpulseParam;

// The properties the parameter writes on an effect node of a fresh timeline.
std::string written(destl::EffectParam& param)
{
    // Each call builds a fresh timeline with a group, a composite, a track and an effect node over
    // the first second, so the returned text holds only this one apply and earlier calls leave
    // nothing behind.
    CComPtr<IAMTimeline> timeline = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(timeline);
    CComPtr<IAMTimelineObj> composite = addLayer(timeline, group, TIMELINE_MAJOR_TYPE_COMPOSITE);
    CComPtr<IAMTimelineObj> track = addLayer(timeline, composite, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> node = addEffect(timeline, track, 0, kSecond);
    // RenderSettings{false, -1} are the same settings the writer tests call kFull.
    EXPECT_EQ(S_OK, param.applyToTimeline(timeline, track, node, RenderSettings{false, -1}));
    return propertyText(timeline);
}

TEST(ImpulseParam, AMagnitudeAndALengthOverTheBase)
{
    ImpulseParam impulse;
    EXPECT_EQ(100.0, impulse.getValue());
    EXPECT_EQ(0.2f, impulse.getLength());
    EXPECT_EQ("NONE", impulse.getName());
    EXPECT_TRUE(impulse.getClsid().empty());
    EXPECT_FALSE(impulse.isTransition());
    // The base parameter writes nothing by itself: applyProperties reports E_NOTIMPL even with
    // null arguments.
    EXPECT_EQ(E_NOTIMPL, impulse.applyProperties(nullptr, nullptr, false));

    impulse.setValue(7.5);
    impulse.setLength(0.5f);
    // clone must return the derived type and carry the changed value and length, not the defaults.
    std::unique_ptr<destl::EffectParam> copy = impulse.clone();
    auto* cloned = dynamic_cast<ImpulseParam*>(copy.get());
    ASSERT_NE(nullptr, cloned);
    EXPECT_EQ(7.5, cloned->getValue());
    EXPECT_EQ(0.5f, cloned->getLength());
}

TEST(FlashParam, AFreshFlashIsDrawnWithinItsRanges)
{
    const std::set<int> colours{0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF};
    std::set<int> seen;
    // Two hundred seeds are enough to give each of the five colours at least one draw, which the
    // check after the loop relies on.
    for (unsigned seed = 0; seed < 200; ++seed) {
        crt::srand(seed);
        FlashParam flash;
        EXPECT_EQ(3.5, flash.getValue());
        EXPECT_EQ(0.2f, flash.getLength());
        EXPECT_EQ(1.0, flash.getSizeMultiplier());
        EXPECT_FALSE(flash.isColorEnabled());
        EXPECT_EQ("FLASH", flash.getName());
        EXPECT_EQ(u"{AA478751-468A-41ab-9D97-263B6580FE8C}", flash.getClsid());
        EXPECT_FALSE(flash.isTransition());
        // Streaming the seed names the failing draw, so it can be reproduced with crt::srand.
        EXPECT_TRUE(flash.getSize() >= 1.0f && flash.getSize() <= 2.0f) << seed;
        EXPECT_TRUE(flash.getPosX() >= 0.125f && flash.getPosX() <= 0.875f) << seed;
        EXPECT_TRUE(flash.getPosY() >= 0.125f && flash.getPosY() <= 0.875f) << seed;
        EXPECT_EQ(1u, colours.count(flash.getColor())) << seed;
        seen.insert(flash.getColor());
    }
    EXPECT_EQ(colours, seen);
}

TEST(FlashParam, OneDrawTakesFiftyFourValuesOfTheGenerator)
{
    // The reference advances a seeded generator 54 steps by hand and keeps the next value.
    // Building a flash from the same seed must leave the generator exactly there, so one draw uses
    // 54 values, no more and no fewer.
    crt::srand(3);
    for (int i = 0; i < 54; ++i)
        crt::rand();
    int following = crt::rand();
    crt::srand(3);
    FlashParam flash;
    EXPECT_EQ(following, crt::rand());
}

// Expected values worked out with a separate model of the C runtime generator
// and the subtractive generator.
TEST(FlashParam, DrawsRepeatForAGeneratorSeed)
{
    crt::srand(1);
    FlashParam flash;
    EXPECT_EQ(1.0781969f, flash.getSize());
    EXPECT_EQ(0.177233f, flash.getPosX());
    EXPECT_EQ(0.33774558f, flash.getPosY());
    EXPECT_EQ(0xFF00FF, flash.getColor());

    // The write draws again instead of reusing the values above. The expected 0.20898406 is a
    // fresh size already scaled by 0.2, and the colour written differs from the one getColor
    // returned before.
    flash.setSizeMultiplier(0.2);
    flash.setColorEnabled(true);
    EXPECT_EQ("FlashWidth f0.20898406@0; FlashHeight f0.20898406@0; FlashXPos f0.7327492@0; "
              "FlashYPos f0.37773433@0; FlashColor i16711680@0",
              written(flash));
}

TEST(FlashParam, EveryWriteDrawsANewFlash)
{
    crt::srand(5);
    FlashParam flash;
    // The copy is taken before any write, so it holds the constructor's draw and the default
    // settings.
    std::unique_ptr<destl::EffectParam> copy = flash.clone();
    std::string first = written(flash);
    std::string second = written(flash);
    // Each write advances the generator, so two writes in a row give different text.
    EXPECT_NE(first, second);

    // With the generator reseeded the same way, the original and the copy write the same text. The
    // output depends only on the generator state and the copied settings, not on what the original
    // drew earlier.
    crt::srand(9);
    std::string fromOriginal = written(flash);
    crt::srand(9);
    EXPECT_EQ(fromOriginal, written(*copy));
}

TEST(FlashParam, TheMultiplierScalesWidthAndHeightAlike)
{
    for (unsigned seed = 0; seed < 50; ++seed) {
        crt::srand(seed);
        FlashParam flash;
        flash.setSizeMultiplier(0.2);
        std::string text = written(flash);
        float size = flash.getSize();
        // The multiplier 0.2 turns the drawn range of 1 to 2 into 0.2 to 0.4, and getSize after
        // the write returns the value just written.
        EXPECT_TRUE(size >= 0.2f && size <= 0.4f) << seed;
        std::string value = numberText(size);
        // find must return 0, which means width and height lead the text and carry the same
        // number.
        EXPECT_EQ(0u, text.find("FlashWidth f" + value + "@0; FlashHeight f" + value + "@0; FlashXPos ")) << text;
    }
}

TEST(FlashParam, TheColourIsWrittenOnlyWhenEnabled)
{
    crt::srand(2);
    FlashParam flash;
    // Colour is off by default, so no FlashColor property appears at all.
    EXPECT_EQ(std::string::npos, written(flash).find("FlashColor"));
    flash.setColorEnabled(true);
    std::string text = written(flash);
    // When colour is enabled, FlashColor is the last property, written as a decimal long equal to
    // getColor after the write.
    EXPECT_EQ("FlashColor i" + std::to_string(flash.getColor()) + "@0", text.substr(text.rfind("; ") + 2));
}

TEST(FlashParam, KeyframeListsReplaceTheDrawnValues)
{
    FlashParam flash;
    flash.setColorEnabled(true);
    // Each key is {interpolate, time, value}. The second size key is written at 0.5 s with the
    // trailing ~ that marks interpolation.
    flash.sizeKeys = {{false, 0, 1.5f}, {true, kSecond / 2, 3.0f}};
    flash.posXKeys = {{false, 0, 0.5f}};
    flash.posYKeys = {{false, 0, 0.25f}};
    flash.colorKeys = {{false, 0, 0x123456}};
    // An X list holding only 0.5 writes no FlashXPos, while the Y list's 0.25 is written.
    EXPECT_EQ("FlashWidth f1.5@0 f3@0.5~; FlashHeight f1.5@0 f3@0.5~; FlashYPos f0.25@0; FlashColor i1193046@0",
              written(flash));
    flash.colorKeys = {{false, 0, 0xFFFFFF}};
    // A colour list holding only 0xFFFFFF writes no FlashColor, even with colour enabled.
    EXPECT_EQ(std::string::npos, written(flash).find("FlashColor"));
    std::unique_ptr<destl::EffectParam> copy = flash.clone();
    auto* cloned = dynamic_cast<FlashParam*>(copy.get());
    ASSERT_NE(nullptr, cloned);
    // Clones copy the key lists as well as the drawn values.
    EXPECT_EQ(2u, cloned->sizeKeys.size());
    EXPECT_EQ(1u, cloned->colorKeys.size());
}

} // namespace
