// The text effect: its keyframe tables for each animation, with the times and
// values of the fade window, and what the description's parameters change.
#include "tests/titles/textobject.h"
#include "timeline/mpeffectparam.h"
#include "titles/texteffect.h"
#include "titles/textstrings.h"

#include <algorithm>
#include <sstream>

namespace {

// "Name: 0=v 1.5~v ..." per table, '~' for an interpolated row.
std::string tablesText(const MPEffectParam& effect)
{
    std::ostringstream text;
    for (const KeyframeTable& table : effect.getKeyframeTables()) {
        text << table.names.front() << ":";
        for (const KeyframeRow& row : table.rows) {
            text << " " << row.time << (row.interpolate ? "~" : "=");
            for (float value : row.floatValues)
                text << value;
            for (int32_t value : row.longValues)
                text << value << ",";
            for (const CComBSTR& value : row.stringValues)
                text << wideToUtf8(value.str());
        }
        text << "\n";
    }
    return text.str();
}

TextSettings settingsOf(float length, uint32_t flags, const char16_t* text = u"abc")
{
    TextSettings s;
    s.text = text;
    s.font = u"-29,0,0,0,400,0,0,0,0,3,2,1,34,Arial";
    s.animFlags = flags;
    s.durations = {0.0f, length, 0.0f, 1.5f, 1.0f, 0.0f, 1.5f, 0.0f, 0.0f};
    return s;
}

constexpr double kFrameRate = 25.0;

std::string animations(const TextSettings& s)
{
    MPEffectParam effect(GUID_NULL);
    EXPECT_TRUE(addTextAnimations(s, kFrameRate, effect));
    return tablesText(effect);
}

TEST(TextEffect, EachAnimationMakesItsTable)
{
    struct Case {
        const char* name;
        TextSettings settings;
        const char* tables;
    };
    TextSettings noFadeIn = settingsOf(10, kTextFadeIn);
    noFadeIn.durations.ctLogoFadeIn = 0.0f;
    TextSettings shortFadeOut = settingsOf(10, kTextFadeOut);
    shortFadeOut.durations.ctLogoFadeOut = 0.0005f;
    TextSettings typewriter = settingsOf(7, kTextTypewriter);
    TextSettings shortReveal = settingsOf(2, kTextTypewriter);
    TextSettings pair = settingsOf(7, kTextTypewriter, u"a\U0001F600");
    // A character every 1/128 s, a frame every 0.04 s.
    TextSettings quick = settingsOf(2.5859375f, kTextTypewriter, u"abcdefghij");
    TextSettings reverse = settingsOf(10, kTextColorReverse);
    reverse.textColor = 0x102030;
    reverse.backgroundColor = 0xFF405060;
    const std::vector<Case> cases = {
        {"fade in and out", settingsOf(10, kTextFadeIn | kTextFadeOut), "TextFade: 0=0 1.5~1 8.5~1 10~0\n"},
        {"a short sequence narrows the window", settingsOf(2, kTextFadeIn | kTextFadeOut),
         "TextFade: 0=0 0.8~1 1.2~1 2~0\n"},
        {"no fade-in time", noFadeIn, "TextFade: 0=1 8.5~1 10~1\n"},
        {"fade out only", settingsOf(10, kTextFadeOut), "TextFade: 0=1 1.5~1 8.5~1 10~0\n"},
        {"a fade-out shorter than 0.001 s collapses to the end", shortFadeOut, "TextFade: 0=1 1.5~1 10~1\n"},
        {"zoom in", settingsOf(10, kTextZoomIn), "CharHeight: 0=-1 1.5~-29 8.5~-29 10~-29\n"},
        {"zoom out", settingsOf(10, kTextZoomOut), "CharHeight: 0=-29 1.5~-29 8.5~-29 10~-1\n"},
        {"typewriter", typewriter, "TextString: 0={} 1.125={a} 2.25={ab} 3.375={abc}\n"},
        {"no time to reveal: no table", shortReveal, ""},
        {"a surrogate pair is one step", pair, "TextString: 0={} 1.5={a} 3={a\U0001F600}\n"},
        {"of the rows between two frames the last", quick,
         "TextString: 0={} 0.0390625={abcde} 0.078125={abcdefghij}\n"},
        {"colours exchange", reverse,
         "TextColorR: 0=16,32,48,64,80,96, 1.5~16,32,48,64,80,96, 8.5~64,80,96,16,32,48,\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tables, animations(c.settings)) << c.name;
}

// At every frame the long text shows what a row per character would show, in
// at most a row per frame.
TEST(TextEffect, ALongTextIsTypedOutInARowPerFrame)
{
    std::u16string text;
    while (text.size() < 3000)
        text += u"Tom & \"Jerry\" <again>? ";
    TextSettings s = settingsOf(7, kTextTypewriter, text.c_str());
    const float revealTime = 4.5f;
    const float steps = static_cast<float>(text.size() + 1);
    MPEffectParam effect(GUID_NULL);
    ASSERT_TRUE(addTextAnimations(s, kFrameRate, effect));
    ASSERT_EQ(1u, effect.getKeyframeTables().size());
    const std::vector<KeyframeRow>& rows = effect.getKeyframeTables().front().rows;
    EXPECT_LE(rows.size(), revealTime * kFrameRate + 2);
    for (int frame = 0; frame <= 7 * kFrameRate; ++frame) {
        const double at = frame / kFrameRate;
        size_t typed = 0;
        while (typed < text.size() && static_cast<float>(typed + 1) * revealTime / steps <= at)
            ++typed;
        auto shown = std::find_if(rows.rbegin(), rows.rend(), [&](const KeyframeRow& row) { return row.time <= at; });
        ASSERT_NE(rows.rend(), shown) << frame;
        std::u16string expected = text.substr(0, typed);
        escapeText(expected);
        ASSERT_EQ(expected, shown->stringValues.front().str()) << "frame " << frame;
    }
}

// Even a row per frame is too much for a long text over a long reveal: the
// table is refused before it passes its bound.
TEST(TextEffect, ATableBeyondItsBoundIsRefused)
{
    const std::u16string quotes(3000, u'"');
    TextSettings s = settingsOf(1000, kTextTypewriter, quotes.c_str());
    MPEffectParam effect(GUID_NULL);
    EXPECT_FALSE(addTextAnimations(s, kFrameRate, effect));
    EXPECT_TRUE(effect.getKeyframeTables().empty());
}

TEST(TextEffect, ColourReversalOnAColourBackgroundAsksForTheBackgroundMode)
{
    for (TextBackgroundType type : {kColorBackground, kImageBackground}) {
        TextSettings s = settingsOf(10, kTextColorReverse);
        s.backgroundType = type;
        MPEffectParam effect(GUID_NULL);
        addTextAnimations(s, kFrameRate, effect);
        EXPECT_EQ(type == kColorBackground ? 1u : 0u, effect.getLongParams().count("BkgndMode"));
    }
}

TEST(TextEffect, TheTextIsWrittenEscapedWithTheBoxAndShadow)
{
    TextSettings s = settingsOf(4, 0, u"Tom & \"Jerry\"");
    s.shadowType = kHardShadow;
    s.shadowDx = 0.25f;
    MPEffectParam effect(GUID_NULL);
    setTextProperties(s, effect);
    EXPECT_EQ(u"{Tom &amp; \\&quot;Jerry\\&quot;}", effect.getStringParams().at("TextString").str());
    EXPECT_EQ(1, effect.getLongParams().at("Normalised"));
    EXPECT_EQ(1, effect.getLongParams().at("ShadowType"));
    EXPECT_EQ(0.25f, effect.getFloatParams().at("HorizShadow"));
    EXPECT_EQ(0.9f, effect.getFloatParams().at("LayoutX1"));
    // The host's text component is not installed here: no "AutoResize".
    EXPECT_EQ(0u, effect.getLongParams().count("AutoResize"));
}

using TextEffectParamsTest = TextObjectTest;

TEST_F(TextEffectParamsTest, TheDescriptionsParametersComeLastAndAreUsedOnce)
{
    writeDescription("Credits",
                     R"(<text><param name="TextColor" value="255"/><param name="Outline" value="2"/></text>)");
    TestText& object = create();
    object.SetParamType(KX_TEXT_CREDITS);
    TextSettings s;
    ASSERT_EQ(S_OK, object.resolveSettings(&s));
    destl::Track track;
    object.addTextEffect(s, track);
    destl::VideoEffect node;
    ASSERT_TRUE(track.getEffect(node, 1));
    const auto* effect = dynamic_cast<const MPEffectParam*>(node.getParam());
    ASSERT_NE(nullptr, effect);
    EXPECT_EQ(255, effect->getLongParams().at("TextColor"));
    EXPECT_EQ(2, effect->getLongParams().at("Outline"));
    EXPECT_FALSE(object.textNode.valid());
    EXPECT_EQ(7.0f, node.getStop());
}

} // namespace
