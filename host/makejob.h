// One production made as the host application makes it: the style created
// through the registry and driven, against a test host serving the project,
// in the host's call order:
//   Initialize, UpdateStyleData, GetDurations, Advise, ConstructVelvra,
//   GetPostMakeStatus, GetMakeStat 1 and 2, SetTimelineFormat,
//   ProcessVelvraTimeLine;
// then UnAdvise. Afterwards the job lets go of everything in the order a host
// does (the timeline, the style), unloads the modules that may unload, so that
// what a module holds for its lifetime comes back too, and closes the host's
// accounts.
#pragma once

#include "host/testhost.h"
#include "platform/des.h"
#include "platform/guid.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct IKXStyle;

// The construction request as the calls name it.
inline constexpr char kConstructCall[] = "IKXStyle::ConstructVelvra";

struct HostCall {
    // "IKXStyle::ConstructVelvra", "CoCreateInstance"...
    std::string name;
    HRESULT result = S_OK;
};

struct MadeProduction {
    // Every call made, in order.
    std::vector<HostCall> calls;
    // The call that ended the job early: a failure, the construction's
    // S_FALSE when it was cancelled, or, after a cancellation, the call the
    // job did not make (E_ABORT). Empty when the job ran through.
    std::optional<HostCall> failure;
    // A cancellation was asked for; the job ended early or the style went on.
    bool cancelRequested = false;
    // GetDurations.
    float minLength = 0;
    float maxLength = 0;
    float defaultLength = 0;
    // GetPostMakeStatus: _KX_VELVRA_MAKE_STATUS bits.
    uint32_t makeStatus = 0;
    // GetMakeStat 1 and 2: the effect and transition work lists' entries.
    double effectCount = 0;
    double transitionCount = 0;
    // What the host's accounting found open at the end; empty when all came back.
    std::vector<std::string> accounting;

    bool succeeded() const { return !failure; }
};

class MakeJob {
public:
    MakeJob(Project project, REFCLSID style, bool preview);
    MakeJob(const MakeJob&) = delete;
    MakeJob& operator=(const MakeJob&) = delete;

    TestHost& host() { return host_; }

    // Makes the production. `useTimeline` sees the written timeline while the
    // style still lives; nothing may keep it afterwards.
    MadeProduction run(const std::function<void(IAMTimeline* timeline)>& useTimeline);

    // From any thread, at any time: a construction under way is asked to
    // cancel (CancelConstruction), and the job makes no further call.
    void cancel();
    bool cancelRequested() const { return cancelRequested_; }
    // The call under way or the last one made, null before the first;
    // readable from any thread.
    const char* currentCall() const { return currentCall_; }

private:
    // Makes the call, records its result; false when the job ends here.
    bool step(MadeProduction& made, const char* name, const std::function<HRESULT()>& call);
    void drive(MadeProduction& made, const std::function<void(IAMTimeline*)>& useTimeline);
    // Initialize to Advise; true when the sink is advised.
    bool prepare(MadeProduction& made, IKXStyle* style, ULONG& cookie);
    // ConstructVelvra and its make status; true when a production was made.
    bool construct(MadeProduction& made, IKXStyle* style);
    void write(MadeProduction& made, IKXStyle* style, const std::function<void(IAMTimeline*)>& useTimeline);
    void adopt(IKXStyle* style);

    TestHost host_;
    CLSID clsid_;
    LONG preview_;
    std::atomic<bool> cancelRequested_{false};
    std::atomic<const char*> currentCall_{nullptr};
    // Guards the style pointer that cancel() calls through.
    std::mutex styleLock_;
    IKXStyle* style_ = nullptr;
};
