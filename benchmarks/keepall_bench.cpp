// Keep-all productions through the test host: media of which four in five are
// videos of ten shots and one in five a picture, with transitions at the
// joints of long shots and one effect over the whole production. Each run
// constructs the production to a one-hour target, then writes the timeline;
// the second pair takes the whole material as its target, the last run
// shuffles the material fully. Every host call goes
// through the test host (which keeps no call log): its share is part of the times. Each
// benchmark reports the process's peak resident memory so far; run one size at
// a time (--benchmark_filter=/1000$) to read a size's own peak.
#include "benchmarks/peakmemory.h"
#include "host/testhost.h"
#include "platform/comobject.h"
#include "platform/comptr.h"
#include "platform/des.h"
#include "style/fullreelstylesbase.h"
#include "tests/style/timelineparts.h"

#include <benchmark/benchmark.h>


#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kShotsPerVideo = 10;
constexpr float kOneHour = 3600.0f;

// A style with one-second transitions and a global effect.
class BenchStyle : public FullreelStylesBase {
public:
    BenchStyle()
    {
        transitionLength = 1.0f;
        transitions = {fadeTransition()};
        globalEffects = {namedEffect("GRAY")};
    }
};

// Shots of 1.2 to 5.7 s: long enough for a transition at most joints.
Medium video(int index)
{
    Medium medium;
    medium.file = medium.path = "/clips/" + std::to_string(index) + ".mp4";
    float at = 0;
    for (int shot = 0; shot < kShotsPerVideo; ++shot) {
        if (shot > 0)
            medium.shots.push_back(at);
        medium.slices.push_back(SliceData{at, at, {0.5f, 0.1f}, {}, {}});
        at += 1.2f + static_cast<float>((index * 7 + shot * 3) % 10) * 0.5f;
    }
    medium.duration = medium.end = at;
    medium.usable = {{0, at}};
    return medium;
}

Medium picture(int index)
{
    Medium medium;
    medium.type = MediumType::Picture;
    medium.file = medium.path = "/pictures/" + std::to_string(index) + ".png";
    return medium;
}

enum class Target { OneHour, WholeMaterial, OneHourShuffled };

Project project(int media, Target target)
{
    Project made;
    made.file = "bench.json";
    for (int i = 0; i < media; ++i)
        made.media.push_back(i % 5 == 4 ? picture(i) : video(i));
    for (size_t i = 0; i < made.media.size(); ++i)
        made.media[i].id = static_cast<LONG>(i) + 1;
    made.music.sources = {"/music/song.mp3"};
    made.music.length = kOneHour;
    for (int step = 0; step <= 7200; ++step)
        made.music.intensity.push_back({static_cast<float>(step) * 0.5f, static_cast<float>(step % 17) / 16.0f});
    made.preferences.flags = target == Target::WholeMaterial ? 0u : kPrefUserLength;
    if (target == Target::OneHourShuffled) {
        made.preferences.flags |= kPrefShuffleGiven;
        made.preferences.shuffle = 1.0;
    }
    made.preferences.userLength = kOneHour;
    made.preferences.seed = 17;
    made.video = defaultVideoFormat();
    made.audio = defaultAudioFormat();
    return made;
}

// A host, and a style that has prepared nothing yet.
struct Session {
    explicit Session(const Project& project) : host(project)
    {
        createComObject<CComObject<BenchStyle>>(nullptr, IID_IKXStyle, reinterpret_cast<void**>(&style));
        style->Initialize();
    }
    ~Session()
    {
        style.Release();
        setInterfaceFactory(nullptr);
    }

    void construct()
    {
        if (style->ConstructVelvra(host.appInfo(), nullptr) != S_OK)
            throw std::runtime_error("the construction failed");
    }
    CComPtr<IAMTimeline> write()
    {
        CComPtr<IAMTimeline> timeline;
        LONG preview = 0;
        style->SetTimelineFormat(host.project().video, host.project().audio);
        if (style->ProcessVelvraTimeLine(host.appInfo(), &timeline, &preview) != S_OK)
            throw std::runtime_error("the timeline was not written");
        return timeline;
    }

    TestHost host;
    CComPtr<IKXStyle> style;
};

void construct(benchmark::State& state, Target target)
{
    const Project material = project(static_cast<int>(state.range(0)), target);
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>(material);
        state.ResumeTiming();
        session->construct();
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    reportPeakMemoryOfSize(state);
}

void write(benchmark::State& state, Target target)
{
    Session session(project(static_cast<int>(state.range(0)), target));
    session.construct();
    for (auto _ : state) {
        CComPtr<IAMTimeline> timeline = session.write();
        state.PauseTiming();
        timeline.Release();
        state.ResumeTiming();
    }
    reportPeakMemoryOfSize(state);
}

void BM_ConstructOneHour(benchmark::State& state)
{
    construct(state, Target::OneHour);
}
BENCHMARK(BM_ConstructOneHour)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

void BM_WriteOneHour(benchmark::State& state)
{
    write(state, Target::OneHour);
}
BENCHMARK(BM_WriteOneHour)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

void BM_ConstructWholeMaterial(benchmark::State& state)
{
    construct(state, Target::WholeMaterial);
}
BENCHMARK(BM_ConstructWholeMaterial)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

void BM_WriteWholeMaterial(benchmark::State& state)
{
    write(state, Target::WholeMaterial);
}
BENCHMARK(BM_WriteWholeMaterial)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

void BM_ConstructOneHourShuffled(benchmark::State& state)
{
    construct(state, Target::OneHourShuffled);
}
BENCHMARK(BM_ConstructOneHourShuffled)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

} // namespace

BENCHMARK_MAIN();
