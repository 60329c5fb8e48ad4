// kxhost generate at the hostile size: 1,000 videos and 3,000 pictures, each
// picture an output of its own (written whole, put in place, flushed to the
// disk with the others) and the project last. New writes into an empty folder;
// Over writes over the project of the same name the run before left, every
// picture replacing one. Each row reports the process's peak resident memory
// so far; run one row at a time to read its own.
#include "benchmarks/peakmemory.h"
#include "host/projectgenerator.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr ProjectSize kHostileSize{1000, 3000, 0, 1};

// The benchmark's own folder, removed when it ends.
class BenchFolder {
public:
    BenchFolder() : path_(fs::temp_directory_path() / ("kx-generate-bench-" + std::to_string(getpid())))
    {
        fs::create_directories(path_);
    }
    ~BenchFolder() { fs::remove_all(path_); }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::string project() const { return (path_ / "project.json").string(); }
    std::string pictures() const { return (path_ / "project-pictures").string(); }

private:
    fs::path path_;
};

void BM_GenerateNew(benchmark::State& state)
{
    const BenchFolder folder;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder.pictures());
        fs::remove(folder.project());
        state.ResumeTiming();
        generateProject(kHostileSize, folder.project());
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_GenerateNew)->Unit(benchmark::kMillisecond);

void BM_GenerateOver(benchmark::State& state)
{
    const BenchFolder folder;
    generateProject(kHostileSize, folder.project());
    for (auto _ : state)
        generateProject(kHostileSize, folder.project());
    reportPeakMemory(state);
}
BENCHMARK(BM_GenerateOver)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
