/*
 * Tests how a composition lays out its tracks. arrangeTracks moves overlapping clips onto
 * alternating tracks and adds tracks of the composition's kind as needed. Other layout steps sort
 * effects, turn transitions toward edit points, place sound effects first fit and drop empty
 * tracks. Clips are built from start and stop times plus an order number, and trackSpans reads
 * each track's clip spans back through the one-based getters. PlainScan rebuilds the expected
 * layout from scratch, so random clip sets can be checked against the layout's own resumed walks.
 */
#include "timeline/description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using destl::Composition;
using destl::SrcClip;
using destl::Track;
using destl::VideoEffect;

using Span = std::pair<float, float>;
using Spans = std::vector<Span>;

SrcClip clipAt(float start, float stop, int order)
{
    // Media time runs from 0 over the clip's length, while timeline time runs from start to stop.
    // Only the timeline span and the order matter to the layout.
    SrcClip clip(std::string("clip.avi"), 0.0f, stop - start, start, stop);
    clip.setOrder(order);
    return clip;
}

// Orders run on from `order`, so that the clips of several tracks stay distinct.
Track trackOf(int kind, const Spans& spans, int order = 0)
{
    Track track;
    track.setKind(kind);
    for (const Span& span : spans)
        track.addClip(clipAt(span.first, span.second, order++));
    return track;
}

std::vector<Spans> trackSpans(const Composition& composition)
{
    std::vector<Spans> result;
    Track track;
    // Tracks and clips are numbered from 1, and each getter returns false past the end, which ends
    // its loop.
    for (int t = 1; composition.getTrack(track, t); ++t) {
        Spans spans;
        SrcClip clip;
        for (int c = 1; track.getClip(clip, c); ++c)
            spans.emplace_back(clip.getStart(), clip.getStop());
        result.push_back(spans);
    }
    return result;
}

struct ArrangeCase {
    const char* label;
    int kind;
    std::vector<Spans> tracksBefore;
    std::vector<Spans> tracksAfter;
};

TEST(Layout, ArrangesOverlappingRunsOntoAlternatingTracks)
{
    // Overlap is the previous clip's stop minus the next clip's start, and it counts only above
    // 0.04 s: 5 - 4.96 = 0.04 stays, while 5 - 4.95 = 0.05 moves. A clip that overlaps the last
    // clips of both tracks opens a third track.
    const ArrangeCase cases[] = {
        {"runs alternate between the first and the last track", destl::kVideoTrack,
         {{{0, 5}, {4, 9}, {8, 12}, {12, 15}}, {}},
         {{{0, 5}, {8, 12}, {12, 15}}, {{4, 9}}}},
        {"an overlap of 0.04 s or less is none", destl::kVideoTrack,
         {{{0, 5}, {4.96f, 9}, {8.97f, 12}}, {}},
         {{{0, 5}, {4.96f, 9}, {8.97f, 12}}, {}}},
        {"just over the tolerance overlaps", destl::kVideoTrack,
         {{{0, 5}, {4.95f, 9}}, {}},
         {{{0, 5}}, {{4.95f, 9}}}},
        {"a deeper overlap goes to a third track", destl::kVideoTrack,
         {{{0, 5}, {4, 9}, {4.5f, 10}}, {}},
         {{{0, 5}}, {{4, 9}}, {{4.5f, 10}}}},
        {"the last track's clips join the first before the layout", destl::kVideoTrack,
         {{{0, 5}, {8, 12}}, {{4, 9}}},
         {{{0, 5}, {8, 12}}, {{4, 9}}}},
        {"one music track gets a partner that stays empty without overlaps", destl::kMusicTrack,
         {{{0, 5}, {5, 9}}},
         {{{0, 5}, {5, 9}}, {}}},
        {"one sync-audio track gets a partner for its overlaps", destl::kSyncAudioTrack,
         {{{0, 5}, {4, 9}}},
         {{{0, 5}}, {{4, 9}}}},
        {"one video track is left alone", destl::kVideoTrack,
         {{{0, 5}, {4, 9}}},
         {{{0, 5}, {4, 9}}}},
        {"sound-effect compositions are left alone", destl::kSoundEffectTrack,
         {{{0, 5}, {4, 9}}, {}},
         {{{0, 5}, {4, 9}}, {}}},
    };
    for (const ArrangeCase& c : cases) {
        Composition composition;
        int order = 0;
        for (const Spans& spans : c.tracksBefore) {
            composition.addTrack(trackOf(c.kind, spans, order));
            // Orders continue across tracks, so each clip's order is unique in the composition.
            order += static_cast<int>(spans.size());
        }
        composition.arrangeTracks();
        EXPECT_EQ(c.tracksAfter, trackSpans(composition)) << c.label;
        Track added;
        // Any track the layout adds must take the composition's kind.
        if (composition.getTrack(added, static_cast<int>(c.tracksBefore.size()) + 1)) {
            EXPECT_EQ(c.kind, added.getKind()) << c.label;
        }
    }
}

TEST(Layout, ClipsWithoutAnOrderOfTheirOwnAreNeverMoved)
{
    Composition composition;
    Track track;
    // Order -1 never exceeds the scan's starting order, and the second order-3 clip does not
    // exceed the first. So both pairs stay where they are even though they overlap.
    track.addClip(clipAt(0, 5, -1));
    track.addClip(clipAt(4, 9, -1));
    track.addClip(clipAt(8, 12, 3));
    track.addClip(clipAt(11, 14, 3));
    composition.addTrack(track);
    composition.addTrack(Track());
    composition.arrangeTracks();
    EXPECT_EQ((std::vector<Spans>{{{0, 5}, {4, 9}, {8, 12}, {11, 14}}, {}}), trackSpans(composition));
}

// A parameter that can be told to fail its next copy.
bool failNextClone = false;

class FailingParam final : public destl::EffectParam {
public:
    std::unique_ptr<EffectParam> clone() const override
    {
        if (failNextClone) {
            // The flag is cleared before the throw, so exactly one copy fails and later tests see
            // normal clones.
            failNextClone = false;
            throw std::runtime_error("no memory for the copy");
        }
        return std::unique_ptr<EffectParam>(new FailingParam(*this));
    }
};

TEST(Layout, AScanLeftByAnExceptionDoesNotDisturbTheNextLayout)
{
    Composition failing;
    Track withEffect;
    SrcClip overlapping = clipAt(4, 9, 1);
    VideoEffect effect;
    effect.setParam(FailingParam());
    overlapping.addEffect(effect);
    withEffect.addClip(clipAt(0, 5, 0));
    withEffect.addClip(overlapping);
    failing.addTrack(withEffect);
    failing.addTrack(Track());
    // The overlapping clip is the only one with an effect, so the failing copy happens when
    // prepare reaches that clip.
    failNextClone = true;
    EXPECT_THROW(failing.prepare(), std::runtime_error);

    Composition next;
    // The next layout must match the first arrange case exactly, which shows the interrupted scan
    // left nothing behind that changes it.
    next.addTrack(trackOf(destl::kVideoTrack, {{0, 5}, {4, 9}, {8, 12}, {12, 15}}));
    next.addTrack(Track());
    next.arrangeTracks();
    EXPECT_EQ((std::vector<Spans>{{{0, 5}, {8, 12}, {12, 15}}, {{4, 9}}}), trackSpans(next));
}

TEST(Layout, ALongAlternatingRunEndsOnTwoTracks)
{
    Composition composition;
    Spans spans;
    for (int i = 0; i < 1000; ++i)
        spans.emplace_back(i * 4.0f, i * 4.0f + 5.0f);
    composition.addTrack(trackOf(destl::kVideoTrack, spans));
    composition.addTrack(Track());
    composition.arrangeTracks();
    std::vector<Spans> tracks = trackSpans(composition);
    ASSERT_EQ(2u, tracks.size());
    ASSERT_EQ(500u, tracks[0].size());
    ASSERT_EQ(500u, tracks[1].size());
    for (size_t i = 0; i < 500; ++i) {
        EXPECT_EQ(spans[2 * i], tracks[0][i]);
        EXPECT_EQ(spans[2 * i + 1], tracks[1][i]);
    }
}

// The scan as a plain walk from the first clip on every call, to check the
// layout's resumed walks against.
struct PlainScan {
    // The order of the last clip taken. Clips whose order is not above it are skipped, so the
    // start value of -1 skips every clip without an order.
    int lastOrder = -1;
    // The stop of the last clip taken. It starts below the zero start used here, so the first clip
    // taken never counts as an overlap.
    float lastStop = -0.1f;

    // Walks from the first clip on every call. An overlapping clip is returned, and it is erased
    // only when keep is false. With keep true, the clips walked past that do not overlap are moved
    // into aside. At the end of the list the state resets and false is returned, while aside still
    // holds that last walk's clips.
    std::pair<bool, SrcClip> next(std::vector<SrcClip>& clips, std::vector<SrcClip>& aside, bool keep)
    {
        aside.clear();
        for (size_t i = 0; i < clips.size();) {
            SrcClip c = clips[i];
            if (c.getOrder() <= lastOrder) {
                ++i;
                continue;
            }
            lastOrder = c.getOrder();
            float previousStop = lastStop;
            lastStop = c.getStop();
            // The same 0.04 s tolerance as the layout.
            if (previousStop - c.getStart() > 0.04f) {
                if (!keep)
                    clips.erase(clips.begin() + static_cast<long>(i));
                return {true, c};
            }
            if (keep) {
                aside.push_back(c);
                clips.erase(clips.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        *this = PlainScan();
        return {false, SrcClip()};
    }

    // The first overlap is erased from `from` and starts a run in `to`. Clips then go aside until
    // the next overlap, which is left in `from` and skipped by later walks, and the run's clips
    // follow the overlap into `to`. Runs that start at an overlap thus leave the source in
    // alternation with runs that stay.
    static void pass(std::vector<SrcClip>& from, std::vector<SrcClip>& to, bool sortFirst)
    {
        if (sortFirst)
            std::stable_sort(from.begin(), from.end());
        PlainScan scan;
        std::vector<SrcClip> aside;
        bool keep = false;
        for (auto found = scan.next(from, aside, keep); found.first; found = scan.next(from, aside, keep)) {
            keep = !keep;
            if (keep)
                to.push_back(found.second);
            else
                to.insert(to.end(), aside.begin(), aside.end());
        }
        // A run still open when the walk ends takes the clips set aside during that final walk.
        if (keep)
            to.insert(to.end(), aside.begin(), aside.end());
    }
};

Spans spansOf(const std::vector<SrcClip>& clips)
{
    Spans spans;
    for (const SrcClip& c : clips)
        spans.emplace_back(c.getStart(), c.getStop());
    return spans;
}

TEST(Layout, ResumedScansMatchAPlainWalk)
{
    unsigned state = 12345;
    // A small linear congruential generator with a fixed seed, so every round is the same on each
    // run.
    auto draw = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<SrcClip> clips;
        unsigned count = 1 + draw(40);
        for (unsigned i = 0; i < count; ++i) {
            float start = static_cast<float>(draw(100)) / 2.0f;
            float length = 0.5f + static_cast<float>(draw(20)) / 2.0f;
            // Orders range from -1 to count + 3, so some clips have no order and some share one.
            clips.push_back(clipAt(start, start + length, static_cast<int>(draw(count + 5)) - 1));
        }
        Composition composition;
        Track first;
        for (const SrcClip& c : clips)
            first.addClip(c);
        composition.addTrack(first);
        composition.addTrack(Track());
        composition.arrangeTracks();

        // Track b takes the runs moved off the sorted first track a. Track c takes what a second,
        // unsorted pass moves off a, and track d takes what a sorted pass moves off b. The third
        // and fourth tracks exist only when they are not empty.
        std::vector<SrcClip> a = clips, b, c, d;
        PlainScan::pass(a, b, true);
        PlainScan::pass(a, c, false);
        PlainScan::pass(b, d, true);
        std::vector<Spans> expected = {spansOf(a), spansOf(b)};
        if (!c.empty())
            expected.push_back(spansOf(c));
        if (!d.empty())
            expected.push_back(spansOf(d));
        ASSERT_EQ(expected, trackSpans(composition)) << "round " << round;
    }
}

TEST(Layout, TransitionsTurnTowardTheirEditPoint)
{
    // The clip from 4 to 9 has edit points at 4 and 9. A transition whose start lies on a point
    // ends up unswapped, one whose stop lies on a point ends up swapped, and one touching neither
    // keeps its setting. Being 0.0005 s off still counts as on the point.
    struct Case {
        float start;
        float stop;
        bool swapBefore;
        bool swapAfter;
    } cases[] = {
        {4, 5, true, false},
        {8, 9, false, true},
        {6, 7, true, true},
        {6, 7, false, false},
        // The earlier point in time decides, and a point at both ends counts as the start.
        {9, 4, false, true},
        {4, 4.0005f, true, false},
        {3.9995f, 8.9995f, true, false},
    };
    for (const Case& c : cases) {
        Track track;
        track.addClip(clipAt(4, 9, 0));
        VideoEffect transition;
        transition.setStart(c.start);
        transition.setStop(c.stop);
        transition.setParam(destl::TransParam(destl::TransParam::FADE));
        transition.setSwapInputs(c.swapBefore);
        track.addEffect(transition);
        // The transition is read back after computeEditPoints, which has set its swap flag.
        EXPECT_EQ(0, track.computeEditPoints());
        VideoEffect out;
        ASSERT_TRUE(track.getEffect(out, 1));
        EXPECT_EQ(c.swapAfter, out.getSwapInputs()) << c.start << "-" << c.stop;
    }
}

TEST(Layout, BoundariesThatMeetCancelOut)
{
    // A clip's end and the next clip's start cancel out when they are 0 or 0.0005 s apart, leaving
    // no point at 5. At 0.002 s apart a point remains.
    struct Case {
        float secondStart;
        bool pointAtFive;
    } cases[] = {
        {5.0f, false},
        {5.0005f, false},
        {5.002f, true},
    };
    for (const Case& c : cases) {
        Track track;
        track.addClip(clipAt(0, 5, 0));
        track.addClip(clipAt(c.secondStart, 10, 1));
        track.computeEditPoints();
        // matchEditPoint leaves swap alone when nothing matches, so starting it at true shows a
        // miss.
        bool swap = true;
        // As with transitions, the first value acts as the start and the second as the stop, and a
        // match at the start clears swap.
        EXPECT_EQ(c.pointAtFive, track.matchEditPoint(5.0f, 100.0f, swap)) << c.secondStart;
        EXPECT_EQ(!c.pointAtFive, swap) << c.secondStart;
        EXPECT_TRUE(track.matchEditPoint(0.0f, 100.0f, swap));
        EXPECT_FALSE(swap);
        // Here only the stop, 10, lies on a point, the track's end, and it is the earlier of the
        // two values, so swap is set.
        EXPECT_TRUE(track.matchEditPoint(50.0f, 10.0f, swap));
        EXPECT_TRUE(swap);
    }
}

TEST(Layout, SortsEffectsByStart)
{
    Track track;
    for (float start : {6.0f, 2.0f, 4.0f}) {
        VideoEffect effect;
        effect.setStart(start);
        effect.setStop(start + 1);
        track.addEffect(effect);
    }
    // The effects were added out of order, and computeEditPoints leaves them sorted by start.
    track.computeEditPoints();
    VideoEffect out;
    std::vector<float> starts;
    for (int i = 1; track.getEffect(out, i); ++i)
        starts.push_back(out.getStart());
    EXPECT_EQ((std::vector<float>{2, 4, 6}), starts);
}

TEST(Layout, DistributesSoundEffectsFirstFit)
{
    Composition composition;
    Track existing = trackOf(destl::kMusicTrack, {{100, 200}});
    composition.addTrack(existing);
    // Each sound goes to the first added track where it fits. A clip that touches the last one,
    // like {2, 4} after {0, 2}, does not fit, so it opens a fourth track, while {2.5, 5} fits the
    // second track. The existing music track takes none of them.
    std::vector<SrcClip> sounds = {clipAt(0, 2, -1), clipAt(1, 3, -1), clipAt(2, 4, -1), clipAt(2.5f, 5, -1)};
    composition.distributeClips(sounds, destl::kSoundEffectTrack);
    EXPECT_EQ((std::vector<Spans>{{{100, 200}}, {{0, 2}, {2.5f, 5}}, {{1, 3}}, {{2, 4}}}), trackSpans(composition));
    Track added;
    ASSERT_TRUE(composition.getTrack(added, 2));
    EXPECT_EQ(destl::kSoundEffectTrack, added.getKind());
}

TEST(Layout, RemovesEmptyTracksKeepingTheOrder)
{
    Composition composition;
    composition.addTrack(trackOf(destl::kSyncAudioTrack, {{0, 1}}));
    composition.addTrack(Track());
    composition.addTrack(trackOf(destl::kSyncAudioTrack, {{2, 3}}));
    Track effectsOnly;
    // A track with an effect but no clips is not empty and stays. Only the second track, with no
    // clips and no effects, is removed.
    effectsOnly.addEffect(VideoEffect());
    composition.addTrack(effectsOnly);
    composition.removeEmptyTracks();
    EXPECT_EQ((std::vector<Spans>{{{0, 1}}, {{2, 3}}, {}}), trackSpans(composition));
}

TEST(Layout, TimeLinePrepareLaysOutBothSides)
{
    destl::TimeLine timeline;
    Composition video;
    video.addTrack(trackOf(destl::kVideoTrack, {{0, 5}, {4, 9}}));
    video.addTrack(Track());
    Composition music;
    music.addTrack(trackOf(destl::kMusicTrack, {{0, 30}, {29, 60}}));
    timeline.addVideoComposition(video);
    timeline.addAudioComposition(music);
    // prepare returns 0 and lays out the video and the audio compositions alike, moving each
    // overlap to the partner track.
    EXPECT_EQ(0, timeline.prepare());
    Composition out;
    ASSERT_TRUE(timeline.getVideoComposition(out, 1));
    EXPECT_EQ((std::vector<Spans>{{{0, 5}}, {{4, 9}}}), trackSpans(out));
    ASSERT_TRUE(timeline.getAudioComposition(out, 1));
    EXPECT_EQ((std::vector<Spans>{{{0, 30}}, {{29, 60}}}), trackSpans(out));
}

} // namespace
