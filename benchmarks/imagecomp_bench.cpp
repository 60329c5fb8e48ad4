// The pan-and-zoom compositor over a production of pictures that all show one
// valid PNG of 16384 x 8192 (the largest picture the imaging layer takes, a
// few hundred kilobytes as a file): the picture's size is asked for each of
// its references. Reports the process's peak resident memory so far.
#include "host/testhost.h"
#include "sequencing/imagecomp.h"
#include "tests/platform/picturefiles.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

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

// One compose call's host, compositor and out lists.
struct Run {
    explicit Run(const Project& project) : host(project) {}
    ~Run() { setInterfaceFactory(nullptr); }

    TestHost host;
    effects::ImageComp comp;
    EffectParamList placed;
    std::vector<FloatPair> ranges;
    std::vector<int> clips;
};

void BM_ComposePicturesOfOneLargeFile(benchmark::State& state)
{
    ScratchFolder folder;
    const std::string file = folder.path("large.png");
    writeFlatPng(file, kBombWidth, kBombHeight);
    const int references = static_cast<int>(state.range(0));
    const Project project = picturesOf(file, references);
    std::vector<TimeSlot> cuts;
    std::vector<TimeSlot> selections;
    for (int i = 0; i < references; ++i) {
        cuts.emplace_back(static_cast<float>(i) * kSlotLength, kSlotLength, i);
        selections.emplace_back(0.0f, kSlotLength, i);
        selections.back().isPicture = true;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Run>(project);
        state.ResumeTiming();
        run->comp.compose(run->host.appInfo(), cuts, selections, run->placed, run->ranges, run->clips);
        state.PauseTiming();
        if (run->placed.size() != static_cast<size_t>(references))
            state.SkipWithError("a picture got no effect");
        run.reset();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ComposePicturesOfOneLargeFile)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
