// Titles: one text object rendering the same title a thousand times, as a host
// does when the user edits the title's text; the credits typed out from a text
// of thousands of characters; and the animation reader measuring a 4 MiB
// animation file. The renders read a deliverable's own style folder from the
// build (its description, its animation with the element pictures, its sound)
// and write the timeline each time. Each benchmark reports the process's peak
// resident memory so far; run one at a time (--benchmark_filter=Render,
// =Typewriter/32000 or =Measure) to read its own peak.
#include "benchmarks/peakmemory.h"
#include "platform/comptr.h"
#include "platform/des.h"
#include "platform/widestring.h"
#include "tests/support/scopedregistry.h"
#include "tests/support/scopedtempdir.h"
#include "tests/titles/animationwriter.h"
#include "tests/titles/testtext.h"
#include "titles/animreader.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

constexpr int kRenders = 1000;
constexpr size_t kAnimationBytes = 4u << 20;

void BM_RenderTitleThousandTimes(benchmark::State& state)
{
    const ScopedRegistryFolder registry;
    TestText::nextModulePath = KX_STYLES_BUILD_DIR "/S52606_Orrisdale/S52606_Orrisdale.so";
    CComPtr<IKXText2> text(static_cast<IKXText2*>(new CComObject<TestText>()));
    text->SetParamType(KX_TEXT_TITLE);
    for (auto _ : state) {
        for (int i = 0; i < kRenders; ++i) {
            CComPtr<IAMTimeline> timeline;
            if (text->RenderText(&timeline, 0) != S_OK)
                throw std::runtime_error("the title did not render");
            benchmark::DoNotOptimize(timeline.p);
        }
    }
    state.counters["renders"] = kRenders;
    reportPeakMemory(state);
}
BENCHMARK(BM_RenderTitleThousandTimes)->Unit(benchmark::kMillisecond);

// Tamblin's credits type their text out over 4.5 s; the host's text is as long
// as the argument, at the host's 29.97 frames per second.
void BM_TypewriterCreditsOfLongText(benchmark::State& state)
{
    const ScopedRegistryFolder registry;
    TestText::nextModulePath = KX_STYLES_BUILD_DIR "/S52601_Tamblin/S52601_Tamblin.so";
    CComPtr<IKXText2> text(static_cast<IKXText2*>(new CComObject<TestText>()));
    text->SetParamType(KX_TEXT_CREDITS | KX_TEXT_USER_STRING);
    std::u16string words;
    while (words.size() < static_cast<size_t>(state.range(0)))
        words += u"Tom & Jerry's \"long\" day <end>. ";
    words.resize(static_cast<size_t>(state.range(0)));
    text->SetString(CComBSTR(words));
    KX_VIDEO_FORMAT video{};
    video.frameRate = 29.97f;
    text->SetTimelineFormat(video, KX_AUDIO_FORMAT{});
    for (auto _ : state) {
        CComPtr<IAMTimeline> timeline;
        if (text->RenderText(&timeline, 0) != S_OK)
            throw std::runtime_error("the credits did not render");
        benchmark::DoNotOptimize(timeline.p);
    }
    reportPeakMemoryOfSize(state);
}
BENCHMARK(BM_TypewriterCreditsOfLongText)->Arg(4000)->Arg(32000)->Unit(benchmark::kMillisecond);

// Tracks of a hundred keyframes with matrix and colour transform, nested four
// deep, until the file holds 4 MiB.
void BM_MeasureFourMegabyteAnimation(benchmark::State& state)
{
    const ScopedTempDir dir;
    AnimationWriter::Track track{0.0, 30.0, {}, {}};
    for (int k = 0; k < 100; ++k)
        track.keyframes.push_back({k * 0.3, k % 7, true, true, false});
    for (int level = 0; level < 4; ++level)
        track = AnimationWriter::Track{0.0, 30.0, {}, {track, track}};
    AnimationWriter writer;
    while (writer.bytes().size() < kAnimationBytes)
        writer.track(track);
    std::ofstream(dir.path() + "big.tsk", std::ios::binary)
        .write(reinterpret_cast<const char*>(writer.bytes().data()),
               static_cast<std::streamsize>(writer.bytes().size()));
    const std::u16string folder = utf8ToWide(dir.path());
    for (auto _ : state) {
        const double length = measureAnimationLength(folder, u"big.tsk");
        if (length != 30.0)
            throw std::runtime_error("the animation did not measure");
        benchmark::DoNotOptimize(length);
    }
    state.counters["MiB"] = static_cast<double>(writer.bytes().size()) / (1 << 20);
    reportPeakMemory(state);
}
BENCHMARK(BM_MeasureFourMegabyteAnimation)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
