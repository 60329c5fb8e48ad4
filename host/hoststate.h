// The test host's shared state and its accounting: every object the host hands
// out is owned here and counted; every call is logged with its thread.
//
// Objects are never deleted while the state lives, so a plug-in that hands an
// object back twice or calls it afterwards is reported instead of crashing. An
// object the plug-in still holds keeps the state alive, so a module that hands
// its factory back at unload, after the host is gone, is safe too.
#pragma once

#include "host/faults.h"
#include "host/project.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

struct CallRecord {
    std::string call;
    std::string arguments;
    std::thread::id thread;
};

class TrackedObject;

class HostState : public std::enable_shared_from_this<HostState> {
public:
    explicit HostState(Project project);
    ~HostState();
    HostState(const HostState&) = delete;
    HostState& operator=(const HostState&) = delete;

    const Project& project() const { return project_; }

    // Logs one call and gives the fault planned for it.
    std::optional<Fault> enter(const std::string& call, const std::string& arguments);
    void problem(const std::string& text);

    // The object belongs to the state; it is made as Object(state, args...).
    template <class Object, class... Args>
    Object& create(Args&&... args)
    {
        auto object = std::make_unique<Object>(*this, std::forward<Args>(args)...);
        Object& made = *object;
        std::lock_guard<std::mutex> guard(lock_);
        objects_.push_back(std::move(object));
        return made;
    }
    // "IVideoData #3": the kind and the how-manieth of its kind.
    std::string nextLabel(const std::string& kind);

    void planFault(const std::function<void(FaultPlan&)>& plan);
    // Runs on the calling thread after each call of that name is logged.
    void onCall(const std::string& call, std::function<void()> reaction);
    std::vector<CallRecord> calls() const;
    // Problems recorded so far, then every object whose account is open.
    std::vector<std::string> report() const;

    // What IMusicData::duration reports; set by its two length calls.
    std::atomic<float> musicLength{0};

private:
    mutable std::mutex lock_;
    Project project_;
    FaultPlan faults_;
    std::vector<CallRecord> calls_;
    std::map<std::string, std::function<void()>> reactions_;
    std::vector<std::string> problems_;
    std::vector<std::unique_ptr<TrackedObject>> objects_;
    std::map<std::string, int> madeOfKind_;
};

class TrackedObject {
public:
    TrackedObject(HostState& state, const std::string& kind);
    virtual ~TrackedObject() = default;
    TrackedObject(const TrackedObject&) = delete;
    TrackedObject& operator=(const TrackedObject&) = delete;

    const std::string& kind() const { return kind_; }
    const std::string& label() const { return label_; }
    // What is open in the object's account; empty when it is balanced.
    virtual std::string imbalance() const = 0;

protected:
    void holdState();
    // May destroy the state and with it this object: the caller's last act.
    void dropState();

    HostState& state_;

private:
    std::string kind_;
    std::string label_;
    std::shared_ptr<HostState> lifeline_;
};

// A COM object: references counted, the state kept alive while any is held.
class CountedObject : public TrackedObject {
public:
    using TrackedObject::TrackedObject;
    std::string imbalance() const override;

protected:
    ULONG addReference();
    ULONG releaseReference();
    HRESULT placeholder(int position);

    // Logs the call, then writes the value unless a failure is planned.
    template <class T, class V>
    HRESULT answer(const std::string& call, const std::string& arguments, T* out, const V& value)
    {
        return deliver(state_.enter(call, arguments), out, value);
    }
    // The same for a count, which the fault plan may replace.
    HRESULT answerCount(const std::string& call, const std::string& arguments, LONG* out, size_t actual)
    {
        std::optional<Fault> fault = state_.enter(call, arguments);
        bool replaced = fault && fault->kind == Fault::Kind::Count;
        return deliver(fault, out, replaced ? fault->count : static_cast<LONG>(actual));
    }
    // Answers IUnknown and the object's main interface, given as `pointer`.
    HRESULT queryMain(REFIID riid, REFIID main, void* pointer, void** out);
    // Answers a query for one of the object's other interfaces as the fault
    // plan says.
    HRESULT offerInterface(const std::string& call, void* pointer, void** out);
    HRESULT notImplemented(const std::string& call, const std::string& arguments);

private:
    template <class T, class V>
    HRESULT deliver(const std::optional<Fault>& fault, T* out, const V& value)
    {
        if (!out)
            return E_POINTER;
        if (fault && fault->kind == Fault::Kind::Fail)
            return fault->result;
        *out = static_cast<T>(value);
        return S_OK;
    }

    std::atomic<LONG> references_{0};
};

// A data processor: handed out when made, to be handed back exactly once.
class HandedOutObject : public TrackedObject {
public:
    HandedOutObject(HostState& state, const std::string& kind);
    std::string imbalance() const override;

protected:
    void handBack();
    // Logs a call; a call on an object already handed back is a problem.
    std::optional<Fault> enter(const std::string& call, const std::string& arguments);
    void placeholder(int position);

    // A count call: reports what the fault plan says, else the actual count.
    int reportCount(const std::string& call, const std::string& arguments, int actual);
    // How many entries a fill writes: no more than its count call (named with
    // its arguments, "ISlice::featureListCount(2)") reported last.
    size_t fillCount(const std::string& countCall, size_t actual) const;
    // A null buffer is the plug-in's fault: reported, and nothing written.
    bool checkBuffer(const void* buffer, const std::string& call);

    template <class T>
    void writeList(const std::string& call, const std::string& countCall, const std::vector<T>& values, T* buffer)
    {
        if (checkBuffer(buffer, call))
            std::copy_n(values.begin(), fillCount(countCall, values.size()), buffer);
    }
    // Writes the name cut to the reported length, and a terminating NUL.
    void writeName(const std::string& call, const std::string& countCall, const std::string& name, char* buffer);

private:
    std::atomic<bool> handedBack_{false};
    std::map<std::string, size_t> fillLimits_;
};

// "(a, b, c)" for the call log.
template <class... Args>
std::string callArguments(const Args&... args)
{
    std::ostringstream out;
    out << '(';
    const char* separator = "";
    ((out << separator << args, separator = ", "), ...);
    out << ')';
    return out.str();
}

// Placeholder positions, which the plug-in must never call.
#define KX_HOST_PLACEHOLDER(n) \
    void reserved##n() override { placeholder(n); }
#define KX_COM_PLACEHOLDER(n) \
    HRESULT reserved##n() override { return placeholder(n); }
