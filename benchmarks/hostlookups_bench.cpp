// The test host's look-ups that a construction makes for every medium: a
// source of the source list by its index, and a medium of the video data
// processor by its index. Each takes the same time whatever the number of
// media (the complexity fit says o1).
#include "host/testhost.h"
#include "platform/comptr.h"

#include <benchmark/benchmark.h>

namespace {

Project projectOf(int media)
{
    Project project;
    project.file = "bench.json";
    for (int i = 0; i < media; ++i) {
        Medium medium;
        medium.file = medium.path = "/clips/" + std::to_string(i) + ".mp4";
        medium.id = i + 1;
        medium.duration = medium.end = 10;
        medium.usable = {{0, 10}};
        medium.slices = {SliceData{0, 5, {0.5f, 0.1f}, {1, 2}, {}}, SliceData{5, 10, {0.4f, 0.2f}, {3, 4}, {}}};
        project.media.push_back(medium);
    }
    project.video = defaultVideoFormat();
    project.audio = defaultAudioFormat();
    return project;
}

// Media in a scattered order, so that no look-up profits from the one before.
int nextMedium(int medium, int media)
{
    return (medium + 7919) % media;
}

void BM_SourceByIndex(benchmark::State& state)
{
    const int media = static_cast<int>(state.range(0));
    TestHost host(projectOf(media));
    CComPtr<ISourceList> list;
    host.appInfo()->QueryInterface(IID_ISourceList, reinterpret_cast<void**>(&list));
    int medium = 0;
    for (auto _ : state) {
        CComPtr<IKXMediaSource> source;
        list->getSource(3, medium, &source);
        benchmark::DoNotOptimize(source.p);
        medium = nextMedium(medium, media);
    }
    list.Release();
    host.teardown();
    state.SetComplexityN(media);
}
BENCHMARK(BM_SourceByIndex)->RangeMultiplier(4)->Range(1000, 64000)->Complexity(benchmark::o1);

void BM_MediumByIndex(benchmark::State& state)
{
    const int media = static_cast<int>(state.range(0));
    TestHost host(projectOf(media));
    IVideoData* video = hostObject<IVideoData>(host.mediaDataHandle(&IKXMediaData::GetVideoDPHandle));
    int medium = 0;
    for (auto _ : state) {
        video->selectSource(medium);
        benchmark::DoNotOptimize(video->isVideoSource(medium) ? video->sourceId() : 0);
        medium = nextMedium(medium, media);
    }
    video->release();
    host.teardown();
    state.SetComplexityN(media);
}
BENCHMARK(BM_MediumByIndex)->RangeMultiplier(4)->Range(1000, 64000)->Complexity(benchmark::o1);

} // namespace

BENCHMARK_MAIN();
