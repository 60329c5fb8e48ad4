// Lays out and writes a production description of N clips (a transition at
// every joint, one effect on every clip) as an editing timeline, and saves the
// written timeline as an XML timeline file's text. Each benchmark reports the
// process's peak resident memory so far; run one size at a time
// (--benchmark_filter=/10000) to read a size's own peak.
#include "benchmarks/peakmemory.h"
#include "platform/comptr.h"
#include "platform/timelinexml.h"
#include "tests/timeline/testeffect.h"
#include "timeline/description.h"

#include <benchmark/benchmark.h>


#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr float kClipLength = 4.0f;
// One second of overlap at each joint.
constexpr float kClipStep = 3.0f;

// As the timeline builder leaves it: the clips on the first track in
// production order, the transitions on the last.
std::unique_ptr<destl::TimeLine> makeDescription(int clips)
{
    destl::Track clipTrack;
    destl::Track transitionTrack;
    destl::TransParam fade(destl::TransParam::FADE);
    BlurEffect blur(2.0f);
    for (int i = 0; i < clips; ++i) {
        float start = static_cast<float>(i) * kClipStep;
        destl::SrcClip clip(std::string("clip") + std::to_string(i % 10) + ".avi", 0, kClipLength, start,
                            start + kClipLength);
        clip.setKind(destl::kVideoClip);
        clip.setOrder(i);
        clip.setUserId(i + 1);
        destl::VideoEffect effect;
        effect.setStart(start);
        effect.setStop(start + kClipLength);
        effect.setParam(blur);
        clip.addEffect(effect);
        clipTrack.addClip(clip);
        if (i > 0) {
            destl::VideoEffect transition;
            transition.setStart(start);
            transition.setStop(start + kClipLength - kClipStep);
            transition.setParam(fade);
            transitionTrack.addEffect(transition);
        }
    }
    destl::Composition composition;
    composition.addTrack(clipTrack);
    composition.addTrack(transitionTrack);
    auto description = std::make_unique<destl::TimeLine>();
    description->addVideoComposition(composition);
    KX_VIDEO_FORMAT format{};
    format.width = 1280;
    format.height = 720;
    format.frameRate = 25.0f;
    description->setTimelineFormat(format, KX_AUDIO_FORMAT{48000, 2, 16});
    return description;
}

CComPtr<IAMTimeline> write(destl::TimeLine& description)
{
    CComPtr<IAMTimeline> timeline;
    if (FAILED(description.buildDES(&timeline, false)))
        throw std::runtime_error("the description was not written");
    return timeline;
}

void BM_LayOutDescription(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<destl::TimeLine> description = makeDescription(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        description->prepare();
        state.PauseTiming();
        description.reset();
        state.ResumeTiming();
    }
    reportPeakMemoryOfSize(state);
}
BENCHMARK(BM_LayOutDescription)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_WriteDescription(benchmark::State& state)
{
    std::unique_ptr<destl::TimeLine> description = makeDescription(static_cast<int>(state.range(0)));
    description->prepare();
    for (auto _ : state) {
        CComPtr<IAMTimeline> timeline = write(*description);
        state.PauseTiming();
        timeline.Release();
        state.ResumeTiming();
    }
    reportPeakMemoryOfSize(state);
}
BENCHMARK(BM_WriteDescription)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_SaveWrittenTimeline(benchmark::State& state)
{
    std::unique_ptr<destl::TimeLine> description = makeDescription(static_cast<int>(state.range(0)));
    description->prepare();
    CComPtr<IAMTimeline> timeline = write(*description);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string xml;
        if (FAILED(saveTimelineXml(timeline, xml)))
            state.SkipWithError("the timeline was not saved");
        bytes = xml.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    reportPeakMemoryOfSize(state);
}
BENCHMARK(BM_SaveWrittenTimeline)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
