// Probes video files through the media detector: a short video, and one frame
// followed by zeros the demuxer would search through for its next chunk, up
// to 2 GiB of them (sparse, so they cost no disk). However much padding follows,
// the probe reads at most kMediaReadBytes and fails as for an unreadable file:
// a probe that succeeds or takes more than a second stops the benchmark with an
// error.
#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/mediadet.h"
#include "platform/widestring.h"
#include "tests/platform/videofiles.h"
#include "tests/support/scopedtempdir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

constexpr double kBoundSeconds = 1.0;

// Writes a video of `frames` frames followed by `padding` zeros, in a folder
// that lives for one benchmark run, and probes it.
void probeRepeatedly(benchmark::State& state, int frames, uintmax_t padding, bool opens)
{
    const ScopedTempDir dir;
    const std::string file = dir.path() + "video.avi";
    writeTestVideo(file, frames, 25);
    std::filesystem::resize_file(file, std::filesystem::file_size(file) + padding);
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
}

void BM_ShortVideo(benchmark::State& state)
{
    probeRepeatedly(state, 50, 0, true);
}

void BM_OneFrameThenZeros(benchmark::State& state)
{
    probeRepeatedly(state, 1, uintmax_t(state.range(0)), false);
}

} // namespace

BENCHMARK(BM_ShortVideo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFrameThenZeros)->Arg(int64_t(64) << 20)->Arg(int64_t(2) << 30)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
