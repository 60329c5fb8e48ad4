// Probes video files through the media detector: a short video; one frame
// followed by zeros the demuxer would search through for its next chunk, up to
// 2 GiB of them (sparse, so they cost no disk); and one picture that declares
// far more pixels than its file holds bytes: 8192 x 8192 at 16 bits a channel
// in a PNG file of some 400 KB (in MOV, Matroska and AVI), or 16000 x 16000 in a
// damaged Sorenson frame of a hundred bytes (in FLV, whose streams appear as it
// is read); and a small video followed by 998 streams of AAC 7.1 (a thousand
// streams being as many as the library makes), in Matroska and MPEG-TS.
// However much padding follows, the probe reads at most
// kMediaReadBytes and fails as for an unreadable file; whatever size a picture
// declares, the probe decodes none and answers the container's length; however
// many sound streams, it decodes one. A probe
// that answers otherwise or takes more than a second stops the benchmark with an
// error. The peak memory counter is the process's: run one benchmark at a time
// to read a row's own.
#include "benchmarks/peakmemory.h"
#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/mediadet.h"
#include "platform/widestring.h"
#include "tests/platform/picturefiles.h"
#include "tests/platform/videofiles.h"
#include "tests/support/scopedtempdir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

constexpr double kBoundSeconds = 1.0;

// Probes the file again and again, each time with a new detector.
void probeRepeatedly(benchmark::State& state, const std::string& file, bool opens)
{
    const CComBSTR path(utf8ToWide(file));
    for (auto _ : state) {
        CComPtr<IMediaDet> detector;
        if (FAILED(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet,
                                    reinterpret_cast<void**>(&detector)))) {
            state.SkipWithError("no media detector");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool opened = SUCCEEDED(detector->put_Filename(path));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (opened != opens) {
            state.SkipWithError("the probe gave the wrong result");
            break;
        }
        if (took.count() > kBoundSeconds) {
            state.SkipWithError("a probe took more than a second");
            break;
        }
    }
    reportPeakMemory(state);
}

// A video of `frames` frames followed by `padding` zeros, in a folder that
// lives for one benchmark run.
void probeVideo(benchmark::State& state, int frames, uintmax_t padding, bool opens)
{
    const ScopedTempDir dir;
    const std::string file = dir.path() + "video.avi";
    writeTestVideo(file, frames, 25);
    std::filesystem::resize_file(file, std::filesystem::file_size(file) + padding);
    probeRepeatedly(state, file, opens);
}

void BM_ShortVideo(benchmark::State& state)
{
    probeVideo(state, 50, 0, true);
}

void BM_OneFrameThenZeros(benchmark::State& state)
{
    probeVideo(state, 1, uintmax_t(state.range(0)), false);
}

void BM_LargePngPicture(benchmark::State& state, const char* extension)
{
    constexpr int kSide = 8192;
    const ScopedTempDir dir;
    const std::string file = dir.path() + "picture" + extension;
    writePictureVideo(file, PictureCodec::Png, encodeBlackDeepPng(kSide, kSide), kSide, kSide);
    probeRepeatedly(state, file, true);
}

void BM_LargeSorensonPicture(benchmark::State& state)
{
    constexpr int kSide = 16000;
    const ScopedTempDir dir;
    const std::string file = dir.path() + "picture.flv";
    writePictureVideo(file, PictureCodec::Sorenson, damagedSorensonPicture(kSide, kSide), kSide, kSide);
    probeRepeatedly(state, file, true);
}

void BM_ManySoundStreams(benchmark::State& state, const char* extension)
{
    const ScopedTempDir dir;
    const std::string file = dir.path() + "sound" + extension;
    writeAacMedia(file, {998, 8, 44100, 3}, true);
    probeRepeatedly(state, file, true);
}

} // namespace

BENCHMARK(BM_ShortVideo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFrameThenZeros)->Arg(int64_t(64) << 20)->Arg(int64_t(2) << 30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargePngPicture, mov, ".mov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargePngPicture, mkv, ".mkv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LargePngPicture, avi, ".avi")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeSorensonPicture)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ManySoundStreams, mkv, ".mkv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ManySoundStreams, ts, ".ts")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
