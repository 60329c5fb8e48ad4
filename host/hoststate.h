// The test host's shared state and its accounting: every object the host hands
// out is owned here and counted; every call is counted for the fault plan, and
// logged with its thread when a test asks for the log.
//
// Objects are never deleted while the state lives, so a plug-in that hands an
// object back twice or calls it afterwards is reported instead of crashing;
// they serve the project's data without copies, so that what stays of one is
// a small record. An object the plug-in still holds keeps the state alive, so
// a module that hands its factory back at unload, after the host is gone, is
// safe too.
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
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

struct CallRecord {
    std::string call;
    std::string arguments;
    std::thread::id thread;
};

// Whether the host logs every call. A make takes about a hundred thousand
// calls; only tests read them.
enum class CallLog { Off, Kept };

// The arguments of one call as the log shows them, "(a, b, c)": kept by
// reference for the call, and formatted only when the log is kept.
template <class... Args>
struct CallArguments {
    std::tuple<const Args&...> values;

    std::string text() const
    {
        std::ostringstream out;
        out << '(';
        const char* separator = "";
        std::apply([&](const auto&... value) { ((out << separator << value, separator = ", "), ...); }, values);
        out << ')';
        return out.str();
    }
};

template <class... Args>
CallArguments<Args...> callArguments(const Args&... args)
{
    return {std::tie(args...)};
}

// "IMusicData::sectionNameLength(2)": a call with its arguments, as a fill
// names the count call it follows.
template <class... Args>
std::string operator+(const char* call, const CallArguments<Args...>& arguments)
{
    return call + arguments.text();
}

inline std::string argumentText(const char* text)
{
    return text;
}

template <class... Args>
std::string argumentText(const CallArguments<Args...>& arguments)
{
    return arguments.text();
}

class TrackedObject;

class HostState : public std::enable_shared_from_this<HostState> {
public:
    HostState(Project project, CallLog log);
    ~HostState();
    HostState(const HostState&) = delete;
    HostState& operator=(const HostState&) = delete;

    const Project& project() const { return project_; }

    // Counts one call (and logs it, with the arguments "()" or
    // callArguments(...), when the log is kept), and gives the fault planned
    // for it.
    template <class Arguments>
    std::optional<Fault> enter(std::string_view call, const Arguments& arguments)
    {
        return record(call, log_ == CallLog::Kept ? argumentText(arguments) : std::string());
    }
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
    // The how-manieth of its kind the next object is, from 1.
    int nextSerial(const char* kind);

    void planFault(const std::function<void(FaultPlan&)>& plan);
    // Runs on the calling thread after each call of that name is counted.
    void onCall(const std::string& call, std::function<void()> reaction);
    // Throws std::logic_error when the log is not kept.
    std::vector<CallRecord> calls() const;
    // Problems recorded so far, then every object whose account is open.
    std::vector<std::string> report() const;

    // What IMusicData::duration reports; set by its two length calls.
    std::atomic<float> musicLength{0};

private:
    std::optional<Fault> record(std::string_view call, std::string arguments);

    mutable std::mutex lock_;
    Project project_;
    const CallLog log_;
    FaultPlan faults_;
    std::vector<CallRecord> calls_;
    std::map<std::string, std::function<void()>, std::less<>> reactions_;
    std::vector<std::string> problems_;
    std::vector<std::unique_ptr<TrackedObject>> objects_;
    std::map<std::string, int, std::less<>> madeOfKind_;
};

class TrackedObject {
public:
    // `kind` names the interface ("IVideoData"); it is a literal.
    TrackedObject(HostState& state, const char* kind);
    virtual ~TrackedObject() = default;
    TrackedObject(const TrackedObject&) = delete;
    TrackedObject& operator=(const TrackedObject&) = delete;

    const char* kind() const { return kind_; }
    // "IVideoData #3": the kind and the how-manieth of its kind.
    std::string label() const;
    // What is open in the object's account; empty when it is balanced.
    virtual std::string imbalance() const = 0;

protected:
    void holdState();
    // May destroy the state and with it this object: the caller's last act.
    void dropState();

    HostState& state_;

private:
    const char* kind_;
    int serial_;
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

    // Counts the call, then writes the value unless a failure is planned.
    template <class Arguments, class T, class V>
    HRESULT answer(std::string_view call, const Arguments& arguments, T* out, const V& value)
    {
        return deliver(state_.enter(call, arguments), out, value);
    }
    // The same for a count, which the fault plan may replace.
    template <class Arguments>
    HRESULT answerCount(std::string_view call, const Arguments& arguments, LONG* out, size_t actual)
    {
        std::optional<Fault> fault = state_.enter(call, arguments);
        bool replaced = fault && fault->kind == Fault::Kind::Count;
        return deliver(fault, out, replaced ? fault->count : static_cast<LONG>(actual));
    }
    // Answers IUnknown and the object's main interface, given as `pointer`.
    HRESULT queryMain(REFIID riid, REFIID main, void* pointer, void** out);
    // Answers a query for one of the object's other interfaces as the fault
    // plan says.
    HRESULT offerInterface(std::string_view call, void* pointer, void** out);
    template <class Arguments>
    HRESULT notImplemented(std::string_view call, const Arguments& arguments)
    {
        state_.enter(call, arguments);
        return E_NOTIMPL;
    }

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
    HandedOutObject(HostState& state, const char* kind);
    std::string imbalance() const override;

protected:
    void handBack();
    // Counts a call; a call on an object already handed back is a problem.
    template <class Arguments>
    std::optional<Fault> enter(std::string_view call, const Arguments& arguments)
    {
        if (handedBack_)
            state_.problem(label() + ": " + std::string(call) + " called after the object was handed back");
        return state_.enter(call, arguments);
    }
    void placeholder(int position);

    // A count call: reports what the fault plan says, else the actual count.
    template <class Arguments>
    int reportCount(std::string_view call, const Arguments& arguments, int actual)
    {
        std::optional<Fault> fault = enter(call, arguments);
        if (fault && fault->kind == Fault::Kind::Count) {
            if (!fillLimits_)
                fillLimits_ = std::make_unique<FillLimits>();
            (*fillLimits_)[std::string(call) + argumentText(arguments)] =
                static_cast<size_t>(std::max<LONG>(0, fault->count));
            return fault->count;
        }
        if (fillLimits_)
            fillLimits_->erase(std::string(call) + argumentText(arguments));
        return actual;
    }
    // How many entries a fill writes: no more than its count call (named with
    // its arguments, "ISlice::featureListCount(2)") reported last.
    size_t fillCount(std::string_view countCall, size_t actual) const;
    // A null buffer is the plug-in's fault: reported, and nothing written.
    bool checkBuffer(const void* buffer, std::string_view call);

    template <class T>
    void writeList(std::string_view call, std::string_view countCall, const std::vector<T>& values, T* buffer)
    {
        if (checkBuffer(buffer, call))
            std::copy_n(values.begin(), fillCount(countCall, values.size()), buffer);
    }
    // Writes the name cut to the reported length, and a terminating NUL.
    void writeName(std::string_view call, std::string_view countCall, const std::string& name, char* buffer);

private:
    std::atomic<bool> handedBack_{false};
    // Count calls whose count the fault plan replaced, with the count; made
    // only then, so that the many objects without one stay small.
    using FillLimits = std::map<std::string, size_t, std::less<>>;
    std::unique_ptr<FillLimits> fillLimits_;
};

// Placeholder positions, which the plug-in must never call.
#define KX_HOST_PLACEHOLDER(n) \
    void reserved##n() override { placeholder(n); }
#define KX_COM_PLACEHOLDER(n) \
    HRESULT reserved##n() override { return placeholder(n); }
