// The test host: plays the host application for one project. It gives the
// application object and the progress sink a style is driven with, logs every
// call the style makes when a test asks for the log, fails the calls a test
// chooses, and at teardown reports every object not handed back exactly once
// and every reference left.
#pragma once

#include "host/eventsink.h"
#include "host/hoststate.h"
#include "platform/comptr.h"

#include <memory>
#include <string>
#include <vector>

class AppInfo;

class TestHost {
public:
    explicit TestHost(Project project, CallLog log = CallLog::Off);
    // Throws ProjectError for a file that is not a sound project.
    explicit TestHost(const std::string& projectFile, CallLog log = CallLog::Off);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const Project& project() const;

    // The host holds one reference to each until teardown.
    IKXAppInfo* appInfo() const;
    IKXStyleEvent* eventSink() const;

    // A handle from the host's media data, asked for as a plug-in asks (the
    // call is logged); 0 when the call fails.
    uintptr_t mediaDataHandle(HRESULT (IKXMediaData::*get)(uintptr_t* handle));

    std::vector<FireRecord> fires() const;
    void onFire(std::function<void(LONG eventID, LONG progress)> reaction);

    // Fault planting; see FaultPlan. Occurrence 0 means every call.
    void failCall(const std::string& call, HRESULT result, int occurrence = 0);
    void returnNull(const std::string& call, int occurrence = 0);
    void overrideCount(const std::string& call, LONG count, int occurrence = 0);

    // Runs on the calling thread after each call of that name (a test
    // cancels the construction from inside a host call).
    void onCall(const std::string& call, std::function<void()> reaction);

    // The log; both throw std::logic_error for a host made without it.
    std::vector<CallRecord> calls() const;
    int callCount(const std::string& call) const;
    // The music length the music data processors report now.
    float musicLength() const;

    // Releases the host's own references, then lists what is open: objects not
    // handed back exactly once, references left, unused positions called,
    // calls on objects already handed back. Empty when all is well.
    std::vector<std::string> teardown();

private:
    std::shared_ptr<HostState> state_;
    CComPtr<IKXAppInfo> appInfo_;
    EventSink* sink_;
    CComPtr<IKXStyleEvent> sinkReference_;
};
