/*
 * Loads a shared module from a configured path and tests a timeline built inside it through an
 * exported factory, using the dump, XML save and check helpers. SetUp opens the module, resolves
 * `makeModuleTimeline` and fills `timeline_`. TearDown releases `timeline_` before closing the
 * module. The tests compare the module's nodes with nodes built locally, and check that a scoped
 * failure rule affects the locally built timeline but not the module's one.
 */
#include "platform/timelinecheck.h"
#include "platform/timelinedump.h"
#include "platform/timelinefailure.h"
#include "platform/timelinexml.h"
#include "timelinetesting.h"

#include <dlfcn.h>

namespace {

// The fixture module, loaded for the test and unloaded after it.
class ModuleTimeline : public testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at load time, so a module with a missing dependency fails
        // here and the assertion reports dlerror's text.
        module_ = dlopen(KX_TIMELINE_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, module_) << dlerror();
        auto make = reinterpret_cast<HRESULT (*)(IAMTimeline**)>(dlsym(module_, "makeModuleTimeline"));
        ASSERT_NE(nullptr, make);
        ASSERT_EQ(S_OK, make(&timeline_));
    }
    void TearDown() override
    {
        // The object behind `timeline_` was made by the module, so it is released while the module
        // is still loaded.
        timeline_.Release();
        // `module_` stays null when dlopen failed, because the failed ASSERT returns from SetUp
        // early.
        if (module_)
            dlclose(module_);
    }

    void* module_ = nullptr;
    CComPtr<IAMTimeline> timeline_;
};

TEST_F(ModuleTimeline, IsDumpedSavedAndCheckedThroughItsInterfaces)
{
    // Times are in 100 ns units: the clip spans 2 s and its effect spans the first 1 s.
    EXPECT_EQ("timeline fps=15\n"
              "  group fps=15 preview=0 buffering=30 media=none/none\n"
              "    track\n"
              "      clip 0-20000000 media=\"module.avi\" 0-0\n"
              "        effect 0-10000000 priority=-1\n"
              "          param Progress = r8 0.5 at 0\n",
              dumpTimeline(timeline_));
    std::string xml;
    EXPECT_EQ(S_OK, saveTimelineXml(timeline_, xml));
    EXPECT_NE(std::string::npos, xml.find("<param name=\"Progress\" type=\"r8\" value=\"0.5\"/>"));
    std::vector<std::string> problems;
    EXPECT_EQ(S_OK, checkTimeline(timeline_, problems));
    EXPECT_TRUE(problems.empty());
}

TEST_F(ModuleTimeline, NodesStayInTheModuleThatMadeThem)
{
    CComPtr<IAMTimelineObj> moduleGroup;
    ASSERT_EQ(S_OK, timeline_->GetGroup(&moduleGroup, 0));
    CComPtr<IAMTimelineObj> moduleTrack;
    ASSERT_EQ(S_OK, CComQIPtr<IAMTimelineComp>(moduleGroup)->GetNextVTrack(nullptr, &moduleTrack));
    // This source is created by the module's timeline but not attached to anything yet.
    CComPtr<IAMTimelineObj> moduleSource = newNode(timeline_, TIMELINE_MAJOR_TYPE_SOURCE);

    CComPtr<IAMTimeline> local = newTimeline();
    CComPtr<IAMTimelineObj> group = addGroup(local);
    CComPtr<IAMTimelineObj> track = addLayer(local, group, TIMELINE_MAJOR_TYPE_TRACK);
    CComPtr<IAMTimelineObj> localSource = newNode(local, TIMELINE_MAJOR_TYPE_SOURCE);
    EXPECT_EQ(E_INVALIDARG, CComQIPtr<IAMTimelineTrack>(track)->SrcAdd(moduleSource));
    EXPECT_EQ(E_INVALIDARG, CComQIPtr<IAMTimelineTrack>(moduleTrack)->SrcAdd(localSource));
    EXPECT_EQ(S_OK, CComQIPtr<IAMTimelineTrack>(moduleTrack)->SrcAdd(moduleSource));
}

TEST_F(ModuleTimeline, FailureRulesBelongToTheirModule)
{
    // While the rule is in scope, the module's timeline still dumps normally. The locally built
    // sample cannot be read, so the dump reports the failure code.
    ScopedTimelineFailure fail("GetStartStop");
    EXPECT_EQ(0u, dumpTimeline(timeline_).find("timeline fps=15"));
    EXPECT_EQ("unreadable timeline: 0x80004005", dumpTimeline(sampleTimeline()));
}

} // namespace
