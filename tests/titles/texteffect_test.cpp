// The text effect: its keyframe tables for each animation, with the times and
// values of the fade window, and what the description's parameters change.
#include "tests/titles/revealtext.h"
#include "tests/titles/textobject.h"
#include "timeline/mpeffectparam.h"
#include "timeline/paramproperties.h"
#include "titles/texteffect.h"
#include "titles/textstrings.h"

#include <algorithm>
#include <cmath>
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
        {"an empty text: the braces alone", settingsOf(7, kTextTypewriter, u""), "TextString: 0={}\n"},
        {"a surrogate pair is one step", pair, "TextString: 0={} 1.5={a} 3={a\U0001F600}\n"},
        {"of the rows between two frames the last", quick,
         "TextString: 0={} 0.0390625={abcde} 0.078125={abcdefghij}\n"},
        {"colours exchange", reverse,
         "TextColorR: 0=16,32,48,64,80,96, 1.5~16,32,48,64,80,96, 8.5~64,80,96,16,32,48,\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tables, animations(c.settings)) << c.name;
}

// The tick of a frame at `frameRate` a second: its time cut to 100 ns, as the
// timeline cuts every time it keeps.
REFERENCE_TIME frameTick(int frame, double frameRate)
{
    return ticksToRefTime(frame * static_cast<double>(kTicksPerSecond) / frameRate);
}

// The reveal's rows of the text over a sequence of `length` seconds; none when
// the effect holds no single table.
std::vector<KeyframeRow> revealRows(const std::u16string& text, float length, double frameRate)
{
    MPEffectParam effect(GUID_NULL);
    if (!addTextAnimations(settingsOf(length, kTextTypewriter, text.c_str()), frameRate, effect) ||
        effect.getKeyframeTables().size() != 1)
        return {};
    return effect.getKeyframeTables().front().rows;
}

// How many characters of the text each row shows: its text is the escaped form
// of that leading part, in braces (npos for a row whose text is none). Each
// unit escapes on its own, so the escaped leading parts grow a unit at a time.
std::vector<size_t> charactersShown(const std::vector<KeyframeRow>& rows, const std::u16string& text)
{
    std::vector<size_t> counts;
    std::u16string escaped;
    size_t typed = 0;
    for (const KeyframeRow& row : rows) {
        const std::u16string shown = row.stringValues.front().str();
        while (typed < text.size() && shown.size() > escaped.size() + 2) {
            std::u16string unit(1, text[typed++]);
            escapeText(unit);
            escaped.append(unit, 1, unit.size() - 2);
        }
        counts.push_back(shown == u"{" + escaped + u"}" ? typed : std::u16string::npos);
    }
    return counts;
}

// The frames, up to one past the reveal, at which the rows show other text than
// a row per character would at that frame's tick, as "5 7 10"; a frame shows
// the last row keyed at or before its tick.
std::string framesShowingOtherText(const std::vector<KeyframeRow>& rows, const std::u16string& text, float length,
                                   double frameRate)
{
    const TextSettings s = settingsOf(length, kTextTypewriter);
    const float revealTime = length - s.durations.ctLogoFadeOut - s.durations.ctIntroDissolveDuration;
    const float steps = static_cast<float>(text.size() + 1);
    auto characterTick = [&](size_t k) { return secondsToRefTime(static_cast<float>(k) * revealTime / steps); };
    const std::vector<size_t> counts = charactersShown(rows, text);
    std::string frames;
    size_t typed = 0;
    size_t row = 0;
    for (int frame = 0; frame <= std::ceil(revealTime * frameRate) + 1; ++frame) {
        const REFERENCE_TIME at = frameTick(frame, frameRate);
        while (typed < text.size() && characterTick(typed + 1) <= at)
            ++typed;
        while (row + 1 < rows.size() && secondsToRefTime(rows[row + 1].time) <= at)
            ++row;
        if (rows.empty() || secondsToRefTime(rows.front().time) > at || counts[row] != typed)
            frames += (frames.empty() ? "" : " ") + std::to_string(frame);
    }
    return frames;
}

// At every frame the long text shows what a row per character would show, in
// at most a row per frame.
TEST(TextEffect, ALongTextIsTypedOutInARowPerFrame)
{
    std::u16string text;
    while (text.size() < 3000)
        text += u"Tom & \"Jerry\" <again>? ";
    const float revealTime = 4.5f;
    const std::vector<KeyframeRow> rows = revealRows(text, 7, kFrameRate);
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.size(), revealTime * kFrameRate + 2);
    EXPECT_EQ("", framesShowingOtherText(rows, text, 7, kFrameRate));
}

std::u16string lettersOf(size_t length)
{
    std::u16string text;
    for (size_t k = 0; k < length; ++k)
        text += static_cast<char16_t>(u'a' + k % 26);
    return text;
}

// Characters come faster than frames and slower; a row that the timeline keys
// on a frame's tick, though its time in seconds comes a little after the frame,
// is the one that frame shows.
TEST(TextEffect, EveryFrameShowsWhatARowPerCharacterShowsAtItsTick)
{
    struct Case {
        const char* name;
        size_t letters;
        float length;
    };
    const Case cases[] = {
        {"one letter", 1, 5.5f},
        {"a few letters, slower than most frame rates", 9, 5.5f},
        {"a letter every 0.05 s", 59, 5.5f},
        {"Quenby's title: 74 letters over 3 s, a letter a frame at 25 fps", 74, 5.5f},
        {"a letter every 0.02 s", 149, 5.5f},
        {"a long text, faster than most frame rates", 250, 5.5f},
        {"a reveal of no whole number of seconds, a letter every 0.1 s", 42, 6.8f},
        {"a letter every 0.05 s over it", 85, 6.8f},
        {"a letter every 0.02 s over it", 214, 6.8f},
    };
    std::vector<double> frameRates = {23.976f, 29.97f, 59.94f, 24000.0 / 1001, 30000.0 / 1001, 60000.0 / 1001};
    for (int rate = 1; rate <= 240; ++rate)
        frameRates.push_back(rate);
    for (const Case& c : cases) {
        const std::u16string text = lettersOf(c.letters);
        std::string failures;
        for (double frameRate : frameRates) {
            const std::string frames =
                framesShowingOtherText(revealRows(text, c.length, frameRate), text, c.length, frameRate);
            if (!frames.empty())
                failures += std::to_string(frameRate) + " fps: " + frames + "\n";
        }
        EXPECT_EQ("", failures) << c.name;
    }
}

// A letter a frame where a frame is no whole number of ticks: a letter's
// time in single precision, cut to its tick, falls a tick or two either side
// of its frame's tick, so the frame shows that letter, or only the one before
// when the next letter comes at or before the next frame's tick. The NTSC
// rates come both exact and as the single-precision number a host gives.
TEST(TextEffect, ALetterAFrameShowsAtEachFrameWhatARowPerCharacterShows)
{
    struct Case {
        const char* name;
        double frameRate;
        size_t letters;
        float length;
    };
    const Case cases[] = {
        {"24 fps", 24, 71, 5.5f},
        {"30 fps", 30, 89, 5.5f},
        {"48 fps", 48, 143, 5.5f},
        {"60 fps", 60, 179, 5.5f},
        {"120 fps", 120, 359, 5.5f},
        {"24000/1001 fps, over 1001/64 s", 24000.0 / 1001, 374, 2.5f + 1001.0f / 64},
        {"30000/1001 fps, over 1001/16 s", 30000.0 / 1001, 1874, 2.5f + 1001.0f / 16},
        {"60000/1001 fps, over 1001/32 s", 60000.0 / 1001, 1874, 2.5f + 1001.0f / 32},
        {"23.976 fps", 23.976f, 119, 2.5f + 120 / 23.976f},
        {"29.97 fps", 29.97f, 149, 2.5f + 150 / 29.97f},
        {"59.94 fps", 59.94f, 299, 2.5f + 300 / 59.94f},
    };
    for (const Case& c : cases) {
        const std::u16string text = lettersOf(c.letters);
        const std::vector<KeyframeRow> rows = revealRows(text, c.length, c.frameRate);
        ASSERT_FALSE(rows.empty()) << c.name;
        EXPECT_EQ("", framesShowingOtherText(rows, text, c.length, c.frameRate)) << c.name;
    }
}

// The reveal's rows may hold the bound's count of code units together and not
// one more: a table beyond it is refused before it is made.
TEST(TextEffect, ATableBeyondItsBoundIsRefused)
{
    struct Case {
        const char* name;
        size_t units;
        bool made;
    };
    for (const Case& c :
         {Case{"the bound itself", kRevealBoundUnits, true}, Case{"a unit beyond it", kRevealBoundUnits + 1, false}}) {
        const std::u16string text = textOfRevealUnits(c.units);
        MPEffectParam effect(GUID_NULL);
        EXPECT_EQ(c.made, addTextAnimations(settingsOf(1000, kTextTypewriter, text.c_str()), kFrameRate, effect))
            << c.name;
        size_t units = 0;
        for (const KeyframeTable& table : effect.getKeyframeTables())
            for (const KeyframeRow& row : table.rows)
                units += row.stringValues.front().Length();
        EXPECT_EQ(c.made ? c.units : 0, units) << c.name;
    }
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
