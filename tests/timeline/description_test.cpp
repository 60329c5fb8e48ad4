/*
 * Tests the value behaviour of the timeline description classes. It covers SrcClip defaults and
 * constructors, deep copies of clip names, effects and transition parameters, Track's refusal of
 * nameless clips, and 1-based getters that leave their output alone when out of range. It also
 * checks that clips are sorted once, that the set-aside list and mixer stay behind when a track is
 * copied, and how compositions and the timeline hold kinds and tracks. clip and fade build the
 * small values the tests use.
 */
#include "platform/codepage.h"
#include "timeline/description.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using destl::SrcClip;
using destl::Track;
using destl::TransParam;
using destl::VideoEffect;

// Media runs from 0 for the clip's length. Order -1 matches a default clip's order.
SrcClip clip(const char* name, float start, float stop, int order = -1)
{
    SrcClip c(std::string(name), 0.0f, stop - start, start, stop);
    c.setOrder(order);
    return c;
}

// A fade transition between start and stop.
VideoEffect fade(float start, float stop)
{
    VideoEffect effect;
    effect.setStart(start);
    effect.setStop(stop);
    effect.setParam(TransParam(TransParam::FADE));
    return effect;
}

std::u16string nameOf(const SrcClip& c)
{
    return c.getName().str();
}

TEST(SrcClip, DefaultsAndConstructors)
{
    SrcClip plain;
    EXPECT_EQ(-1, plain.getOrder());
    EXPECT_EQ(-1, plain.getUserId());
    EXPECT_EQ(1.0f, plain.getRate());
    EXPECT_EQ(1.0f, plain.getLevel());
    EXPECT_EQ(0, plain.getKind());
    EXPECT_EQ(0, plain.getColour());
    EXPECT_EQ(0, plain.getEffectCount());
    EXPECT_FALSE(plain.hasName());

    // The arguments are media start, media stop, start and stop, as the getters below confirm.
    SrcClip timed(u"b.wav", 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(u"b.wav", nameOf(timed));
    EXPECT_EQ(1.0f, timed.getMediaStart());
    EXPECT_EQ(2.0f, timed.getMediaStop());
    EXPECT_EQ(3.0f, timed.getStart());
    EXPECT_EQ(4.0f, timed.getStop());

    // Narrow names come in the process code page.
    EXPECT_EQ(codePageToWide(CP_ACP, "caf\xc3\xa9.avi"), nameOf(SrcClip(std::string("caf\xc3\xa9.avi"))));
    // A plain ASCII name comes out the same whatever the code page.
    EXPECT_EQ(u"a.avi", nameOf(SrcClip(std::string("a.avi"))));
}

// Adding an effect to the copy and renaming it leaves the original with one effect and its old
// name. Index 1 is the first effect, which was copied from the original.
TEST(SrcClip, CopiesOwnTheirNameAndEffects)
{
    SrcClip original = clip("a.avi", 0, 5);
    original.addEffect(fade(0, 1));
    SrcClip copy = original;
    copy.addEffect(fade(1, 2));
    copy.setName(CComBSTR(u"other.avi"));
    EXPECT_EQ(1, original.getEffectCount());
    EXPECT_EQ(2, copy.getEffectCount());
    EXPECT_EQ(u"a.avi", nameOf(original));

    VideoEffect effect;
    ASSERT_TRUE(copy.getEffect(effect, 1));
    ASSERT_NE(nullptr, effect.getParam());
    EXPECT_EQ("FADE", effect.getParam()->getName());
}

// The copy gets a distinct parameter object of the same transition. Assigning an effect with no
// parameter leaves the copy with none.
TEST(VideoEffect, CopiesCloneTheParameter)
{
    VideoEffect original = fade(1, 2);
    original.setSwapInputs(true);
    VideoEffect copy = original;
    ASSERT_NE(nullptr, copy.getParam());
    EXPECT_NE(original.getParam(), copy.getParam());
    EXPECT_TRUE(copy.getParam()->isTransition());
    EXPECT_TRUE(copy.getSwapInputs());
    EXPECT_EQ(1.0f, copy.getStart());
    EXPECT_EQ(2.0f, copy.getStop());

    VideoEffect empty;
    copy = empty;
    EXPECT_EQ(nullptr, copy.getParam());
}

// Both a default clip and one with an empty name are refused and not counted. Any non-empty name,
// such as "Color", is accepted.
TEST(Track, AddClipRefusesANamelessClip)
{
    Track track;
    EXPECT_FALSE(track.addClip(SrcClip()));
    EXPECT_FALSE(track.addClip(SrcClip(std::string())));
    EXPECT_EQ(0, track.getClipCount());
    EXPECT_TRUE(track.addClip(SrcClip(std::string("Color"))));
    EXPECT_EQ(1, track.getClipCount());
}

// Indices start at 1, so with one clip and one effect the indices 0, -1 and 2 all fail. The
// earlier values in out and effect must survive every failed call.
TEST(Track, GetOutOfRangeLeavesTheOutputUntouched)
{
    Track track;
    track.addClip(clip("a.avi", 0, 5));
    track.addEffect(fade(0, 1));
    SrcClip out = clip("keep.avi", 7, 8);
    VideoEffect effect = fade(3, 4);
    for (int index : {0, -1, 2}) {
        EXPECT_FALSE(track.getClip(out, index)) << index;
        EXPECT_FALSE(track.getEffect(effect, index)) << index;
    }
    EXPECT_EQ(u"keep.avi", nameOf(out));
    EXPECT_EQ(3.0f, effect.getStart());
    EXPECT_TRUE(track.getClip(out, 1));
    EXPECT_EQ(u"a.avi", nameOf(out));
}

// Reads clips from index 1 until getClip fails.
std::vector<std::u16string> clipNames(const Track& track)
{
    std::vector<std::u16string> names;
    SrcClip out;
    for (int i = 1; track.getClip(out, i); ++i)
        names.push_back(nameOf(out));
    return names;
}

// Clips sort by order and then by start, so "a" (order 1, start 1) comes before "b" (order 1,
// start 3). Later sortClips calls change nothing. "first" with order 0 stays last, and after
// clear() "y" (order 5) stays ahead of "x" (order 4).
TEST(Track, SortsByOrderThenStartOnce)
{
    Track track;
    track.addClip(clip("c", 5, 6, 2));
    track.addClip(clip("b", 3, 4, 1));
    track.addClip(clip("a", 1, 2, 1));
    track.sortClips();
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"b", u"c"}), clipNames(track));

    // The mark travels with copies and outlives later additions.
    Track copy = track;
    copy.addClip(clip("first", 0, 1, 0));
    copy.sortClips();
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"b", u"c", u"first"}), clipNames(copy));
    copy.clear();
    copy.addClip(clip("y", 0, 1, 5));
    copy.addClip(clip("x", 0, 1, 4));
    copy.sortClips();
    EXPECT_EQ((std::vector<std::u16string>{u"y", u"x"}), clipNames(copy));
}

// A keep-mode scan over two clips that do not overlap finds nothing, moves both clips into the
// set-aside list and leaves the track with no clips. A copy starts with no set-aside list and no
// mixer. Assigning another track empties the target's clips but keeps its own set-aside list, and
// so does self-assignment.
TEST(Track, CopiesLeaveTheSetAsideListBehind)
{
    // A keep-mode scan over clips that do not overlap sets every one aside.
    Track source;
    source.addClip(clip("a", 0, 5, 0));
    source.addClip(clip("b", 6, 8, 1));
    EXPECT_FALSE(source.nextOverlappingClip(true).first);
    ASSERT_EQ(2u, source.getSetAside().size());
    EXPECT_FALSE(source.getSetAside()[0].first);
    EXPECT_EQ(0, source.getClipCount());

    Track copy = source;
    EXPECT_TRUE(copy.getSetAside().empty());
    EXPECT_EQ(nullptr, copy.getMixer());

    Track target;
    target.addClip(clip("t", 0, 1, 0));
    EXPECT_FALSE(target.nextOverlappingClip(true).first);
    ASSERT_EQ(1u, target.getSetAside().size());
    Track other;
    target = other;
    EXPECT_EQ(1u, target.getSetAside().size());
    EXPECT_EQ(0, target.getClipCount());
    target = target;
    EXPECT_EQ(1u, target.getSetAside().size());
}

// A default composition has kind INT_MIN and is empty until it gets a track. getAudioComposition
// counts from 1. Asking for index 2 fails and leaves out at its default kind.
TEST(Composition, KindsAndCopies)
{
    destl::Composition composition;
    EXPECT_EQ(INT_MIN, composition.getKind());
    EXPECT_TRUE(composition.isEmpty());
    Track track;
    track.setKind(destl::kMusicTrack);
    track.addClip(clip("m.mp3", 0, 10));
    composition.addTrack(track);
    composition.setKind(destl::kMusicComposition);
    EXPECT_FALSE(composition.isEmpty());

    destl::TimeLine timeline;
    EXPECT_TRUE(timeline.isAudioEmpty());
    EXPECT_TRUE(timeline.addAudioComposition(composition));
    EXPECT_FALSE(timeline.isAudioEmpty());
    EXPECT_TRUE(timeline.isVideoEmpty());

    destl::Composition out;
    EXPECT_FALSE(timeline.getAudioComposition(out, 2));
    EXPECT_EQ(INT_MIN, out.getKind());
    ASSERT_TRUE(timeline.getAudioComposition(out, 1));
    EXPECT_EQ(5, out.getKind());
    Track outTrack;
    ASSERT_TRUE(out.getTrack(outTrack, 1));
    EXPECT_EQ(destl::kMusicTrack, outTrack.getKind());
    EXPECT_EQ(1, outTrack.getClipCount());

    // An effect alone makes a composition hold something.
    destl::Composition withEffect;
    // A composition with no tracks but one effect is not empty.
    withEffect.addEffect(fade(0, 1));
    EXPECT_FALSE(withEffect.isEmpty());
}

} // namespace
