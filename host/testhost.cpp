/*
 * Wraps a shared HostState for a single test. The constructor creates the application object and
 * the event sink through the state and keeps a reference to each. The fault and reaction setters
 * forward to the state, and the log queries read the state's records. teardown drops the
 * references the host holds before the state reports what is still open.
 */
#include "host/testhost.h"

#include "host/comobjects.h"
#include "host/projectreader.h"

#include <algorithm>

TestHost::TestHost(Project project, CallLog log) : state_(std::make_shared<HostState>(std::move(project), log))
{
    appInfo_ = static_cast<IKXAppInfo*>(&state_->create<AppInfo>());
    // sink_ keeps the concrete EventSink for fires and onFire, while sinkReference_ holds the
    // interface that is handed out.
    sink_ = &state_->create<EventSink>();
    sinkReference_ = static_cast<IKXStyleEvent*>(sink_);
}

TestHost::TestHost(const std::string& projectFile, CallLog log) : TestHost(loadProject(projectFile), log) {}

TestHost::~TestHost() = default;

const Project& TestHost::project() const
{
    return state_->project();
}

IKXAppInfo* TestHost::appInfo() const
{
    return appInfo_;
}

IKXStyleEvent* TestHost::eventSink() const
{
    return sinkReference_;
}

uintptr_t TestHost::mediaDataHandle(HRESULT (IKXMediaData::*get)(uintptr_t* handle))
{
    CComPtr<IKXMediaData> media;
    uintptr_t handle = 0;
    // A failed GetMediaData or a null result leaves the handle at 0. The getter's own result is
    // not checked, so the handle is whatever the getter wrote.
    if (SUCCEEDED(appInfo_->GetMediaData(&media)) && media)
        ((*media).*get)(&handle);
    return handle;
}

std::vector<FireRecord> TestHost::fires() const
{
    return sink_->fires();
}

void TestHost::onFire(std::function<void(LONG eventID, LONG progress)> reaction)
{
    sink_->onFire(std::move(reaction));
}

void TestHost::failCall(const std::string& call, HRESULT result, int occurrence)
{
    // Each fault setter edits the state's FaultPlan through planFault rather than holding a plan
    // itself.
    state_->planFault([&](FaultPlan& plan) { plan.fail(call, result, occurrence); });
}

void TestHost::returnNull(const std::string& call, int occurrence)
{
    state_->planFault([&](FaultPlan& plan) { plan.returnNull(call, occurrence); });
}

void TestHost::overrideCount(const std::string& call, LONG count, int occurrence)
{
    state_->planFault([&](FaultPlan& plan) { plan.overrideCount(call, count, occurrence); });
}

void TestHost::onCall(const std::string& call, std::function<void()> reaction)
{
    state_->onCall(call, std::move(reaction));
}

std::vector<CallRecord> TestHost::calls() const
{
    return state_->calls();
}

int TestHost::callCount(const std::string& call) const
{
    // Counts over a fresh copy of the whole log, so each query takes time linear in the log's
    // length.
    std::vector<CallRecord> all = calls();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const CallRecord& r) { return r.call == call; }));
}

float TestHost::musicLength() const
{
    return state_->musicLength;
}

std::vector<std::string> TestHost::teardown()
{
    // Releases these references before reporting, so the host's own references are not counted as
    // left over.
    appInfo_.Release();
    sinkReference_.Release();
    return state_->report();
}
