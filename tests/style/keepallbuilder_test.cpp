// The keep-all sequence builder through the test host: the pass count and the
// cut at the target, transitions at qualifying joints with their templates in
// turn, the overlap given back and centred by the music, the settings that
// carry over, the music calls of the driver, and the faults it must survive.
#include "construction.h"
#include "timelineparts.h"

#include <cmath>
#include <limits>

namespace {

using ::testing::IsEmpty;

// The user chose the length; neither the music nor the material caps it.
Project withTarget(std::vector<Medium> media, float target, float level = 0.5f)
{
    // The music is 600 s long, so it never caps the 10 to 60 s targets these tests use, and its
    // level feeds the transition overlap and the music calls.
    Project project = projectOf(std::move(media), steadyMusic(600, level));
    // Assigning replaces every flag projectOf may have set. Tests that need more flags OR them in
    // afterwards, as the shuffle and interleave tests do, or overwrite the flags wholesale, as the
    // music call test does.
    project.preferences.flags = kPrefUserLength | kPrefNoNaturalCap | kPrefMusicOption100;
    project.preferences.userLength = target;
    return project;
}

// Reduces time slots to start and end pairs so that whole sequences compare in one EXPECT_EQ.
// Every other field of a slot is ignored here, so tests check fields such as isPicture separately.
std::vector<FloatPair> spansOf(const std::vector<TimeSlot>& slots)
{
    std::vector<FloatPair> spans;
    for (const TimeSlot& slot : slots)
        spans.emplace_back(slot.start, slot.end);
    return spans;
}

// One letter a joint: '-' a hard cut, 'A', 'B', ... the template of the list.
std::string jointsOf(const BuiltSequence& built, const EffectParamList& templates)
{
    std::string joints;
    for (const auto& transition : built.jointTransitions) {
        // std::find gives the first template that compares equal. Letters therefore tell templates
        // apart only when the templates in the list compare unequal to each other.
        const auto at = std::find(templates.begin(), templates.end(), transition);
        joints += transition ? static_cast<char>('A' + (at - templates.begin())) : '-';
    }
    return joints;
}

// A target length and the segments the cut must yield, as start and end pairs on the production's
// time.
struct PassCase {
    const char* name;
    float target;
    std::vector<FloatPair> segments;
};

TEST(KeepAllBuilder, PassesCoverTheTargetAndTheLastCutEndsExactlyThere)
{
    // One pass: shots of 4 and 6 s, 10 s.
    const PassCase cases[] = {
        {"10 % over one pass: a second pass, cut", 11, {{0, 4}, {4, 10}, {10, 11}}},
        {"1 % over: no second pass, the last stretched", 10.1f, {{0, 4}, {4, 10.1f}}},
        {"under one pass: the rest dropped", 6, {{0, 4}, {4, 6}}},
        {"a cut exactly at a segment's start drops it", 14, {{0, 4}, {4, 10}, {10, 14}}},
        {"the natural length: nothing cut", 10, {{0, 4}, {4, 10}}},
    };
    // Each case gets a fresh construction and host, so nothing carries over between cases, and
    // each destructor checks that its host got every object back. For 11 s, the second pass starts
    // at 10 with the 4 s shot, cut to 1 s. For 14 s, that shot exactly fills 10 to 14, and the 6 s
    // shot that would start at 14 is dropped.
    for (const PassCase& c : cases) {
        Construction construction(withTarget({videoOfShots("/v/a.mp4", {4, 6})}, c.target));
        ASSERT_EQ(S_OK, construction.construct()) << c.name;
        EXPECT_EQ(c.segments, spansOf(construction.built().cutSegments)) << c.name;
        // An exact float comparison: the host must receive the target itself as the music length,
        // not a sum that merely comes close to it.
        EXPECT_EQ(c.target, construction.host.musicLength()) << c.name << ": the music learns the final length";
        // The make status counts its passes from the music length, which the
        // keep-all road leaves at 0: one pass, whatever the builder made.
        EXPECT_FALSE(construction.makeStatus() & KX_MAKE_HAD2REPEAT) << c.name;
    }
}

TEST(KeepAllBuilder, TheNaturalLengthAsTargetCutsNothingWhateverTheSegmentsSum)
{
    // The excluded picture is shown but not part of the natural length.
    Construction construction(withTarget({videoOfShots("/v/a.mp4", {4, 6}), testPicture("/p/x.png", true)}, 10));
    ASSERT_EQ(S_OK, construction.construct());
    EXPECT_EQ(10.0f, construction.object().naturalLength);
    // The picture still gets a 5 s segment after the two shots. The target equals the natural
    // length of 10, so nothing is cut, and the sequence runs 5 s past the target.
    EXPECT_EQ(std::vector<FloatPair>({{0, 4}, {4, 10}, {10, 15}}), spansOf(construction.built().cutSegments));
}

TEST(KeepAllBuilder, SelectionsFillTheirSegmentsFromTheirShots)
{
    Construction construction(withTarget({videoOfShots("/v/a.mp4", {4, 6}), testPicture("/p/b.png")}, 12));
    ASSERT_EQ(S_OK, construction.construct());
    const BuiltSequence& built = construction.built();
    // Shots at source 0-4 and 5-11, then the picture; the last segment is cut
    // to 2 s and takes 2 s of its shot.
    EXPECT_EQ(std::vector<FloatPair>({{0, 4}, {4, 10}, {10, 12}}), spansOf(built.cutSegments));
    // Selections are in source time. The second shot starts at 5 because videoOfShots excluded
    // second 4 to 5. The picture's selection is an empty 0 to 0 span; it is told apart by
    // isPicture and its source index.
    EXPECT_EQ(std::vector<FloatPair>({{0, 4}, {5, 11}, {0, 0}}), spansOf(built.sourceSelections));
    EXPECT_TRUE(built.sourceSelections[2].isPicture);
    EXPECT_EQ(1, built.sourceSelections[2].sourceIndex);
    // Builds a vector of the three source indices so all of them compare in one expectation:
    // medium 0 twice, then the picture, medium 1.
    EXPECT_EQ(std::vector<int>({0, 0, 1}),
              (std::vector<int>{built.sourceSelections[0].sourceIndex, built.sourceSelections[1].sourceIndex,
                                built.sourceSelections[2].sourceIndex}));
}

// Shot lengths, the music level, the expected joint letters and the expected overlap of the first
// two segments.
struct JointCase {
    const char* name;
    std::vector<float> shots;
    float level;
    std::string joints;
    float overlap;
};

TEST(KeepAllBuilder, TransitionsStandAtJointsOfTwoLongEnoughShotsOverlappingByTheMusic)
{
    const JointCase cases[] = {
        {"a 1.4 s shot takes none", {1.4f, 4}, 0.5f, "-", 0},
        {"quiet music: half the transition", {2, 3}, 0, "A", 0.5f},
        {"loud music: the whole transition", {2, 3}, 1, "A", 1},
        {"a level above 1 counts as 1", {2, 3}, 7, "A", 1},
        {"a level below 0 counts as 0", {2, 3}, -3, "A", 0.5f},
    };
    for (const JointCase& c : cases) {
        // The target is the sum of the shots, which is the natural length, so no cut or give-back
        // disturbs the overlap being measured.
        float natural = 0;
        for (float shot : c.shots)
            natural += shot;
        Construction construction(withTarget({videoOfShots("/v/a.mp4", c.shots)}, natural, c.level));
        // A 1 s transition with a single template, so a joint that qualifies reads 'A'.
        construction.object().transitionLength = 1;
        construction.object().transitions = {fadeTransition()};
        ASSERT_EQ(S_OK, construction.construct()) << c.name;
        const BuiltSequence& built = construction.built();
        EXPECT_EQ(c.joints, jointsOf(built, construction.object().transitions)) << c.name;
        // The overlap is the end of segment 0 minus the start of segment 1. For {2, 3}, music at
        // level 0 keeps 0.5 s of the 1 s transition and level 1 keeps all of it; levels outside 0
        // to 1 behave as the nearer bound. A hard cut leaves 0.
        EXPECT_FLOAT_EQ(c.overlap, built.cutSegments[0].end - built.cutSegments[1].start) << c.name;
    }
}

TEST(KeepAllBuilder, TemplatesTakeTurnsAtTheQualifyingJointsOnly)
{
    Construction construction(withTarget({videoOfShots("/v/a.mp4", {2, 2, 1, 2, 2, 2, 2, 2})}, 15));
    construction.object().transitionLength = 1;
    construction.object().transitions = {fadeTransition(), fadeTransition(), fadeTransition()};
    ASSERT_EQ(S_OK, construction.construct());
    // Seven joints. The 1 s shot spoils the joints on both of its sides, and the three templates
    // take turns only over the five joints that qualify: A, then two hard cuts, then B, C, A, B.
    EXPECT_EQ("A--BCAB", jointsOf(construction.built(), construction.object().transitions));
    // The first joint holds the same template as the list's first entry, not a different one.
    EXPECT_EQ(construction.built().jointTransitions[0], construction.object().transitions[0])
        << "the template itself, shared";
}

TEST(KeepAllBuilder, TheOverlapIsGivenBackOverAllSegments)
{
    // Two joints of 1 s overlap among five and six segments: every segment
    // starts n x 2/6 s later and lasts 2/6 s longer. Loud music keeps the
    // overlaps whole.
    Construction construction(withTarget({videoOfShots("/v/a.mp4", {2, 3, 1, 1, 3, 2})}, 12, 1));
    construction.object().transitionLength = 1;
    construction.object().transitions = {fadeTransition()};
    ASSERT_EQ(S_OK, construction.construct());
    // Starts before the give-back: the shots laid end to end, with segment 1 and segment 5 each
    // pulled 1 s back by the transitions at joints 0 and 4. The joints between 1 s shots are hard
    // cuts.
    const std::vector<float> before{0, 1, 4, 5, 6, 8};
    const std::vector<float> lengths{2, 3, 1, 1, 3, 2};
    const std::vector<TimeSlot>& segments = construction.built().cutSegments;
    ASSERT_EQ(6u, segments.size());
    for (size_t n = 0; n < 6; ++n) {
        // The 1e-5 tolerance absorbs float error in the thirds. Segment 3, for example, must start
        // at 5 + 1 = 6 and last 4/3 s.
        EXPECT_NEAR(before[n] + static_cast<float>(n) / 3, segments[n].start, 1e-5) << n;
        EXPECT_NEAR(lengths[n] + 1.0f / 3, segments[n].end - segments[n].start, 1e-5) << n;
    }
    EXPECT_EQ(segments[1].end, segments[2].start) << "a hard cut leaves neither overlap nor gap";
    // The last segment starts at 8 + 5/3 and lasts 2 + 1/3 s, ending at 12: the given-back 2 s
    // bring the sequence exactly to the target.
    EXPECT_NEAR(12.0f, segments[5].end, 1e-5);
}

TEST(KeepAllBuilder, ATransitionLongerThanAShotMakesAHardCut)
{
    // Shots just over the 1.5 s minimum under a 2 s transition.
    Construction construction(withTarget({videoOfShots("/v/a.mp4", {1.6f, 4, 1.6f, 4})}, 11.2f));
    // A 2 s transition between 1.6 s and 4 s shots: each of the three joints touches a 1.6 s shot,
    // so each is a hard cut.
    construction.object().transitionLength = 2;
    construction.object().transitions = {fadeTransition()};
    ASSERT_EQ(S_OK, construction.construct());
    EXPECT_EQ("---", jointsOf(construction.built(), construction.object().transitions));
    // Writing the timeline must also pass the structure check with no problems, so the hard cuts
    // leave the timeline well formed.
    EXPECT_THAT(construction.write().problems, IsEmpty());
}

TEST(KeepAllBuilder, NoSegmentStartsBeforeTheOneTwoBackHasEnded)
{
    // Transitions on both sides of a 2.2 s shot overlap it by up to 2 s each.
    Construction construction(withTarget({videoOfShots("/v/a.mp4", {5, 2.2f, 5, 1, 1, 1, 1, 1, 1})}, 18.2f, 1));
    construction.object().transitionLength = 2;
    construction.object().transitions = {fadeTransition()};
    ASSERT_EQ(S_OK, construction.construct());
    const std::vector<TimeSlot>& segments = construction.built().cutSegments;
    // Only the two joints around the 2.2 s shot carry transitions, because every later joint
    // touches a 1 s shot.
    EXPECT_EQ("AA------", jointsOf(construction.built(), construction.object().transitions));
    // Segment 2 is held back so that it starts no earlier than the moment segment 0 ends; without
    // that, three segments would overlap at once.
    EXPECT_EQ(segments[0].end, segments[2].start);
    // The middle shot still overlaps segment 2 by more than 0.04 s, so the second transition keeps
    // some length after the hold-back.
    EXPECT_GT(segments[1].end - segments[2].start, 0.04f);
    EXPECT_THAT(construction.write().problems, IsEmpty());
}

TEST(KeepAllBuilder, ATargetInsideTheLastOverlapEndsTheSegmentBeforeIt)
{
    // Segments 0-11 and 9-20 after the give-back; the target lies in their
    // overlap.
    Construction construction(withTarget({videoOfShots("/v/a.mp4", {10, 10})}, 9.5f, 0));
    construction.object().transitionLength = 2;
    construction.object().transitions = {fadeTransition()};
    ASSERT_EQ(S_OK, construction.construct());
    const BuiltSequence& built = construction.built();
    // With the target in the overlap, the second segment is dropped whole, and the first ends at
    // the target instead of at 11.
    EXPECT_EQ(std::vector<FloatPair>({{0, 9.5f}}), spansOf(built.cutSegments));
    // The dropped segment takes its joint with it, so no transition remains.
    EXPECT_TRUE(built.jointTransitions.empty());
    // The selection is cut with its segment, to the same 9.5 s of source.
    EXPECT_EQ(std::vector<FloatPair>({{0, 9.5f}}), spansOf(built.sourceSelections));
    EXPECT_THAT(construction.write().problems, IsEmpty());
}

TEST(KeepAllBuilder, AStoredShuffleLevelCarriesOverToAConstructionWithoutOne)
{
    std::vector<Medium> media;
    for (int k = 0; k < 4; ++k)
        media.push_back(videoOfShots("/v/" + std::to_string(k) + ".mp4", {3, 3, 3}));
    // Four videos of three 3 s shots each: 36 s, exactly one pass.
    Project shuffled = withTarget(media, 36);
    shuffled.preferences.flags |= kPrefShuffleGiven;
    shuffled.preferences.shuffle = 0.5;
    // A copy of the shuffled project whose flag still says a shuffle was given, but with the value
    // 0.
    Project still = shuffled;
    still.preferences.shuffle = 0.0;

    // All three hosts outlive the style objects and are torn down only after the block has
    // released the styles.
    TestHost first(shuffled);
    TestHost second(still);
    TestHost plain(withTarget(media, 36));
    {
        // One style object serves both constructions, so the level stored by the first
        // construction is there for the second to take up.
        StyleUnderTest style;
        resetProgressRecord();
        ASSERT_EQ(S_OK, style.style->Initialize());
        ASSERT_EQ(S_OK, style.style->ConstructVelvra(first.appInfo(), nullptr));
        const std::vector<TimeSlot> once = style.object->built.sourceSelections;
        EXPECT_EQ(0.5, style.object->shuffleLevel);
        // A given shuffle limits shots to 5 s.
        EXPECT_EQ(5.0f, style.object->maxShotLength);

        ASSERT_EQ(S_OK, style.style->ConstructVelvra(second.appInfo(), nullptr));
        // The second construction works with 0, yet the stored level stays 0.5, and its selections
        // match the first construction's.
        EXPECT_EQ(0.0f, style.object->workingShuffle);
        EXPECT_EQ(0.5, style.object->shuffleLevel);
        EXPECT_EQ(5.0f, style.object->maxShotLength);
        EXPECT_EQ(spansOf(once), spansOf(style.object->built.sourceSelections)) << "the same seed, the same shuffle";

        // A new style object with no stored level, built on the plain project, which has no
        // shuffle flag.
        StyleUnderTest unshuffled;
        ASSERT_EQ(S_OK, unshuffled.style->Initialize());
        ASSERT_EQ(S_OK, unshuffled.style->ConstructVelvra(plain.appInfo(), nullptr));
        EXPECT_NE(spansOf(once), spansOf(unshuffled.object->built.sourceSelections));
    }
    // Clears the interface factory before teardown, in the same order as StyleConstruction's
    // destructor.
    setInterfaceFactory(nullptr);
    EXPECT_THAT(first.teardown(), IsEmpty());
    EXPECT_THAT(second.teardown(), IsEmpty());
    EXPECT_THAT(plain.teardown(), IsEmpty());
}

TEST(KeepAllBuilder, CutRulesFollowTransitionsShuffleAndInterleaving)
{
    {
        Construction construction(withTarget({videoOfShots("/v/a.mp4", {4, 6})}, 10));
        ASSERT_EQ(S_OK, construction.construct());
        EXPECT_TRUE(construction.object().noEdits) << "no transitions: the host's inner cuts go";
        // Without transitions or interleaving, the shot cap is the very large 1000000.
        EXPECT_EQ(1000000.0f, construction.object().maxShotLength);
    }
    {
        Project project = withTarget({videoOfShots("/v/a.mp4", {4, 6}), testPicture("/p/b.png")}, 15);
        project.preferences.flags |= kPrefInterleavePictures;
        Construction construction(project);
        construction.object().transitionLength = 1;
        construction.object().transitions = {fadeTransition()};
        ASSERT_EQ(S_OK, construction.construct());
        EXPECT_FALSE(construction.object().noEdits);
        // Transitions clear noEdits, and interleaved pictures bring the shot cap down to 5 s.
        EXPECT_EQ(5.0f, construction.object().maxShotLength) << "interleaved pictures: short pieces";
    }
}

TEST(KeepAllBuilder, GlobalEffectsLieOnceOverTheWholeProduction)
{
    Construction construction(withTarget({videoOfShots("/v/a.mp4", {4, 6})}, 13));
    construction.object().globalEffects = {namedEffect("GRAIN"), namedEffect("GRAY")};
    ASSERT_EQ(S_OK, construction.construct());
    EffectParamList params;
    std::vector<FloatPair> ranges;
    std::vector<int> clips;
    for (const PlacedEffect& placed : construction.built().placedEffects) {
        params.push_back(placed.param);
        ranges.push_back(placed.range);
        clips.push_back(placed.clip);
    }
    // Each global effect is placed once, in list order.
    EXPECT_EQ(construction.object().globalEffects, params);
    EXPECT_EQ(std::vector<FloatPair>({{0, 13}, {0, 13}}), ranges);
    // A clip of -1, with the range 0 to 13, places the effect over the whole production rather
    // than on one clip.
    EXPECT_EQ(std::vector<int>({-1, -1}), clips);
    double effects = 0;
    // Statistic 1 is the effect count: here the two global effects. The expectation fixes the
    // call's result at E_FAIL even though the count is written.
    EXPECT_EQ(E_FAIL, construction.style.makeStat()->GetMakeStat(1, &effects, nullptr));
    EXPECT_EQ(2.0, effects);
}

struct MusicCallCase {
    const char* name;
    UINT flags;
    std::vector<std::string> calls;
};

TEST(KeepAllBuilder, TheDriverSetsTheMusicOptionsOrTheLevel)
{
    const MusicCallCase cases[] = {
        {"no sections: the level", 0, {"IMusicData::setLevel"}},
        {"sections with every option", 0x131,
         {"IMusicData::applyOption100", "IMusicData::applyOption20", "IMusicData::applyOption10",
          "IMusicData::applyOption100"}},
        {"sections alone: the builder's option", 0x1, {"IMusicData::applyOption100"}},
    };
    for (const MusicCallCase& c : cases) {
        Project project = withTarget({videoOfShots("/v/a.mp4", {4, 6})}, 10);
        // The flags are replaced wholesale, so a case with 0 also drops the user length and option
        // flags that withTarget set.
        project.preferences.flags = c.flags;
        Construction construction(project);
        ASSERT_EQ(S_OK, construction.construct()) << c.name;
        std::vector<std::string> calls;
        // The host keeps its calls in order (CallLog::Kept in StyleConstruction), so only the
        // music option and level calls are picked out, and their sequence is compared.
        for (const CallRecord& call : construction.host.calls())
            if (call.call.find("applyOption") != std::string::npos || call.call == "IMusicData::setLevel")
                calls.push_back(call.call);
        EXPECT_EQ(c.calls, calls) << c.name;
        // Whatever the flags, the production begins exactly once.
        EXPECT_EQ(1, construction.host.callCount("IVideoData::beginProduction")) << c.name;
    }
}

TEST(KeepAllBuilder, TheMusicLevelGoesToTheMusicWithoutSections)
{
    // Only projectOf's defaults here: steady music at level 0.5 and no flags at all.
    Construction construction(projectOf({videoOfShots("/v/a.mp4", {4, 6})}));
    ASSERT_EQ(S_OK, construction.construct());
    std::vector<std::string> levels;
    for (const CallRecord& call : construction.host.calls())
        if (call.call == "IMusicData::setLevel")
            levels.push_back(call.arguments);
    // The host records arguments as text, so the level is compared as the exact string it logged.
    EXPECT_EQ(std::vector<std::string>({"(99)"}), levels);
}

TEST(KeepAllBuilder, WithoutAFreshMusicProcessorTheTargetIsTheOneThePreparationFixed)
{
    // Each call is made to fail in turn, in its own construction.
    for (const char* failing : {"IKXAppInfo::GetMediaData", "IKXMediaData::GetMusicDPHandle"}) {
        Construction construction(withTarget({videoOfShots("/v/a.mp4", {4, 6})}, 7));
        // The preparation's own call succeeds; the builder's fails.
        construction.host.failCall(failing, E_ACCESSDENIED, 2);
        ASSERT_EQ(S_OK, construction.construct()) << failing;
        // The target stays at the 7 s the preparation fixed, and the last segment ends there.
        EXPECT_EQ(7.0f, construction.object().targetLength) << failing;
        EXPECT_EQ(7.0f, construction.built().cutSegments.back().end) << failing;
    }
}

struct FaultCase {
    const char* name;
    Project project;
};

TEST(KeepAllBuilder, MaterialThatCannotMakeAProductionEndsTheConstructionWithAnError)
{
    Medium excludedAll = videoOfShots("/v/a.mp4", {4, 6});
    // One exclusion of 0 to 11 covers the whole 11 s video, which leaves it no natural length.
    excludedAll.exclusions = {{0, 11}};
    Medium tiny = videoOfShots("/v/t.mp4", {0.5f});
    // Leaves about 0.0001 s of usable footage. Passes that short cannot reach 59999 s within the
    // number of visits a medium allows.
    tiny.exclusions = {{0, 0.4999f}};
    const FaultCase cases[] = {
        {"nothing to show", withTarget({videoOfShots("/v/a.mp4", {0.1f})}, 10)},
        {"no natural length", withTarget({excludedAll}, 10)},
        {"more passes than the media may be visited", withTarget({tiny}, 59999)},
    };
    for (const FaultCase& c : cases) {
        Construction construction(c.project);
        // Every case fails with E_UNEXPECTED, not a crash and not S_OK.
        EXPECT_EQ(E_UNEXPECTED, construction.construct()) << c.name;
    }
}

} // namespace
