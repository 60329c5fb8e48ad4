// The cut-based engine's selectors through the test host, at one size and at
// twice that size:
//   - the cut walk over an hour (and two hours) of music at 120 beats per
//     minute with a scored cut candidate every 0.1 s, a beat pattern of 1 to 4
//     beats and a length factor rising with the intensity, then the speed
//     factors of the segments;
//   - picture scoring of 1,000 pictures choosing 200 (and 2,000 choosing 400):
//     160 x 120 JPEG files of coloured squares, one in fifty marked by the
//     host, each loaded and thumbnailed, then the dynamic programme.
// Every host call goes through the test host, which logs it: its share is part
// of the times and of the memory. Each benchmark reports the most heap memory
// one run took above what was held before it (`run_heap_MiB`: everything
// allocated through operator new, the host's call log included; the image
// libraries' own buffers are not), and the process's peak resident memory so
// far (`peak_MiB`); run one benchmark and size at a time
// (--benchmark_filter=CutWalk/3600$) to read its own peak.
#include "benchmarks/peakmemory.h"
#include "host/testhost.h"
#include "hostapi/hostrefs.h"
#include "selection/cutpointselector.h"
#include "selection/smartpic.h"
#include "tests/platform/picturefiles.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace {

// Heap bytes held now, and the most held since the last reset.
std::atomic<size_t> heapNow{0};
std::atomic<size_t> heapPeak{0};

void noteAllocation(void* block)
{
    const size_t now = heapNow += malloc_usable_size(block);
    size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}

// Out of line: the compiler takes a block that operator delete frees for one
// from the library's operator new, which free must not take.
[[gnu::noinline]] void release(void* block)
{
    heapNow -= malloc_usable_size(block);
    std::free(block);
}

} // namespace

void* operator new(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    noteAllocation(block);
    return block;
}

void operator delete(void* block) noexcept
{
    if (block)
        release(block);
}

void operator delete(void* block, size_t) noexcept
{
    operator delete(block);
}

namespace {

// Measures the heap one run takes above what was held when it started.
class RunHeap {
public:
    void start()
    {
        base = heapNow.load();
        heapPeak = base;
    }
    void stop() { most = std::max(most, heapPeak.load() - base); }
    void report(benchmark::State& state) const
    {
        state.counters["run_heap_MiB"] = static_cast<double>(most) / (1024.0 * 1024.0);
    }

private:
    size_t base = 0;
    size_t most = 0;
};

constexpr float kCandidateSpacing = 0.1f;
constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 120;

// A deterministic spread of values in [0, 1).
float spread(int i, int salt)
{
    return static_cast<float>((i * 7919 + salt * 104729) % 1000) / 1000.0f;
}

Project musicProject(float seconds)
{
    Project project;
    project.file = "bench.json";
    project.music.sources = {"/music/song.mp3"};
    project.music.length = seconds;
    project.music.tempo = {{0, 120}, {seconds, 120}};
    const int candidates = static_cast<int>(seconds / kCandidateSpacing);
    for (int i = 0; i <= candidates; ++i)
        project.music.cutCandidates.push_back({static_cast<float>(i) * kCandidateSpacing, spread(i, 1)});
    for (int second = 0; second <= static_cast<int>(seconds); ++second)
        project.music.intensity.push_back({static_cast<float>(second), spread(second, 2)});
    project.video = defaultVideoFormat();
    project.audio = defaultAudioFormat();
    return project;
}

void BM_CutWalk(benchmark::State& state)
{
    const Project project = musicProject(static_cast<float>(state.range(0)));
    size_t segmentCount = 0;
    RunHeap heap;
    for (auto _ : state) {
        // A fresh host a run, so that no run pays for the log of the last.
        state.PauseTiming();
        auto host = std::make_unique<TestHost>(project);
        MusicDataRef music;
        music.reset(hostObject<IMusicData>(host->mediaDataHandle(&IKXMediaData::GetMusicDPHandle)));
        state.ResumeTiming();
        heap.start();
        constr::CutPointSelector selector;
        selector.setSources(music, VideoDataRef());
        selector.setBeatPattern({2, 1, 1, 4});
        selector.setLengthFactors({{0, 1.5f}, {1, 0.75f}});
        std::vector<TimeSlot> segments;
        selector.computeCutPoints(segments, 0);
        std::vector<float> factors;
        selector.speedFactors(segments, factors);
        segmentCount = segments.size();
        benchmark::DoNotOptimize(factors.data());
        heap.stop();
        state.PauseTiming();
        music.reset(nullptr);
        host.reset();
        state.ResumeTiming();
    }
    state.counters["segments"] = static_cast<double>(segmentCount);
    heap.report(state);
    reportPeakMemoryOfSize(state);
}
BENCHMARK(BM_CutWalk)->Arg(3600)->Arg(7200)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Squares of 20 pixels in two colours that vary with the picture.
Bytes pictureFile(int index)
{
    JpegPicture picture(kPictureWidth, kPictureHeight, 3);
    const uint8_t first[3] = {static_cast<uint8_t>(index * 37), static_cast<uint8_t>(index * 91),
                              static_cast<uint8_t>(index * 53)};
    const uint8_t second[3] = {static_cast<uint8_t>(255 - index * 11), static_cast<uint8_t>(index * 5),
                               static_cast<uint8_t>(128 + index * 3)};
    const int size = 10 + index % 20;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            for (int channel = 0; channel < 3; ++channel)
                picture.samples.push_back((x / size + y / size) % 2 ? first[channel] : second[channel]);
    return encodeJpeg(picture);
}

struct PictureSet {
    explicit PictureSet(int count)
    {
        project.file = "bench.json";
        for (int i = 0; i < count; ++i) {
            const std::string name = std::to_string(i) + ".jpg";
            folder.write(name, pictureFile(i));
            Medium medium;
            medium.type = MediumType::Picture;
            medium.file = medium.path = folder.path(name);
            medium.id = i + 1;
            medium.motionMode = i % 50 == 0 ? 3 : 0;
            project.media.push_back(medium);
            notes.push_back({medium.file, i});
        }
        project.video = defaultVideoFormat();
        project.audio = defaultAudioFormat();
    }

    ScratchFolder folder;
    Project project;
    std::vector<PictureNote> notes;
};

void BM_ScorePictures(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    PictureSet pictures(count);
    std::vector<int> chosen;
    RunHeap heap;
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<TestHost>(pictures.project);
        state.ResumeTiming();
        heap.start();
        {
            SmartPic scorer;
            scorer.selectPictures(chosen, count / 5, pictures.notes, host->appInfo());
        }
        benchmark::DoNotOptimize(chosen.data());
        heap.stop();
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
    state.counters["chosen"] = static_cast<double>(chosen.size());
    heap.report(state);
    reportPeakMemoryOfSize(state);
}
BENCHMARK(BM_ScorePictures)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNCubed);

} // namespace

BENCHMARK_MAIN();
