// Titles: one text object rendering the same title a thousand times, as a host
// does when the user edits the title's text; the credits typed out from a text
// of thousands of characters; and the animation reader measuring a 4 MiB
// animation file, a hostile file of 16 MiB and an animation whose thousand
// elements name one damaged picture. The renders read a deliverable's own style
// folder from the build (its description, its animation with the element
// pictures, its sound) and write the timeline each time. Each benchmark reports
// the process's peak resident memory so far; run one at a time
// (--benchmark_filter=Render, =Typewriter/32000, =FourMegabyte, =Hostile or
// =DamagedPicture) to read its own peak.
#include "benchmarks/peakmemory.h"
#include "platform/comptr.h"
#include "platform/des.h"
#include "platform/widestring.h"
#include "tests/platform/picturefiles.h"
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
constexpr size_t kHostileAnimationBytes = 16u << 20;
constexpr int kElementsNamingOnePicture = 1000;

void writeAnimation(const std::string& path, const AnimationWriter::Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Measures the animation in the folder, which must be 30 seconds long.
void measureThirtySeconds(benchmark::State& state, const std::u16string& folder, const std::u16string& file)
{
    for (auto _ : state) {
        const double length = measureAnimationLength(folder, file);
        if (length != 30.0)
            throw std::runtime_error("the animation did not measure");
        benchmark::DoNotOptimize(length);
    }
}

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
    writeAnimation(dir.path() + "big.tsk", writer.bytes());
    measureThirtySeconds(state, utf8ToWide(dir.path()), u"big.tsk");
    state.counters["MiB"] = static_cast<double>(writer.bytes().size()) / (1 << 20);
    reportPeakMemory(state);
}
BENCHMARK(BM_MeasureFourMegabyteAnimation)->Unit(benchmark::kMillisecond);

// A root track of 30 seconds, then a track record of 16 MiB whose every level,
// down to the deepest whose children the reader still takes, claims as many
// child tracks as the bytes behind could hold; those bytes are empty tracks,
// which the deepest level reads before the level above finds its children
// missing. Peak memory as a multiple of the file's size: besides what the
// reader takes, the benchmark holds nothing of the file.
void BM_MeasureHostileAnimation(benchmark::State& state)
{
    const ScopedTempDir dir;
    const size_t emptyTrackBytes = AnimationWriter::trackBody({}).size();
    const size_t levels = kMaxTrackNesting;
    const auto claimed = static_cast<int32_t>((kHostileAnimationBytes - levels * emptyTrackBytes) / emptyTrackBytes);
    AnimationWriter::Bytes body;
    for (size_t level = 0; level < levels; ++level) {
        AnimationWriter::trackFields(body, 0.0, 1.0, 0);
        AnimationWriter::i32(body, claimed);
    }
    body.resize(kHostileAnimationBytes, 0);
    writeAnimation(dir.path() + "hostile.tsk", AnimationWriter().track({0.0, 30.0, {}, {}}).record(1, body).bytes());
    body = {};
    measureThirtySeconds(state, utf8ToWide(dir.path()), u"hostile.tsk");
    const double fileMiB = static_cast<double>(kHostileAnimationBytes) / (1 << 20);
    state.counters["MiB"] = fileMiB;
    reportPeakMemory(state);
    state.counters["peak_per_file_byte"] = state.counters["peak_MiB"] / fileMiB;
}
BENCHMARK(BM_MeasureHostileAnimation)->Unit(benchmark::kMillisecond);

// A thousand elements of one symbol, 52 bytes each, all naming one picture of
// 4096 x 4096 whose header reads and whose pixels do not decode.
void BM_MeasureAnimationNamingOneDamagedPicture(benchmark::State& state)
{
    const ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() + "damaged");
    writeCutFlatPng(dir.path() + "damaged/1.png", kMaxElementPictureSide, kMaxElementPictureSide);
    const std::vector<int32_t> elements(kElementsNamingOnePicture, 1);
    writeAnimation(dir.path() + "damaged.tsk",
                   AnimationWriter().symbol(1, elements).track({0.0, 30.0, {}, {}}).bytes());
    measureThirtySeconds(state, utf8ToWide(dir.path()), u"damaged.tsk");
    state.counters["elements"] = kElementsNamingOnePicture;
    reportPeakMemory(state);
}
BENCHMARK(BM_MeasureAnimationNamingOneDamagedPicture)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
