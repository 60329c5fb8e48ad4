// The cut point selector against the test host: the candidate window and its
// penalty, the cut walk near the preferred length, splitting to a minimum
// count, speed factors with their snap, the average shot length, and the
// host answers it must survive.
#include "selectionhost.h"

#include "selection/cutpointselector.h"

#include <limits>

namespace {

using constr::CutPointSelector;
using constr::CutPointWindow;
using constr::TransferPoint;

// The cases use this as a sample time, a music length, a tempo and a sample value. A NaN never
// equals itself, so no case expects it as a result.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Used as an endless music length and as an endless tempo.
const float kInfinity = std::numeric_limits<float>::infinity();

// Each case gets a fresh project: one 10 s video and the case's music, with the host's music and
// video handed to the selector before any cut is computed.
struct Selector {
    explicit Selector(Music music) : media(projectOf({videoMedium(0, 10, {{0, 10}})}, std::move(music)))
    {
        // setSources has to run before computeCutPoints, because the walk reads its music from the
        // sources set here.
        selector.setSources(media.music, media.video);
    }

    // cutsText prints the segment bounds. The minimum count of 0 lets the walk alone decide how
    // many segments there are.
    std::string cuts(unsigned minimumCount = 0)
    {
        // The slot already in the vector never shows up in any expected text, and no music gives
        // "". So computeCutPoints replaces what the vector holds rather than appending to it.
        std::vector<TimeSlot> segments{TimeSlot(5, 1, 3)};
        selector.computeCutPoints(segments, minimumCount);
        return cutsText(segments);
    }

    SelectionHost media;
    CutPointSelector selector;
};

// ---------------------------------------------------------------------------

// A host series of the samples given, as they are: the test host serves no
// sample whose time is not a number, a host may.
class GivenSeries final : public ITimedData {
public:
    explicit GivenSeries(std::vector<Sample> samples) : samples_(std::move(samples)) {}

    void reserved0() override {}
    // Counting releases lets a case check that the window gives the series back exactly once.
    void release() override { ++released; }
    void reserved2() override {}
    void reserved3() override {}
    float valueAt(float) override { return 0; }
    // Reads the vector directly, so the caller must keep the index below sampleCount.
    void sample(int index, float* time, float* value) override
    {
        *time = samples_[static_cast<size_t>(index)].time;
        *value = samples_[static_cast<size_t>(index)].value;
    }
    int sampleCount() override { return static_cast<int>(samples_.size()); }
    // Writes one time per sample, so the caller's buffer must hold sampleCount floats.
    void getTimes(float* times) override
    {
        for (const Sample& sample : samples_)
            *times++ = sample.time;
    }
    void getValues(float* values) override
    {
        for (const Sample& sample : samples_)
            *values++ = sample.value;
    }

    int released = 0;

private:
    std::vector<Sample> samples_;
};

struct PickCase {
    const char* name;
    std::vector<Sample> candidates;
    // The query time. The window lies from 0.5 to 2 seconds after it.
    float at;
    // -1 stands for no pick.
    float picked;
};

TEST(CutPointWindow, PicksTheBestScoreTheEarliestOfEqualOnesAboveMinusOne)
{
    // Window 0.5 .. 2 after the query time, preferred point 1, floor 0.5: the
    // penalty is 1 at both edges and 0.5 at 1.
    const PickCase cases[] = {
        {"nothing in the window", {{0.4f, 1}, {2.1f, 1}}, 0, -1},
        {"the preferred point beats a stronger edge", {{0.5f, 1.4f}, {1, 1}}, 0, 1},
        {"a stronger candidate beats a better placed one", {{0.75f, 1}, {1, 0.2f}}, 0, 0.75f},
        {"equal scores: the earlier", {{0.75f, 1}, {1.5f, 1}}, 0, 0.75f},
        {"equal scores listed out of order: the earlier", {{1.5f, 1}, {0.75f, 1}}, 0, 0.75f},
        {"a score of -1 is never chosen", {{0.5f, 0}, {2, 0}}, 0, -1},
        {"just above -1 is chosen", {{2, 0.001f}}, 0, 2},
        {"the window moves with the query", {{1, 1}, {3.5f, 1}}, 2.5f, 3.5f},
        {"a time that is not a number is no candidate", {{kNaN, 5}, {1, 1}, {kNaN, 5}}, 0, 1},
    };
    // The cases fit a score of value minus penalty. An edge at 1.4 scores 1.4 - 1 = 0.4, against 1
    // - 0.5 = 0.5 at the preferred point. A value of 0 at an edge scores exactly -1 and is
    // refused, while 0.001 scores -0.999 and is taken. With the query at 2.5, the window is 3 to
    // 4.5, so 1 falls out and 3.5 is picked.
    for (const PickCase& c : cases) {
        GivenSeries series(c.candidates);
        CutPointWindow window;
        window.setCandidates(TimedDataRef::fromRaw(&series), 0);
        // These factors give the window from the comment above: it opens 0.5 after the query,
        // closes 2 after it, and prefers 1.
        window.setFactors(0.5f, 2.0f, 1.0f);
        window.setFloorPenalty(0.5f);
        EXPECT_EQ(c.picked, window.pick(c.at)) << c.name;
        // The count is checked while the window still lives, so the series must already be
        // released by the time pick returns.
        EXPECT_EQ(1, series.released) << c.name;
    }
}

// ---------------------------------------------------------------------------

struct WalkCase {
    const char* name;
    std::vector<float> pattern;
    std::vector<Sample> candidates;
    float length;
    // A minimum count of segments. When the walk gives fewer, segments are split until the count
    // is reached.
    unsigned minimumCount;
    std::string cuts;
};

TEST(CutPointSelector, TheWalkCutsAtCandidatesNearThePreferredLengthAndSplitsToTheMinimum)
{
    // 120 beats per minute: one beat is 0.5 s.
    std::vector<Sample> everyQuarter;
    // Seventeen candidates of equal value, at every 0.25 s from 0 to 4.
    for (int i = 0; i <= 16; ++i)
        everyQuarter.push_back({0.25f * static_cast<float>(i), 1});
    // Splitting always halves the first of the longest segments. For 8 s: 0 4 8, then 0 2 4 8,
    // then 0 2 4 6 8, then 0 1 2 4 6 8. With an empty pattern one beat is 0.5 s, so the candidate
    // at 9.8 lies 0.2 s, or 0.4 of a length, before the 10 s end. A pattern entry of 0.01 beats is
    // 0.005 s.
    const WalkCase cases[] = {
        {"no candidate: one segment", {}, {}, 8, 0, "0 8"},
        {"no candidate, two at least: halves", {}, {}, 8, 2, "0 4 8"},
        {"three: the first longest split", {}, {}, 8, 3, "0 2 4 8"},
        {"four: quarters", {}, {}, 8, 4, "0 2 4 6 8"},
        {"five: the first quarter halved", {}, {}, 8, 5, "0 1 2 4 6 8"},
        {"a candidate 0.4 of a length before the end is not taken", {}, samplesAt({5, 9.8f}), 10, 0, "0 5 10"},
        {"equal scores: the earlier candidate", {2}, samplesAt({0.75f, 1.5f}), 4, 0, "0 0.75 1.5 4"},
        // Lengths of 2, 1, 2, 1 beats: cuts at 1, 1.5, 2.5, 3; the cut at 4
        // would leave no last segment.
        {"the pattern in turn, one entry per cut taken", {2, 1}, everyQuarter, 4, 0, "0 1 1.5 2.5 3 4"},
        {"an empty pattern: one beat per shot", {}, everyQuarter, 2, 0, "0 0.5 1 1.5 2"},
        {"a preferred length of 0.01 s or less ends the walk", {0.01f}, everyQuarter, 4, 0, "0 4"},
    };
    for (const WalkCase& c : cases) {
        Music music = steadyMusic(c.length);
        music.cutCandidates = c.candidates;
        Selector selector(music);
        // The pattern is set after the sources and before the cut. Each case starts from a new
        // selector, so no pattern carries over between cases.
        selector.selector.setBeatPattern(c.pattern);
        EXPECT_EQ(c.cuts, selector.cuts(c.minimumCount)) << c.name;
    }
}

TEST(CutPointSelector, SegmentsAreWholeMusicSlotsWithoutSource)
{
    Selector selector(steadyMusic(8));
    std::vector<TimeSlot> segments;
    // The vector starts empty. A minimum of 2 on 8 s with no candidates yields the two halves.
    selector.selector.computeCutPoints(segments, 2);
    ASSERT_EQ(2u, segments.size());
    for (const TimeSlot& segment : segments) {
        EXPECT_FALSE(segment.isPicture);
        EXPECT_EQ(-1, segment.sourceIndex);
        EXPECT_EQ(-1, segment.sourceId);
        EXPECT_EQ(-1, segment.position);
    }
}

struct LengthCase {
    const char* name;
    float length;
    unsigned minimumCount;
    std::string cuts;
};

TEST(CutPointSelector, MusicThatCannotBeCutGivesNoSegmentsOrStopsSplitting)
{
    const LengthCase cases[] = {
        {"no music", 0, 4, ""},
        {"a negative length", -3, 4, ""},
        {"a length that is not a number", kNaN, 4, ""},
        {"an endless length", kInfinity, 4, ""},
        {"too short to halve: splitting stops", std::numeric_limits<float>::denorm_min(), 4, "0 1.4013e-45"},
    };
    for (const LengthCase& c : cases) {
        // Only the length is varied. The rest of the music stays that of a steady 10 s piece.
        Music music = steadyMusic(10);
        music.length = c.length;
        Selector selector(music);
        EXPECT_EQ(c.cuts, selector.cuts(c.minimumCount)) << c.name;
    }
}

// ---------------------------------------------------------------------------

struct ShotCase {
    const char* name;
    std::vector<float> pattern;
    std::vector<TransferPoint<float>> lengthFactors;
    float feature;
    // The index into the beat pattern. Entries are taken in turn, wrapping at the pattern's end.
    unsigned index;
    // Beats per minute.
    float tempo;
    float seconds;
};

TEST(CutPointSelector, TheShotLengthIsBeatsTimesFactorAtTheTempo)
{
    // A straight line giving factor 1 at feature 0 and factor 3 at feature 1.
    const std::vector<TransferPoint<float>> line = {{0, 1}, {1, 3}};
    // Traces: 2 beats at 120 bpm is 1 s. Index 4 of {1, 2, 4} wraps to the entry 2, which is 2 s
    // at 60 bpm. The line at feature 0.5 gives factor 2, so 1 beat becomes 2 s at 60 bpm. With a
    // tempo that is unusable, 2 beats are still timed at 120, giving 1 s.
    const ShotCase cases[] = {
        {"no curve: the pattern entry at the tempo", {2}, {}, 0.3f, 0, 120, 1.0f},
        {"entries in turn", {1, 2, 4}, {}, 0.3f, 4, 60, 2.0f},
        {"the length factor at the feature", {1}, line, 0.5f, 0, 60, 2.0f},
        {"an empty pattern: one beat", {}, {}, 0.3f, 7, 60, 1.0f},
        {"a tempo of 0 counts as 120", {2}, {}, 0.3f, 0, 0, 1.0f},
        {"a negative tempo counts as 120", {2}, {}, 0.3f, 0, -90, 1.0f},
        {"a tempo that is not a number counts as 120", {2}, {}, 0.3f, 0, kNaN, 1.0f},
        {"an endless tempo counts as 120", {2}, {}, 0.3f, 0, kInfinity, 1.0f},
    };
    for (const ShotCase& c : cases) {
        CutPointSelector selector;
        selector.setBeatPattern(c.pattern);
        selector.setLengthFactors(c.lengthFactors);
        EXPECT_EQ(c.seconds, selector.shotLength(c.feature, c.index, c.tempo)) << c.name;
    }
}

struct AverageCase {
    const char* name;
    std::vector<float> pattern;
    std::vector<TransferPoint<float>> lengthFactors;
    float seconds;
};

TEST(CutPointSelector, TheAverageShotLengthIsTheMeanAt105BeatsPerMinuteBetweenItsBounds)
{
    // The mean of {1, 3} is 2 beats, which at 105 bpm is 2 × 60 / 105, about 1.143 s. The line's
    // mean factor of 2 on one beat gives the same. Half a beat is about 0.286 s and is raised to
    // 0.5. Forty beats are about 22.9 s and are lowered to 10. An empty pattern gives 0.5 rather
    // than one beat of about 0.571 s.
    const AverageCase cases[] = {
        {"an empty pattern", {}, {}, 0.5f},
        {"one entry", {2}, {}, 2 * 60 / 105.0f},
        {"the mean of the entries", {1, 3}, {}, 2 * 60 / 105.0f},
        {"the mean factor over the feature values", {1}, {{0, 1}, {1, 3}}, 2 * 60 / 105.0f},
        {"raised to 0.5", {0.5f}, {}, 0.5f},
        {"lowered to 10", {40}, {}, 10.0f},
        {"not a number: 0.5", {kNaN}, {}, 0.5f},
    };
    for (const AverageCase& c : cases) {
        CutPointSelector selector;
        selector.setBeatPattern(c.pattern);
        selector.setLengthFactors(c.lengthFactors);
        // Compared within 1e-5 because 2 × 60 / 105 is not exact in float.
        EXPECT_NEAR(c.seconds, selector.averageShotLength(), 1e-5) << c.name;
    }
}

struct SpeedCase {
    const char* name;
    std::vector<TransferPoint<float>> speedFactors;
    std::vector<float> factors;
};

TEST(CutPointSelector, SpeedFactorsFollowTheFeatureAtEachStartAndSnapBetween08And1)
{
    // Two points with the same factor give a flat curve, so every feature value maps to that
    // factor.
    auto constant = [](float factor) { return std::vector<TransferPoint<float>>{{0, factor}, {1, factor}}; };
    // Factors between 0.8 and 1 are moved to one of those ends; 0.8 and 1.2 are kept. In the last
    // case the curve gives 0.5 at feature 0, which is kept, and 1.0 at feature 0.5.
    const SpeedCase cases[] = {
        {"no curve: 1.0", {}, {1.0f, 1.0f}},
        {"0.95 becomes 1.0", constant(0.95f), {1.0f, 1.0f}},
        {"0.85 becomes 0.8", constant(0.85f), {0.8f, 0.8f}},
        {"0.8 stays", constant(0.8f), {0.8f, 0.8f}},
        {"1.2 stays", constant(1.2f), {1.2f, 1.2f}},
        // Intensity 0 at 0 s rising to 1 at 10 s: features 0 and 0.5.
        {"the feature at each segment's start", {{0, 0.5f}, {1, 1.5f}}, {0.5f, 1.0f}},
    };
    for (const SpeedCase& c : cases) {
        Music music = steadyMusic(10);
        music.intensity = {{0, 0}, {10, 1}};
        Selector selector(music);
        selector.selector.setSpeedFactors(c.speedFactors);
        std::vector<TimeSlot> segments{TimeSlot(0, 5, -1), TimeSlot(5, 5, -1)};
        // The entry already present must survive, since speedFactors appends. It is removed before
        // the comparison.
        std::vector<float> factors{7.0f};
        selector.selector.speedFactors(segments, factors);
        factors.erase(factors.begin());
        EXPECT_EQ(c.factors, factors) << c.name << ": one appended per segment";
    }
}

TEST(CutPointSelector, NoSegmentsGiveNoSpeedFactorsAndNoHostCall)
{
    Selector selector(steadyMusic(10));
    std::vector<float> factors;
    selector.selector.speedFactors({}, factors);
    EXPECT_TRUE(factors.empty());
    // The host counts each call by name. A count of 0 shows that empty input skips reading the
    // intensity series.
    EXPECT_EQ(0, selector.media.host.callCount("IMusicData::intensity"));
}

// ---------------------------------------------------------------------------

struct HostileCase {
    const char* name;
    // Runs on the host before cuts(), changing how it answers a call.
    std::function<void(TestHost&)> plant;
    std::string cuts;
};

TEST(CutPointSelector, HostileHostAnswersGiveDefinedCutsAndEveryObjectBack)
{
    // Candidates at 1 and 3 on 4 s of music at 120 beats per minute, pattern
    // of 2 beats: cuts at 1 and 3 when the host answers well.
    Music music = steadyMusic(4);
    music.cutCandidates = samplesAt({1, 3});
    // Pattern {2} is 1 s at 120 bpm. A missing tempo series falls back to 120 and cuts the same. A
    // sample count that is negative or huge is read as no candidates, giving one segment. With
    // more times than values, only the candidate at 1 is cut.
    const HostileCase cases[] = {
        {"well answered", [](TestHost&) {}, "0 1 3 4"},
        {"no candidate series", [](TestHost& h) { h.returnNull("IMusicData::cutCandidates"); }, "0 4"},
        {"no tempo series: 120", [](TestHost& h) { h.returnNull("IMusicData::tempoCurve"); }, "0 1 3 4"},
        {"no intensity series", [](TestHost& h) { h.returnNull("IMusicData::intensity"); }, "0 1 3 4"},
        {"a negative sample count", [](TestHost& h) { h.overrideCount("ITimedData::sampleCount", -5); }, "0 4"},
        {"a huge sample count", [](TestHost& h) { h.overrideCount("ITimedData::sampleCount", INT32_MAX); }, "0 4"},
        {"more times than values", [](TestHost& h) { h.overrideCount("ITimedData::sampleCount", 1, 2); }, "0 1 4"},
    };
    for (const HostileCase& c : cases) {
        Selector selector(music);
        selector.selector.setBeatPattern({2});
        // Planted after the selector has its sources but before the cut, so the changed answers
        // are seen during computeCutPoints.
        c.plant(selector.media.host);
        EXPECT_EQ(c.cuts, selector.cuts()) << c.name;
    }
}

TEST(CutPointSelector, SeriesWithValuesThatAreNotNumbersStillEndTheWalk)
{
    Music music = steadyMusic(4);
    music.tempo = {{0, kNaN}, {4, kNaN}};
    music.intensity = {{0, kNaN}, {4, kNaN}};
    // The candidate at 1 has a value that is not a number and is passed over. The walk goes on to
    // cut at 3.
    music.cutCandidates = {{1, kNaN}, {3, 1}};
    Selector selector(music);
    selector.selector.setBeatPattern({2});
    // A flat factor of 1 gives the same shot length whatever the intensity feature is, even one
    // that is not a number.
    selector.selector.setLengthFactors({{0, 1}, {1, 1}});
    EXPECT_EQ("0 3 4", selector.cuts());
}

} // namespace
