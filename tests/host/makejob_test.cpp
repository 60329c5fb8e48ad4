// A make job as the host runs one, in-process: Ctrl-C handed to the
// construction through the monitor, and the calls that end a job early, each
// with everything handed back to the host.
#include "host/makejob.h"
#include "host/makemonitor.h"
#include "host/makereport.h"
#include "host/pluginlibrary.h"
#include "host/projectreader.h"
#include "host/stylecatalog.h"
#include "tests/support/scopedregistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

std::vector<std::string> callNames(const MadeProduction& made)
{
    std::vector<std::string> names;
    for (const HostCall& call : made.calls)
        names.push_back(call.name);
    return names;
}

class MakeJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, PluginLibrary(KX_STYLES_BUILD_DIR "/S52606_Orrisdale/S52606_Orrisdale.so").registerServer());
        style_ = findStyle("Orrisdale").clsid;
    }

    Project demo() const { return loadProject(KX_EXAMPLES_DIR "/demo/project.json"); }

    ScopedRegistryFolder registry_;
    CLSID style_ = GUID_NULL;
    bool wrote_ = false;
    const std::function<void(IAMTimeline*)> noteTimeline_ = [this](IAMTimeline* timeline) {
        wrote_ = timeline != nullptr;
    };
};

TEST_F(MakeJobTest, CtrlCDuringTheConstructionCancelsItThroughTheMonitor)
{
    MakeJob job(demo(), style_, false);
    std::ostringstream shown;
    MakeMonitor monitor(job, shown, false);
    job.host().onFire([&](LONG progress, LONG total) { monitor.fired(progress, total); });
    // Ctrl-C while the style prepares its construction; the call returns only
    // once the monitor has passed the request on.
    job.host().onCall("IKXMediaData::GetInterfaceObjectFactory", [&] {
        if (job.cancelRequested())
            return;
        std::raise(SIGINT);
        for (int wait = 0; wait < 1000 && !job.cancelRequested(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    const MadeProduction made = job.run(noteTimeline_);
    monitor.stop();

    EXPECT_EQ(SIGINT, monitor.caughtSignal());
    EXPECT_TRUE(made.cancelRequested);
    ASSERT_TRUE(made.failure);
    EXPECT_EQ("IKXStyle::ConstructVelvra", made.failure->name);
    EXPECT_EQ(S_FALSE, made.failure->result);
    EXPECT_EQ("IKXStyle::UnAdvise", made.calls.back().name);
    EXPECT_FALSE(wrote_);
    EXPECT_THAT(made.accounting, IsEmpty());
    EXPECT_THAT(shown.str(), HasSubstr("kxhost: cancelling (Ctrl-C again stops at once)\n"));
    // The style's last event tells the host that no production came.
    ASSERT_FALSE(job.host().fires().empty());
    EXPECT_EQ(0, job.host().fires().back().eventID);
    // Ctrl-C has the handling it had before the monitor again.
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(SIG_DFL, now.sa_handler);
}

// A Ctrl-C that comes as the job ends, too late to stop anything, is not lost:
// the monitor looks at it a last time as it stops.
TEST_F(MakeJobTest, ACtrlCAsTheJobEndsIsNotLost)
{
    MakeJob job(demo(), style_, false);
    std::ostringstream shown;
    MakeMonitor monitor(job, shown, false);
    const MadeProduction made = job.run(noteTimeline_);
    EXPECT_FALSE(made.cancelRequested);
    std::raise(SIGINT);
    monitor.stop();
    EXPECT_EQ(SIGINT, monitor.caughtSignal());
    EXPECT_TRUE(job.cancelRequested());
    EXPECT_THAT(shown.str(), HasSubstr("kxhost: cancelling (Ctrl-C again stops at once)\n"));
}

// The demo's music (3:00) is shorter than its production: the host repeats
// it, so that the music clips reach the production's end.
TEST_F(MakeJobTest, TheMusicPlaysToTheProductionsEnd)
{
    MakeJob job(demo(), style_, false);
    ProductionOutline outline;
    const MadeProduction made =
        job.run([&](IAMTimeline* timeline) { EXPECT_EQ(S_OK, outlineProduction(timeline, outline)); });
    ASSERT_TRUE(made.succeeded());
    EXPECT_GT(outline.length, 240.0);
    double musicEnd = 0;
    for (const OutlineClip& clip : outline.clipsOf(ClipKind::Music))
        musicEnd = std::max(musicEnd, clip.stop);
    EXPECT_NEAR(outline.length, musicEnd, 0.01);
}

// A frame rate of 0 gives a timeline with nothing in it; the report must not
// take it for a sound production. (The project reader refuses such a rate,
// so the project is made in code.)
TEST_F(MakeJobTest, ATimelineWithoutGroupsIsAStructureProblem)
{
    Project project = demo();
    project.video.frameRate = 0;
    MakeJob job(std::move(project), style_, false);
    MakeReport report;
    ProductionOutline outline;
    job.run([&](IAMTimeline* timeline) { inspectProduction(timeline, report, outline); });
    EXPECT_THAT(report.structureProblems, ElementsAre("the timeline has no groups"));
}

TEST_F(MakeJobTest, AConstructionThatFailsEndsTheJobWithItsResult)
{
    Project empty = demo();
    empty.media.clear();
    MakeJob job(empty, style_, false);
    const MadeProduction made = job.run(noteTimeline_);
    ASSERT_TRUE(made.failure);
    EXPECT_EQ("IKXStyle::ConstructVelvra", made.failure->name);
    EXPECT_EQ(E_UNEXPECTED, made.failure->result);
    EXPECT_THAT(callNames(made),
                ElementsAre("CoCreateInstance", "IKXStyle::Initialize", "IKXStyle::UpdateStyleData",
                            "IKXStyle::GetDurations", "IKXStyle::Advise", "IKXStyle::ConstructVelvra",
                            "IKXStyle::UnAdvise"));
    EXPECT_FALSE(made.cancelRequested);
    EXPECT_FALSE(wrote_);
    EXPECT_THAT(made.accounting, IsEmpty());
}

TEST_F(MakeJobTest, AHostCallThatFailsEndsTheConstructionWithThatCallsResult)
{
    MakeJob job(demo(), style_, false);
    job.host().failCall("IKXMediaData::GetInterfaceObjectFactory", E_OUTOFMEMORY);
    const MadeProduction made = job.run(noteTimeline_);
    ASSERT_TRUE(made.failure);
    EXPECT_EQ("IKXStyle::ConstructVelvra", made.failure->name);
    EXPECT_EQ(E_OUTOFMEMORY, made.failure->result);
    EXPECT_THAT(made.accounting, IsEmpty());
}

TEST_F(MakeJobTest, AClassTheRegistryDoesNotKnowEndsTheJobAtItsCreation)
{
    MakeJob job(demo(), CLSID{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}}, false);
    const MadeProduction made = job.run(noteTimeline_);
    ASSERT_TRUE(made.failure);
    EXPECT_EQ("CoCreateInstance", made.failure->name);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, made.failure->result);
    EXPECT_EQ(1u, made.calls.size());
    EXPECT_THAT(made.accounting, IsEmpty());
}

} // namespace
