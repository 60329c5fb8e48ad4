// The compositors that place template effects: per segment, over the whole
// production, and on the music's peaks, read from the test host's music.
#include "host/testhost.h"
#include "hostapi/hostrefs.h"
#include "platform/crand.h"
#include "sequencing/compositors.h"
#include "tests/sequencing/placed.h"
#include "timeline/decayparam.h"
#include "timeline/impulseparam.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::IsEmpty;

namespace {

using EffectPtr = boost::shared_ptr<destl::EffectParam>;

// What one compose call appended.
Placed compose(effects::Compositor& compositor, IKXAppInfo* appInfo, const std::vector<TimeSlot>& cuts)
{
    // The cut list is passed for both list arguments of composeInto, into a fresh Placed, so the
    // result holds only what this call appended.
    Placed placed;
    composeInto(compositor, appInfo, cuts, cuts, placed);
    return placed;
}

// Back-to-back cuts of the given lengths from 0.
std::vector<TimeSlot> cutsOf(std::initializer_list<float> lengths)
{
    std::vector<TimeSlot> cuts;
    float start = 0.0f;
    for (float length : lengths) {
        // A cut's clip index is its position in the list, since size is read before the new cut is
        // added.
        cuts.emplace_back(start, length, static_cast<int>(cuts.size()));
        start += length;
    }
    return cuts;
}

std::vector<Sample> samplesOf(std::initializer_list<std::pair<float, float>> pairs)
{
    std::vector<Sample> samples;
    for (const auto& [time, value] : pairs)
        samples.push_back({time, value});
    return samples;
}

// A project whose music has the three event series a compositor reads.
Project musicProject(std::vector<Sample> cutCandidates, std::vector<Sample> events = {},
                     std::vector<Sample> intensity = {})
{
    Project project;
    // The music has a 60 s length and one source; the three sample series are the ones
    // pickMusicPeaks chooses between by kind.
    project.file = "music.json";
    project.music.sources = {"/music/song.mp3"};
    project.music.length = 60.0f;
    project.music.cutCandidates = std::move(cutCandidates);
    project.music.events = std::move(events);
    project.music.intensity = std::move(intensity);
    project.video = defaultVideoFormat();
    project.audio = defaultAudioFormat();
    return project;
}

// The host, checked at the end for every object handed back once.
class Host {
public:
    explicit Host(Project project) : host(std::move(project)) {}
    // teardown lists the host objects not handed back; it must be empty once each compositor call
    // has finished.
    ~Host() { EXPECT_THAT(host.teardown(), IsEmpty()); }

    IKXAppInfo* appInfo() const { return host.appInfo(); }

    TestHost host;
};

std::vector<float> timesOf(const std::vector<effects::Peak>& peaks)
{
    std::vector<float> times;
    for (const effects::Peak& peak : peaks)
        times.push_back(peak.time);
    return times;
}

// A minimal effect whose clone returns a real copy, so a compositor's clone can be told from the
// template by pointer yet still cast back to Template.
class Template final : public destl::EffectParam {
public:
    std::unique_ptr<EffectParam> clone() const override { return std::unique_ptr<EffectParam>(new Template(*this)); }
};

// A decaying effect of a chosen shape.
class Decay final : public destl::DecayParam {
public:
    Decay(float length, float peakFraction, bool scaleByStrength, bool envelope)
        : DecayParam(length, peakFraction, scaleByStrength, envelope)
    {
    }
    std::unique_ptr<EffectParam> clone() const override { return std::unique_ptr<EffectParam>(new Decay(*this)); }
};

boost::shared_ptr<destl::ImpulseParam> impulse(float length)
{
    boost::shared_ptr<destl::ImpulseParam> effect(new destl::ImpulseParam);
    effect->setLength(length);
    return effect;
}

// The one-off compositor with its templates taken in turn.
class OneOffInTurn : public effects::OneOffComp {
public:
    // Clearing bit 0 of flags makes the one-off compositor take its templates in turn; its
    // default, by the later test, is random.
    OneOffInTurn() { flags &= ~1; }
};

// The decaying compositor with random picks.
class DecayAtRandom : public effects::DecayComp {
public:
    // Setting bit 0 of flags makes the decaying compositor draw its templates from the generator.
    DecayAtRandom() { flags |= 1; }
};

// ---------------------------------------------------------------------------

TEST(FlatComp, TakesTheTemplatesInTurnAndSkipsEmptyOnes)
{
    effects::FlatComp flat;
    EffectPtr a(new Template);
    flat.addTemplate(a);
    // A null template takes its turn but places nothing.
    flat.addTemplate(EffectPtr());
    Placed placed = compose(flat, nullptr, cutsOf({1, 2, 3, 4, 5}));
    // Templates alternate a, null, a, null, a over the five cuts, so cuts 0, 2 and 4 get a, each
    // over its own span: 0-1, 3-6 and 10-15.
    EXPECT_THAT(placed.clips, ElementsAre(0, 2, 4));
    EXPECT_THAT(placed.ranges, ElementsAre(FloatPair(0, 1), FloatPair(3, 6), FloatPair(10, 15)));
    for (const EffectPtr& effect : placed.effects)
        EXPECT_EQ(a, effect) << "the template itself, not a copy";
}

TEST(Compositors, WithoutTemplatesOrCutsPlaceNothing)
{
    // Both cut candidates and events have samples, so the peak-driven compositors have peaks to
    // use and an empty result comes from the missing templates or cuts alone.
    Host host(musicProject(samplesOf({{1, 0.5f}, {3, 0.9f}}), samplesOf({{1, 0.5f}, {3, 0.9f}})));
    effects::FlatComp flat;
    effects::GlobalComp global;
    effects::DecayComp decay;
    effects::OneOffComp oneOff;
    effects::Compositor* all[] = {&flat, &global, &decay, &oneOff};
    for (effects::Compositor* compositor : all)
        EXPECT_THAT(compose(*compositor, host.appInfo(), cutsOf({2, 2})).effects, IsEmpty());
    for (effects::Compositor* compositor : all) {
        compositor->addTemplate(impulse(0.5f));
        // Templates but no cuts still place nothing.
        EXPECT_THAT(compose(*compositor, host.appInfo(), {}).effects, IsEmpty()) << "an empty cut list";
    }
}

TEST(GlobalComp, LaysEveryTemplateOverTheWholeProduction)
{
    effects::GlobalComp global;
    EffectPtr a(new Template);
    EffectPtr b(new Template);
    global.addTemplate(a);
    global.addTemplate(b);
    // Placed starts with one entry in each list so the test shows compose appends rather than
    // replaces.
    Placed placed;
    placed.effects.push_back(a);
    placed.ranges.emplace_back(7, 8);
    placed.clips.push_back(3);
    // The second cut list is empty; the whole production still spans 0 to 10 + 15 + 5 = 30.
    composeInto(global, nullptr, cutsOf({10, 15, 5}), {}, placed);
    EXPECT_THAT(placed.effects, ElementsAre(a, a, b)) << "appended to what the lists held";
    EXPECT_THAT(placed.ranges, ElementsAre(FloatPair(7, 8), FloatPair(0, 30), FloatPair(0, 30)));
    // An effect over the whole production belongs to no clip and gets -1.
    EXPECT_THAT(placed.clips, ElementsAre(3, -1, -1));
}

TEST(Compositors, TemplatesAccumulateUntilCleared)
{
    effects::GlobalComp global;
    global.addTemplate(EffectPtr(new Template));
    global.addTemplate(EffectPtr(new Template));
    EXPECT_EQ(2u, compose(global, nullptr, cutsOf({1})).effects.size());
    // Only clearTemplates empties the list; further addTemplate calls accumulate.
    global.clearTemplates();
    global.addTemplate(EffectPtr(new Template));
    EXPECT_EQ(1u, compose(global, nullptr, cutsOf({1})).effects.size());
}

// ---------------------------------------------------------------------------

struct PeakCase {
    const char* label;
    std::vector<Sample> samples;
    float rate;
    std::vector<float> expected;
};

TEST(PickMusicPeaks, KeepsTheStrongestLocalMaximaInTimeOrder)
{
    const std::vector<Sample> four = samplesOf({{0.0f, 0.3f}, {0.5f, 0.8f}, {0.6f, 0.7f}, {1.2f, 0.9f}});
    // The kept counts fit rate × span / 60: 45 × 1.2 / 60 = 0.9 keeps one, 150 × 1.2 / 60 = 3
    // keeps three, 20 × 6 / 60 = 2 keeps the two strongest. Maxima 0.2 s apart both count, while
    // 0.6 s, within 0.2 s of the stronger 0.5 s, is dropped.
    const PeakCase cases[] = {
        {"45 a minute over 1.2 s keeps one", four, 45, {1.2f}},
        {"150 a minute keeps all three maxima", four, 150, {0.0f, 0.5f, 1.2f}},
        {"one sample is one peak", samplesOf({{4.0f, 0.1f}}), 45, {4.0f}},
        {"a rise within the window is one peak", samplesOf({{1.0f, 0.2f}, {1.1f, 0.4f}, {1.15f, 0.6f}}), 1000,
         {1.15f}},
        {"maxima apart by the window both count", samplesOf({{1.0f, 0.5f}, {1.2f, 0.6f}}), 1000, {1.0f, 1.2f}},
        {"the strongest are kept, not the first",
         samplesOf({{0, 0.2f}, {1, 0.1f}, {2, 0.3f}, {3, 0.1f}, {4, 0.9f}, {5, 0.1f}, {6, 0.8f}}), 20, {4, 6}},
        {"no samples", {}, 45, {}},
    };
    for (const PeakCase& c : cases) {
        Host host(musicProject(c.samples));
        // A sentinel peak that must be gone afterwards, showing the list is replaced rather than
        // appended to.
        std::vector<effects::Peak> peaks{{99, 99}};
        // Kind 4 reads the cut candidates; 0.2 s is the window within which only one maximum
        // survives.
        effects::pickMusicPeaks(host.appInfo(), 4, c.rate, 0.2f, peaks);
        EXPECT_EQ(c.expected, timesOf(peaks)) << c.label;
    }
}

TEST(PickMusicPeaks, JittersEveryValueByLessThanAThousandthFromTheGenerator)
{
    Host host(musicProject(samplesOf({{1, 0.5f}, {1.1f, 0.25f}, {3, 0.5f}})));
    // Reseeding before and after lets the test replay the exact draws the call consumed.
    crt::srand(41);
    std::vector<effects::Peak> peaks;
    effects::pickMusicPeaks(host.appInfo(), 4, 1000, 0.2f, peaks);
    const int next = crt::rand();

    crt::srand(41);
    const int draws[] = {crt::rand(), crt::rand(), crt::rand()};
    ASSERT_EQ(2u, peaks.size());
    // Every sample takes one draw, even the dropped 1.1 s one, so the second peak carries the
    // third draw.
    EXPECT_EQ(static_cast<float>(0.5f + draws[0] * 3.051851e-8), peaks[0].strength);
    EXPECT_EQ(static_cast<float>(0.5f + draws[2] * 3.051851e-8), peaks[1].strength);
    // The scale keeps a draw's jitter under a thousandth of a strength.
    EXPECT_LT(peaks[0].strength - 0.5f, 0.001f);
    // The draw after the call equals the fourth from the seed, so the call drew exactly once per
    // sample.
    EXPECT_EQ(crt::rand(), next) << "one draw per sample";
}

TEST(PickMusicPeaks, ReadsTheSeriesOfItsKind)
{
    const std::vector<Sample> one = samplesOf({{1, 0.5f}});
    const std::vector<Sample> two = samplesOf({{2, 0.5f}});
    const std::vector<Sample> three = samplesOf({{3, 0.5f}});
    const struct {
        int kind;
        float expected;
    } cases[] = {{4, 1}, {8, 2}, {0, 2}, {12, 2}, {16, 3}};
    for (const auto& c : cases) {
        Host host(musicProject(one, two, three));
        std::vector<effects::Peak> peaks;
        effects::pickMusicPeaks(host.appInfo(), c.kind, 45, 0.2f, peaks);
        EXPECT_EQ(std::vector<float>{c.expected}, timesOf(peaks)) << "kind " << c.kind;
    }
}

TEST(PickMusicPeaks, HostFailuresGiveNoPeaks)
{
    const struct {
        const char* label;
        std::function<void(TestHost&)> plant;
    } cases[] = {
        {"no media data", [](TestHost& h) { h.failCall("IKXAppInfo::GetMediaData", E_FAIL); }},
        {"null media data", [](TestHost& h) { h.returnNull("IKXAppInfo::GetMediaData"); }},
        {"no music data", [](TestHost& h) { h.failCall("IKXMediaData::GetMusicDPHandle", E_FAIL); }},
        {"null music data", [](TestHost& h) { h.returnNull("IKXMediaData::GetMusicDPHandle"); }},
        {"no series", [](TestHost& h) { h.returnNull("IMusicData::cutCandidates"); }},
        {"a negative count", [](TestHost& h) { h.overrideCount("ITimedData::sampleCount", -3); }},
        {"a count beyond reason", [](TestHost& h) { h.overrideCount("ITimedData::sampleCount", 1 << 30); }},
    };
    for (const auto& c : cases) {
        Host host(musicProject(samplesOf({{1, 0.5f}, {3, 0.9f}})));
        c.plant(host.host);
        std::vector<effects::Peak> peaks;
        effects::pickMusicPeaks(host.appInfo(), 4, 45, 0.2f, peaks);
        EXPECT_THAT(peaks, IsEmpty()) << c.label;
    }
    // A null application still clears a list that held a peak beforehand.
    std::vector<effects::Peak> peaks{{1, 1}};
    effects::pickMusicPeaks(nullptr, 4, 45, 0.2f, peaks);
    EXPECT_THAT(peaks, IsEmpty()) << "no application";
}

// ---------------------------------------------------------------------------

TEST(DecayComp, PlacesAClonePerPeakNotBeforeTheFirstCut)
{
    Host host(musicProject(samplesOf({{0.3f, 0.5f}, {1.0f, 0.9f}})));
    effects::DecayComp decay;
    EffectPtr model(new Template);
    decay.addTemplate(model);
    // One cut from 0.5 s, after the 0.3 s peak.
    std::vector<TimeSlot> cuts = {TimeSlot(0.5f, 10, 0)};
    Placed placed = compose(decay, host.appInfo(), cuts);
    // 45 a minute over the 0.7 s between the samples keeps only the 1.0 s peak.
    ASSERT_EQ(1u, placed.effects.size()) << "45 a minute over 0.7 s keeps the stronger peak";
    EXPECT_NE(model, placed.effects[0]) << "a clone";
    EXPECT_TRUE(dynamic_cast<Template*>(placed.effects[0].get()));
    // With no length of its own the clone lasts 1 s from its peak.
    EXPECT_THAT(placed.ranges, ElementsAre(FloatPair(1.0f, 2.0f)));
    EXPECT_THAT(placed.clips, ElementsAre(-1));

    Host early(musicProject(samplesOf({{0.3f, 0.5f}})));
    placed = compose(decay, early.appInfo(), cuts);
    // A peak before the first cut is moved to that cut's start.
    EXPECT_THAT(placed.ranges, ElementsAre(FloatPair(0.5f, 1.5f))) << "the default length from the first cut";
}

struct DecayCase {
    const char* label;
    float length;
    float peakFraction;
    bool scaleByStrength;
    bool envelope;
    FloatPair range;
    // (level, time in 100-ns units, interpolate)
    std::vector<std::tuple<float, REFERENCE_TIME, bool>> levels;
};

// One peak at 10 s of strength 0.6; level key times are relative to the effect's start, in 100-ns
// units. A length of 2 with a 0.25 share starts 0.5 s before the peak, at 9.5. The level peaks at
// 1, or at the strength when scaled by it; envelope decides whether the later keys interpolate. A
// share of 0 puts the peak at the start, and a share above 1 is treated as 1.
TEST(DecayComp, KeysTheLevelUpToThePeakAndDownToTheEnd)
{
    const DecayCase cases[] = {
        {"a quarter before the peak", 2.0f, 0.25f, false, true, {9.5f, 11.5f},
         {{0.0f, 0, false}, {1.0f, 5000000, true}, {0.0f, 20000000, true}}},
        {"the level is the strength", 2.0f, 0.25f, true, false, {9.5f, 11.5f},
         {{0.0f, 0, false}, {0.6f, 5000000, false}, {0.0f, 20000000, false}}},
        {"the peak at the start", 1.0f, 0.0f, false, true, {10.0f, 11.0f},
         {{1.0f, 0, false}, {0.0f, 10000000, true}}},
        {"a share above 1 is the whole length", 1.0f, 3.0f, false, false, {9.0f, 10.0f},
         {{0.0f, 0, false}, {1.0f, 10000000, false}, {0.0f, 10000000, false}}},
    };
    for (const DecayCase& c : cases) {
        Host host(musicProject(samplesOf({{10.0f, 0.6f}})));
        effects::DecayComp decay;
        decay.addTemplate(EffectPtr(new Decay(c.length, c.peakFraction, c.scaleByStrength, c.envelope)));
        Placed placed = compose(decay, host.appInfo(), cutsOf({30}));
        ASSERT_EQ(1u, placed.effects.size()) << c.label;
        EXPECT_THAT(placed.ranges[0], ::testing::Pair(FloatNear(c.range.first, 1e-6f), FloatNear(c.range.second, 1e-6f)))
            << c.label;
        const auto& placedDecay = dynamic_cast<const Decay&>(*placed.effects[0]);
        ASSERT_EQ(1u, placedDecay.strengthKeys().size()) << c.label;
        // Near rather than equal, because the strength carries the generator's jitter of under a
        // thousandth.
        EXPECT_NEAR(0.6f, placedDecay.strengthKeys()[0].value, 0.001f) << c.label;
        ASSERT_EQ(c.levels.size(), placedDecay.levelKeys().size()) << c.label;
        for (size_t i = 0; i < c.levels.size(); ++i) {
            const ParamKey<float>& key = placedDecay.levelKeys()[i];
            EXPECT_NEAR(std::get<0>(c.levels[i]), key.value, 0.001f) << c.label << " key " << i;
            EXPECT_EQ(std::get<1>(c.levels[i]), key.time) << c.label << " key " << i;
            EXPECT_EQ(std::get<2>(c.levels[i]), key.interpolate) << c.label << " key " << i;
        }
    }
}

TEST(DecayComp, PicksTemplatesInTurnOrFromTheGenerator)
{
    const std::vector<Sample> peaks = samplesOf({{1, 0.5f}, {3, 0.5f}, {5, 0.5f}, {7, 0.5f}});
    std::vector<EffectPtr> models;
    for (float length : {1.0f, 2.0f, 3.0f})
        models.emplace_back(new Decay(length, 0, false, false));
    auto lengthsOf = [](const Placed& placed) {
        std::vector<float> lengths;
        for (const FloatPair& range : placed.ranges)
            lengths.push_back(range.second - range.first);
        return lengths;
    };

    Host inTurnHost(musicProject(peaks));
    effects::DecayComp inTurn;
    for (const EffectPtr& model : models)
        inTurn.addTemplate(model);
    // In turn, four peaks take the 1, 2 and 3 s templates and wrap back to the first.
    EXPECT_EQ((std::vector<float>{1, 2, 3, 1}), lengthsOf(compose(inTurn, inTurnHost.appInfo(), cutsOf({10}))));

    Host randomHost(musicProject(peaks));
    DecayAtRandom atRandom;
    for (const EffectPtr& model : models)
        atRandom.addTemplate(model);
    crt::srand(5);
    Placed placed = compose(atRandom, randomHost.appInfo(), cutsOf({10}));
    crt::srand(5);
    // The first four draws are the per-sample jitters; then each peak draws once and rand() % 3
    // picks the template, whose index + 1 is its length.
    for (int jitter = 0; jitter < 4; ++jitter)
        crt::rand();
    std::vector<float> expected;
    for (int peak = 0; peak < 4; ++peak)
        expected.push_back(static_cast<float>(crt::rand() % 3 + 1));
    EXPECT_EQ(expected, lengthsOf(placed));
}

TEST(DecayParam, KeysOnlyValuesFrom0To1)
{
    Decay decay(1, 0, false, false);
    const float values[] = {-0.1f, 0.0f, 0.5f, 1.0f, 1.2f};
    for (float value : values) {
        decay.addLevelKey(value, 0.5f, true);
        decay.setStrengthKey(value, 0.5f, true);
    }
    // -0.1 and 1.2 are refused, so three of the five values are kept as level keys and three as
    // strength keys.
    ASSERT_EQ(3u, decay.levelKeys().size());
    EXPECT_EQ(0.0f, decay.levelKeys()[0].value);
    EXPECT_EQ(1.0f, decay.levelKeys()[2].value);
    EXPECT_EQ(3u, decay.strengthKeys().size());
    decay.addLevelKey(0.3f, 0.0f, true);
    // A level key at time 0 replaces the whole list and never interpolates, whatever flag is
    // passed.
    ASSERT_EQ(1u, decay.levelKeys().size()) << "a key at 0 starts the list anew";
    EXPECT_FALSE(decay.levelKeys()[0].interpolate);
}

// ---------------------------------------------------------------------------

TEST(OneOffComp, PlacesTheSharedTemplatesFromTheSecondOnInTurn)
{
    // The one-off compositor reads the events series; a rate of 1000 a minute keeps all four
    // peaks.
    Host host(musicProject({}, samplesOf({{1, 0.5f}, {3, 0.5f}, {5, 0.5f}, {7, 0.5f}})));
    OneOffInTurn oneOff;
    oneOff.setRate(1000);
    const EffectPtr models[] = {impulse(0.5f), EffectPtr(new Template), impulse(1.5f)};
    for (const EffectPtr& model : models)
        oneOff.addTemplate(model);
    Placed placed = compose(oneOff, host.appInfo(), cutsOf({10}));
    // The shared templates themselves are placed, not clones, in turn starting from the second: 1,
    // 2, 0, 1.
    EXPECT_THAT(placed.effects, ElementsAre(models[1], models[2], models[0], models[1]));
    // The impulses last their own 1.5 and 0.5 s; Template has none and gets 0.2 s.
    EXPECT_THAT(placed.ranges, ElementsAre(FloatPair(1, 1.2f), FloatPair(3, 4.5f), FloatPair(5, 5.5f),
                                           FloatPair(7, 7.2f)))
        << "an impulse's own length, else 0.2 s";
    EXPECT_THAT(placed.clips, ElementsAre(-1, -1, -1, -1));
}

TEST(OneOffComp, PicksAtRandomAtItsRateByDefault)
{
    Host host(musicProject({}, samplesOf({{1, 0.5f}, {3, 0.5f}, {5, 0.5f}, {7, 0.5f}})));
    effects::OneOffComp oneOff;
    const EffectPtr models[] = {impulse(0.5f), impulse(0.5f), EffectPtr()};
    for (const EffectPtr& model : models)
        oneOff.addTemplate(model);
    crt::srand(9);
    Placed placed = compose(oneOff, host.appInfo(), cutsOf({10}));

    // 30 a minute over 6 s keeps three peaks; an empty template places nothing.
    crt::srand(9);
    // The four jitter draws come first; then every peak draws one template, and the null third
    // template places nothing while still using its draw.
    for (int jitter = 0; jitter < 4; ++jitter)
        crt::rand();
    EffectParamList expected;
    for (int peak = 0; peak < 3; ++peak)
        if (const EffectPtr& model = models[crt::rand() % 3])
            expected.push_back(model);
    EXPECT_EQ(expected, placed.effects);
}

} // namespace
