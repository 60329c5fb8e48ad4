/*
 * Tests for SoundFX, which stores sound entries from specs and turns each into an audio SrcClip
 * placed inside a span and cut at a limit. addSounds divides the placement times by the time
 * scale. placeClips appends one clip per kept entry, named folder plus file.
 * MPEffectParam::scheduleSoundFX collects clips from an effect and its children, and
 * writeSoundEffects lays the clips out on timeline tracks. clipText and placedText turn the clips
 * into text for the comparisons.
 */
#include "destree.h"
#include "soundtimeline.h"

#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/mpeffectparam.h"
#include "timeline/soundfx.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <limits>
#include <sstream>

namespace {

// An entry with its times as fractions of the span (time scale 1).
SoundEffectSpec entry(float start, float stop, float mediaStart, float mediaStop)
{
    // The field order, as the time-scale test shows, is file, start, fadeIn, fadeOut, stop,
    // mediaStart, mediaStop, pitch, gain; so this entry has no fades, pitch 0 and gain 1.
    return SoundEffectSpec{u"boom.wav", start, 0.0f, 0.0f, stop, mediaStart, mediaStop, 0.0f, 1.0f};
}

// The first example entry: 0.1 to 0.5 of the span, fades of 0.05 and 0.1,
// media 0 to 100 s, level 0.5.
SoundEffectSpec base()
{
    return SoundEffectSpec{u"boom.wav", 0.1f, 0.05f, 0.1f, 0.5f, 0.0f, 100.0f, 0.0f, 0.5f};
}

SoundEffectSpec withPitch(SoundEffectSpec spec, float pitch)
{
    spec.pitch = pitch;
    return spec;
}

SoundEffectSpec withFades(SoundEffectSpec spec, float fadeIn, float fadeOut)
{
    spec.fadeIn = fadeIn;
    spec.fadeOut = fadeOut;
    return spec;
}

std::string clipText(const destl::SrcClip& clip)
{
    std::ostringstream text;
    // Prints the name's length, not the name; envelope times are relative to the clip start.
    text << clip.getName().Length() << ":" << clip.getStart() << "-" << clip.getStop()
         << " media=" << clip.getMediaStart() << "-" << clip.getMediaStop() << " envelope=" << clip.getFadeInStart()
         << "," << clip.getFadeInEnd() << "," << clip.getFadeOutStart() << "," << clip.getFadeOutEnd()
         << " level=" << clip.getLevel() << " kind=" << clip.getKind();
    return text.str();
}

std::string clipsText(const std::vector<destl::SrcClip>& clips)
{
    std::string text;
    for (const destl::SrcClip& clip : clips)
        text += (text.empty() ? "" : "; ") + clipText(clip);
    return text;
}

// The clip names are "/fx/boom.wav", 12 characters.
TEST(SoundFX, PlacesOneAudioClipPerEntry)
{
    struct Case {
        const char* label;
        SoundEffectSpec spec;
        float limit;
        const char* expected;
    } cases[] = {
        {"placed, trimmed and faded", base(), 100.0f, "12:11-15 media=0-4 envelope=0,0.5,3,4 level=0.5 kind=16"},
        {"an octave up plays twice the media", withPitch(base(), 1.0f), 100.0f,
         "12:11-15 media=0-8 envelope=0,0.5,3,4 level=0.5 kind=16"},
        {"an octave down half", withPitch(base(), -1.0f), 100.0f,
         "12:11-15 media=0-2 envelope=0,0.5,3,4 level=0.5 kind=16"},
        {"a stop below the start lasts the media span", entry(0.1f, 0.0f, 2.0f, 5.0f), 100.0f,
         "12:11-14 media=2-5 envelope=0,0,3,3 level=1 kind=16"},
        {"the media end cuts the sound", entry(0.0f, 0.9f, 2.0f, 4.0f), 100.0f,
         "12:10-12 media=2-4 envelope=0,0,2,2 level=1 kind=16"},
        {"a negative media stop sets no end", entry(0.1f, 0.5f, 1.0f, -1.0f), 100.0f,
         "12:11-15 media=1-5 envelope=0,0,4,4 level=1 kind=16"},
        {"the limit cuts; fades that fit stay", base(), 13.0f,
         "12:11-13 media=0-2 envelope=0,0.5,1,2 level=0.5 kind=16"},
        {"overlapping fades meet", withFades(base(), 0.3f, 0.3f), 100.0f,
         "12:11-15 media=0-4 envelope=0,2,2,4 level=0.5 kind=16"},
        {"no end before the start", entry(0.1f, 0.0f, 0.0f, -1.0f), 100.0f, ""},
        {"no sound after the limit", base(), 10.5f, ""},
        {"none ending at the limit's start", base(), 11.0f, ""},
        {"no infinite media end", withPitch(base(), 200.0f), 100.0f, ""},
        {"no infinite fade", withFades(base(), std::numeric_limits<float>::infinity(), 0.0f), 100.0f, ""},
    };
    for (const Case& c : cases) {
        // A time scale of 1 keeps the fractions as given.
        SoundFX sounds(u"/fx/", 1.0f);
        sounds.addSounds(1, &c.spec);
        std::vector<destl::SrcClip> clips;
        sounds.placeClips(clips, 10.0f, 20.0f, c.limit);
        EXPECT_EQ(c.expected, clipsText(clips)) << c.label;
    }
}

TEST(SoundFX, ClipsAreNamedByFolderAndFileAndAppendedInOrder)
{
    SoundFX sounds(u"/style/", 1.0f);
    SoundEffectSpec specs[] = {base(), entry(0.0f, 0.2f, 0.0f, 10.0f)};
    specs[1].file = u"sub/tick.wav";
    sounds.addSounds(2, specs);
    // Starts with one clip to show that placeClips appends after it instead of replacing it.
    std::vector<destl::SrcClip> clips(1);
    sounds.placeClips(clips, 0.0f, 10.0f, 100.0f);
    ASSERT_EQ(3u, clips.size());
    EXPECT_EQ(u"/style/boom.wav", clips[1].getName().str());
    EXPECT_EQ(u"/style/sub/tick.wav", clips[2].getName().str());
}

TEST(SoundFX, TimesAreDividedByTheTimeScale)
{
    // An inverse scale of 0.25: start, both fades and stop are multiplied by it, while media
    // times, pitch and gain are stored unchanged.
    SoundFX sounds(u"/fx/", 4.0f);
    SoundEffectSpec spec{u"boom.wav", 1.0f, 0.5f, 0.25f, 2.0f, 1.0f, 3.0f, 0.5f, 0.25f};
    sounds.addSounds(1, &spec);
    EXPECT_EQ(0.25f, sounds.getInvTimeScale());
    ASSERT_EQ(1u, sounds.getEntries().size());
    const SoundEffect& stored = sounds.getEntries()[0];
    EXPECT_EQ(u"boom.wav", stored.file);
    EXPECT_EQ(0.25f, stored.start);
    EXPECT_EQ(0.125f, stored.fadeIn);
    EXPECT_EQ(0.0625f, stored.fadeOut);
    EXPECT_EQ(0.5f, stored.stop);
    EXPECT_EQ(1.0f, stored.mediaStart);
    EXPECT_EQ(3.0f, stored.mediaStop);
    EXPECT_EQ(0.5f, stored.pitch);
    EXPECT_EQ(0.25f, stored.gain);
}

TEST(SoundFX, UnusableTimeScalesAndCountsAddNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // 1e-45f is positive, but its inverse, about 7e44, is beyond float range and becomes infinite;
    // it is refused along with zero, negative, NaN and infinite scales.
    for (float scale : {0.0f, -1.0f, nan, infinity, 1e-45f}) {
        SoundFX sounds(u"/fx/", scale);
        SoundEffectSpec spec = base();
        sounds.addSounds(1, &spec);
        EXPECT_TRUE(sounds.getEntries().empty()) << scale;
    }
    SoundFX sounds(u"/fx/", 1.0f);
    SoundEffectSpec spec = base();
    sounds.addSounds(0, &spec);
    // A count of zero or below, or a null spec array, adds no entry.
    sounds.addSounds(-3, &spec);
    sounds.addSounds(2, nullptr);
    EXPECT_TRUE(sounds.getEntries().empty());
}

// The name rule itself is the platform's (staysInsideFolder); an entry that
// breaks it is refused like one naming no file.
TEST(SoundFX, FileNamesStayInTheirFolder)
{
    struct Case {
        const char16_t* file;
        bool kept;
    } cases[] = {
        {u"sub/boom.wav", true}, {u"../boom.wav", false}, {u"sub\\..\\..\\x.wav", false},
        {u"/etc/passwd", false}, {u"", false},             {nullptr, false},
    };
    for (const Case& c : cases) {
        SoundFX sounds(u"/fx/", 1.0f);
        SoundEffectSpec spec = base();
        spec.file = c.file;
        sounds.addSounds(1, &spec);
        std::vector<destl::SrcClip> clips;
        sounds.placeClips(clips, 0.0f, 10.0f, 100.0f);
        EXPECT_EQ(c.kept ? 1u : 0u, clips.size()) << (c.file ? wideToUtf8(c.file) : "null");
    }
}

boost::shared_ptr<SoundFX> soundsOf(const char16_t* folder)
{
    auto sounds = boost::make_shared<SoundFX>(folder, 1.0f);
    // One entry covering the whole span with media 0 to 100, so each clip fills the span it is
    // given.
    SoundEffectSpec spec = entry(0.0f, 1.0f, 0.0f, 100.0f);
    sounds->addSounds(1, &spec);
    return sounds;
}

std::string placedText(const std::vector<destl::SrcClip>& clips)
{
    std::ostringstream text;
    for (const destl::SrcClip& clip : clips)
        text << wideToUtf8(clip.getName().str()) << " " << clip.getStart() << "-" << clip.getStop() << "\n";
    return text.str();
}

TEST(SoundFX, AnEffectPlacesItsOwnOverItsRangeAndItsChildrensOverTheWholeSpan)
{
    MPEffectParam grandchild(CLSID_DxBlur);
    grandchild.setSoundFX(soundsOf(u"/grandchild/"));
    MPEffectParam child(CLSID_DxBlur);
    child.setRange(0.0, 0.25);
    child.addChild(grandchild);
    MPEffectParam quiet(CLSID_DxBasicImage);
    MPEffectParam parent(CLSID_MultiEffect);
    parent.setRange(0.5, 1.0);
    parent.setSoundFX(soundsOf(u"/parent/"));
    parent.addChild(quiet);
    parent.addChild(child);

    std::vector<destl::SrcClip> clips;
    // The parent's own sounds use its range 0.5 to 1.0 of 10..20, giving 15-20. The grandchild's
    // sounds cover the whole 10..20, not the child's 0 to 0.25. quiet and child have none of their
    // own.
    parent.scheduleSoundFX(clips, 10.0f, 20.0f, 100.0f);
    EXPECT_EQ("/parent/boom.wav 15-20\n/grandchild/boom.wav 10-20\n", placedText(clips));

    clips.clear();
    // The limit of 18 cuts the grandchild's clip to 10-18.
    child.scheduleSoundFX(clips, 10.0f, 20.0f, 18.0f);
    EXPECT_EQ("/grandchild/boom.wav 10-18\n", placedText(clips));

    clips.clear();
    quiet.scheduleSoundFX(clips, 10.0f, 20.0f, 100.0f);
    EXPECT_TRUE(clips.empty());
}

TEST(SoundFX, ScheduledClipsAreWrittenOnTheSoundEffectTracks)
{
    MPEffectParam first(CLSID_MultiEffect);
    first.setSoundFX(soundsOf(u"/fx/a/"));
    MPEffectParam second(CLSID_MultiEffect);
    SoundEffectSpec spec = base();
    auto sounds = boost::make_shared<SoundFX>(u"/fx/b/", 1.0f);
    sounds->addSounds(1, &spec);
    second.setSoundFX(sounds);

    std::vector<destl::SrcClip> clips;
    first.scheduleSoundFX(clips, 0.0f, 4.0f, 30.0f);
    // The second entry spans 0..20: 0.1 and 0.5 give 2-10, and fades of 0.05 and 0.1 give 1 s and
    // 2 s. The volume envelope below is therefore 0 at 0, rising to the 0.5 level at 1, holding
    // until 6, and falling to 0 at 8.
    second.scheduleSoundFX(clips, 0.0f, 20.0f, 30.0f);
    CComPtr<IAMTimeline> timeline = writeSoundEffects(clips);
    // Each clip is expected on its own track with a volume effect covering the clip; the first
    // entry has level 1 and no fades, so its volume steps from 1 to 0 at 4.
    EXPECT_EQ("composite user=6\n"
              "  track\n"
              "    clip 0-4 \"/fx/a/boom.wav\" media=0-4\n"
              "    effect 0-4 priority=-1 {036A9790-C153-11D2-9EF7-006008039E37}\n"
              "      .Vol d1@0 d0@4 d0@5\n"
              "  track\n"
              "    clip 2-10 \"/fx/b/boom.wav\" media=0-8\n"
              "    effect 2-10 priority=-1 {036A9790-C153-11D2-9EF7-006008039E37}\n"
              "      .Vol d0@0 d0.5@1~ d0.5@6 d0@8~ d0@9\n",
              subtree(outline(timeline), "composite"));
}

} // namespace
