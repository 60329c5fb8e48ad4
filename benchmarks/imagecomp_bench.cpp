// The pan-and-zoom compositor over a production of pictures that all show one
// valid PNG of 16384 x 8192 (the largest picture the imaging layer takes, a
// few hundred kilobytes as a file): the picture's size is asked for each of
// its references. Reports the process's peak resident memory so far.
#include "benchmarks/peakmemory.h"
#include "host/testhost.h"
#include "sequencing/imagecomp.h"
#include "tests/platform/picturefiles.h"

#include <benchmark/benchmark.h>


#include <memory>
#include <string>

namespace {

constexpr uint32_t kBombWidth = 16384;
constexpr uint32_t kBombHeight = 8192;
constexpr float kSlotLength = 3.0f;

Project picturesOf(const std::string& file, int references)
{
    Project project;
    project.file = "bench.json";
    for (int i = 0; i < references; ++i) {
        Medium medium;
        medium.type = MediumType::Picture;
        medium.file = medium.path = file;
        medium.id = i + 1;
        project.media.push_back(medium);
    }
    project.preferences.seed = 17;
    project.video = defaultVideoFormat();
    project.audio = defaultAudioFormat();
    return project;
}

// One compose call's host, compositor and work lists.
struct Run {
    Run(const Project& project, const WorkLists& slots) : host(project), lists(slots) {}
    ~Run() { setInterfaceFactory(nullptr); }

    TestHost host;
    effects::ImageComp comp;
    WorkLists lists;
};

void BM_ComposePicturesOfOneLargeFile(benchmark::State& state)
{
    ScratchFolder folder;
    const std::string file = folder.path("large.png");
    writeFlatPng(file, kBombWidth, kBombHeight);
    const int references = static_cast<int>(state.range(0));
    const Project project = picturesOf(file, references);
    WorkLists slots;
    for (int i = 0; i < references; ++i) {
        slots.cutSegments.emplace_back(static_cast<float>(i) * kSlotLength, kSlotLength, i);
        slots.sourceSelections.emplace_back(0.0f, kSlotLength, i);
        slots.sourceSelections.back().isPicture = true;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Run>(project, slots);
        state.ResumeTiming();
        run->comp.compose(run->host.appInfo(), run->lists);
        state.PauseTiming();
        if (run->lists.placedEffects.size() != static_cast<size_t>(references))
            state.SkipWithError("a picture got no effect");
        run.reset();
        state.ResumeTiming();
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_ComposePicturesOfOneLargeFile)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
