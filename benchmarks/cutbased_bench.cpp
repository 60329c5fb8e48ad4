// The cut-based road at size: Cadence constructs a one-hour production (the
// user's length, 3600 s) from the projects kxhost generate makes of 1,000
// media (800 videos, 200 pictures, an hour of music) and of twice that, through
// the test host. The time is the whole construction; beside it each run
// reports the media selector's share (picture choice, virtual source, the
// dynamic programme and the tidying after it), the programme's back-pointer
// table on disk (bytes, segments and slack, the table holding (slack + 1)
// integers per segment), and the process's peak resident memory so far; run
// one size at a time (--benchmark_filter=/1000$) to read a size's own peak.
//
// And at a hostile size: Cadence constructs a minute from a video of two
// minutes and 20 (and 200) pictures that all show one valid PNG of
// 16384 x 8192 (the largest picture the imaging layer takes, a few hundred
// kilobytes as a file), more pictures than the minute has places for, so
// that the picture scorer chooses among them all. Run one size at a time to
// read its own peak.
#include "benchmarks/peakmemory.h"
#include "host/projectgenerator.h"
#include "host/projectreader.h"
#include "host/testhost.h"
#include "hostapi/userprefflags.h"
#include "platform/comobject.h"
#include "platform/comptr.h"
#include "selection/dpengine.h"
#include "tests/platform/picturefiles.h"
#include "tests/style/cadence/cadence.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr float kOneHour = 3600.0f;

// Cadence, timing its media selection and counting the music segments, each
// of which the programme places.
class TimedCadence : public Cadence {
public:
    double selectSeconds = 0.0;
    size_t segments = 0;

protected:
    void selectCutPoints(const style::ConstructionContext& context, WorkLists& lists) override
    {
        Cadence::selectCutPoints(context, lists);
        segments = lists.cutSegments.size();
    }
    void selectMedia(const style::ConstructionContext& context, WorkLists& lists, double timeScale) override
    {
        const auto start = std::chrono::steady_clock::now();
        Cadence::selectMedia(context, lists, timeScale);
        selectSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// The temporary table as the programme makes it, its size kept.
class MeasuredTable : public utils::TempFile {
public:
    static ULONGLONG lastSize;

    bool create(ULONGLONG size) override
    {
        lastSize = size;
        return TempFile::create(size);
    }
};
ULONGLONG MeasuredTable::lastSize = 0;

// The generated projects, made once per process in a folder of its own.
class GeneratedProjects {
public:
    GeneratedProjects() : folder_(fs::temp_directory_path() / ("cutbased-bench-" + std::to_string(::getpid()))) {}
    ~GeneratedProjects() { fs::remove_all(folder_); }

    const Project& of(int media)
    {
        auto found = made_.find(media);
        if (found != made_.end())
            return found->second;
        fs::create_directories(folder_);
        const std::string path = (folder_ / ("project-" + std::to_string(media) + ".json")).string();
        generateProject(ProjectSize{media * 4 / 5, media / 5, kOneHour, 1}, path);
        Project project = loadProject(path);
        project.preferences.userLength = kOneHour;
        project.preferences.flags |= kPrefUserLength;
        return made_.emplace(media, std::move(project)).first->second;
    }

private:
    fs::path folder_;
    std::map<int, Project> made_;
};

GeneratedProjects& projects()
{
    static GeneratedProjects generated;
    return generated;
}

struct Session {
    explicit Session(const Project& project) : host(project)
    {
        createComObject<CComObject<TimedCadence>>(nullptr, IID_IKXStyle, reinterpret_cast<void**>(&style));
        style->Initialize();
    }
    ~Session()
    {
        style.Release();
        setInterfaceFactory(nullptr);
    }

    const TimedCadence& construct()
    {
        if (style->ConstructVelvra(host.appInfo(), nullptr) != S_OK)
            throw std::runtime_error("the construction failed");
        return *static_cast<TimedCadence*>(style.p);
    }

    TestHost host;
    CComPtr<IKXStyle> style;
};

void BM_CadenceOneHour(benchmark::State& state)
{
    const Project& material = projects().of(static_cast<int>(state.range(0)));
    const constr::ScoreTableStore previous =
        constr::setScoreTableStore({nullptr, [] { return std::make_unique<MeasuredTable>(); }});
    double selectSeconds = 0.0;
    size_t segments = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>(material);
        state.ResumeTiming();
        const TimedCadence& made = session->construct();
        state.PauseTiming();
        selectSeconds += made.selectSeconds;
        segments = made.segments;
        session.reset();
        state.ResumeTiming();
    }
    constr::setScoreTableStore(previous);

    state.counters["select_s"] = benchmark::Counter(selectSeconds, benchmark::Counter::kAvgIterations);
    const auto tableBytes = static_cast<double>(MeasuredTable::lastSize);
    state.counters["table_MiB"] = tableBytes / (1024.0 * 1024.0);
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["slack_steps"] = segments ? tableBytes / (4.0 * static_cast<double>(segments)) - 1.0 : 0.0;
    reportPeakMemory(state);
}
BENCHMARK(BM_CadenceOneHour)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

constexpr uint32_t kLargeWidth = 16384;
constexpr uint32_t kLargeHeight = 8192;
constexpr float kVideoSeconds = 120.0f;
constexpr float kMusicSeconds = 60.0f;

// A video of kVideoSeconds, then `references` pictures of one file; a minute
// of the user's music.
Project picturesOfOneFile(const std::string& file, int references)
{
    Project project;
    project.file = "bench.json";
    Medium video;
    video.file = video.path = "/clips/long.mp4";
    video.duration = video.end = kVideoSeconds;
    video.usable = {{0, kVideoSeconds}};
    video.slices = {SliceData{0, kVideoSeconds, {0.5f}, {}, {}}};
    project.media.push_back(video);
    for (int i = 0; i < references; ++i) {
        Medium picture;
        picture.type = MediumType::Picture;
        picture.file = picture.path = file;
        project.media.push_back(picture);
    }
    for (size_t i = 0; i < project.media.size(); ++i)
        project.media[i].id = static_cast<LONG>(i + 1);
    project.music.sources = {"/music/song.mp3"};
    project.music.length = kMusicSeconds;
    project.music.tempo = {{0, 120}, {kMusicSeconds, 120}};
    project.music.intensity = {{0, 0.5f}, {kMusicSeconds, 0.5f}};
    project.preferences.userLength = kMusicSeconds;
    project.preferences.flags = kPrefUserLength;
    project.video = defaultVideoFormat();
    project.audio = defaultAudioFormat();
    return project;
}

void BM_CadencePicturesOfOneLargeFile(benchmark::State& state)
{
    ScratchFolder folder;
    const std::string file = folder.path("large.png");
    writeFlatPng(file, kLargeWidth, kLargeHeight);
    const Project material = picturesOfOneFile(file, static_cast<int>(state.range(0)));
    double selectSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Session>(material);
        state.ResumeTiming();
        selectSeconds += session->construct().selectSeconds;
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["select_s"] = benchmark::Counter(selectSeconds, benchmark::Counter::kAvgIterations);
    reportPeakMemory(state);
}
BENCHMARK(BM_CadencePicturesOfOneLargeFile)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
