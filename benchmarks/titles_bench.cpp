// Titles: one text object rendering the same title a thousand times, as a host
// does when the user edits the title's text; the credits typed out from a text
// of thousands of characters; and the animation reader measuring a 4 MiB
// animation file, an animation whose thousand elements name one damaged
// picture, and three files as large as the reader takes: a hostile one whose
// tracks claim children, one of keyframes, one of elements each naming a
// picture of its own that is missing. The renders read a deliverable's own
// style folder from the build (its description, its animation with the element
// pictures, its sound) and write the timeline each time. Each benchmark reports
// the process's peak resident memory so far; run one at a time
// (--benchmark_filter=Render, =Typewriter/32000, =FourMegabyte, =Hostile,
// =DamagedPicture, =Keyframes or =MissingPictures) to read its own peak.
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
#include <functional>
#include <stdexcept>

namespace {

constexpr int kRenders = 1000;
constexpr size_t kAnimationBytes = 4u << 20;
constexpr int kElementsNamingOnePicture = 1000;
// A record's id and length.
constexpr size_t kRecordHeaderBytes = 8;

void writeAnimation(const std::string& path, const AnimationWriter::Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the head, then count items (each made by `item` from its index), then
// the tail, a block at a time: the benchmark holds next to nothing of the file.
void writeAnimationOfItems(const std::string& path, const AnimationWriter::Bytes& head, size_t count,
                           const std::function<void(AnimationWriter::Bytes&, size_t)>& item,
                           const AnimationWriter::Bytes& tail)
{
    constexpr size_t kBlockBytes = 1u << 20;
    std::ofstream out(path, std::ios::binary);
    AnimationWriter::Bytes block = head;
    for (size_t i = 0; i < count; ++i) {
        item(block, i);
        if (block.size() >= kBlockBytes) {
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
            block.clear();
        }
    }
    block.insert(block.end(), tail.begin(), tail.end());
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
}

// The bytes a record adds to a file: the writer's own minus its header.
AnimationWriter::Bytes recordOf(const AnimationWriter& writer)
{
    const size_t headerBytes = AnimationWriter().bytes().size();
    return AnimationWriter::Bytes(writer.bytes().begin() + static_cast<std::ptrdiff_t>(headerBytes),
                                  writer.bytes().end());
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

// Peak memory as a multiple of the file's size, which the benchmark holds
// nothing of besides what the reader takes.
void reportPeakPerFileByte(benchmark::State& state, size_t fileBytes)
{
    const double fileMiB = static_cast<double>(fileBytes) / (1 << 20);
    state.counters["MiB"] = fileMiB;
    reportPeakMemory(state);
    state.counters["peak_per_file_byte"] = state.counters["peak_MiB"] / fileMiB;
}

// A root track of 30 seconds, then a track record that fills the file to the
// largest size read, whose every level, down to the deepest whose children the
// reader still takes, claims as many child tracks as the bytes behind could
// hold; those bytes are empty tracks, which the deepest level reads before the
// level above finds its children missing.
void BM_MeasureHostileAnimation(benchmark::State& state)
{
    const ScopedTempDir dir;
    const AnimationWriter::Bytes emptyTrack = AnimationWriter::trackBody({});
    AnimationWriter::Bytes head = AnimationWriter().track({0.0, 30.0, {}, {}}).bytes();
    const size_t bodyBytes = kMaxAnimationFileBytes - head.size() - kRecordHeaderBytes;
    const size_t levels = kMaxTrackNesting;
    const size_t claimed = bodyBytes / emptyTrack.size() - levels;
    AnimationWriter::u32(head, kAnimTrackRecord);
    AnimationWriter::u32(head, static_cast<uint32_t>(bodyBytes));
    for (size_t level = 0; level < levels; ++level) {
        AnimationWriter::trackFields(head, 0.0, 1.0, 0);
        AnimationWriter::i32(head, static_cast<int32_t>(claimed));
    }
    writeAnimationOfItems(
        dir.path() + "hostile.tsk", head, claimed,
        [&emptyTrack](AnimationWriter::Bytes& out, size_t) {
            out.insert(out.end(), emptyTrack.begin(), emptyTrack.end());
        },
        AnimationWriter::Bytes(bodyBytes % emptyTrack.size(), 0));
    measureThirtySeconds(state, utf8ToWide(dir.path()), u"hostile.tsk");
    reportPeakPerFileByte(state, kMaxAnimationFileBytes);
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

// A file of the largest size read: one track of 30 seconds holding as many
// keyframes as fit, each of 22 bytes with no sub-record.
void BM_MeasureAnimationOfKeyframesAtTheLimit(benchmark::State& state)
{
    const ScopedTempDir dir;
    const size_t trackBytes = AnimationWriter::trackBody({}).size();
    AnimationWriter::Bytes keyframe;
    AnimationWriter::keyframe(keyframe, {});
    AnimationWriter::Bytes head = AnimationWriter().bytes();
    const size_t count = (kMaxAnimationFileBytes - head.size() - kRecordHeaderBytes - trackBytes) / keyframe.size();
    AnimationWriter::u32(head, kAnimTrackRecord);
    AnimationWriter::u32(head, static_cast<uint32_t>(trackBytes + count * keyframe.size()));
    AnimationWriter::trackFields(head, 0.0, 30.0, static_cast<int32_t>(count));
    AnimationWriter::Bytes noChildren;
    AnimationWriter::i32(noChildren, 0);
    writeAnimationOfItems(
        dir.path() + "keyframes.tsk", head, count,
        [&keyframe](AnimationWriter::Bytes& out, size_t) { out.insert(out.end(), keyframe.begin(), keyframe.end()); },
        noChildren);
    measureThirtySeconds(state, utf8ToWide(dir.path()), u"keyframes.tsk");
    reportPeakPerFileByte(state, std::filesystem::file_size(dir.path() + "keyframes.tsk"));
}
BENCHMARK(BM_MeasureAnimationOfKeyframesAtTheLimit)->Unit(benchmark::kMillisecond);

// A file of the largest size read: one symbol of as many elements as fit, each
// naming a picture of its own, none of which is in the (existing) picture
// folder, then a track of 30 seconds.
void BM_MeasureAnimationNamingMissingPicturesAtTheLimit(benchmark::State& state)
{
    const ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() + "missing");
    const AnimationWriter::Bytes track = recordOf(AnimationWriter().track({0.0, 30.0, {}, {}}));
    const size_t symbolBytes = AnimationWriter::symbolBody(1, {}).size();
    const size_t elementBytes = AnimationWriter::symbolBody(1, {1}).size() - symbolBytes;
    AnimationWriter::Bytes head = AnimationWriter().bytes();
    const size_t count =
        (kMaxAnimationFileBytes - head.size() - kRecordHeaderBytes - symbolBytes - track.size()) / elementBytes;
    AnimationWriter::u32(head, kAnimSymbolRecord);
    AnimationWriter::u32(head, static_cast<uint32_t>(symbolBytes + count * elementBytes));
    AnimationWriter::i32(head, 1);
    for (int i = 0; i < 4; ++i)
        AnimationWriter::f64(head, 0.0);
    AnimationWriter::i32(head, static_cast<int32_t>(count));
    writeAnimationOfItems(
        dir.path() + "missing.tsk", head, count,
        [](AnimationWriter::Bytes& out, size_t i) { AnimationWriter::element(out, static_cast<int32_t>(i + 1)); },
        track);
    measureThirtySeconds(state, utf8ToWide(dir.path()), u"missing.tsk");
    reportPeakPerFileByte(state, std::filesystem::file_size(dir.path() + "missing.tsk"));
}
BENCHMARK(BM_MeasureAnimationNamingMissingPicturesAtTheLimit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
