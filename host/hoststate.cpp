/*
 * Implements the test host's shared state and the base bookkeeping of its objects. Every plug-in
 * call passes through HostState::record, which under one mutex logs it, advances the fault plan
 * and finds any reaction, then runs that reaction unlocked. Objects are numbered per kind by
 * nextSerial and audited by report through their imbalance; each holds a shared_ptr to the state
 * while the plug-in holds it.
 */
#include "host/hoststate.h"

#include <stdexcept>

HostState::HostState(Project project, CallLog log) : project_(std::move(project)), log_(log)
{
    musicLength = project_.music.length;
}

HostState::~HostState() = default;

std::optional<Fault> HostState::record(std::string_view call, std::string arguments)
{
    std::optional<Fault> fault;
    std::function<void()> reaction;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (log_ == CallLog::Kept)
            calls_.push_back(CallRecord{std::string(call), std::move(arguments), std::this_thread::get_id()});
        // Counted whether or not the log is kept, so an n-th-call fault hits the same call either
        // way.
        fault = faults_.next(call);
        if (!reactions_.empty())
            if (auto found = reactions_.find(call); found != reactions_.end())
                reaction = found->second;
    }
    // Runs after the lock is released, so the reaction may call problem, planFault or onCall
    // without locking the mutex twice.
    if (reaction)
        reaction();
    return fault;
}

void HostState::problem(const std::string& text)
{
    std::lock_guard<std::mutex> guard(lock_);
    problems_.push_back(text);
}

int HostState::nextSerial(const char* kind)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto counted = madeOfKind_.find(std::string_view(kind));
    if (counted == madeOfKind_.end())
        counted = madeOfKind_.emplace(kind, 0).first;
    // A new kind starts at 0 and is bumped to 1; kinds compare by text, so the third IVideoData
    // made gets 3.
    return ++counted->second;
}

void HostState::planFault(const std::function<void(FaultPlan&)>& plan)
{
    std::lock_guard<std::mutex> guard(lock_);
    // The plan runs under the lock and must not call back into the state.
    plan(faults_);
}

void HostState::onCall(const std::string& call, std::function<void()> reaction)
{
    std::lock_guard<std::mutex> guard(lock_);
    reactions_[call] = std::move(reaction);
}

std::vector<CallRecord> HostState::calls() const
{
    if (log_ != CallLog::Kept)
        throw std::logic_error("the test host keeps no call log: make it with CallLog::Kept");
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

std::vector<std::string> HostState::report() const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> report = problems_;
    for (const auto& object : objects_)
        if (std::string open = object->imbalance(); !open.empty())
            report.push_back(object->label() + ": " + open);
    return report;
}

// ---------------------------------------------------------------------------

TrackedObject::TrackedObject(HostState& state, const char* kind)
    : state_(state), kind_(kind), serial_(state.nextSerial(kind))
{
}

std::string TrackedObject::label() const
{
    return std::string(kind_) + " #" + std::to_string(serial_);
}

void TrackedObject::holdState()
{
    lifeline_ = state_.shared_from_this();
}

void TrackedObject::dropState()
{
    // Moving into a local clears the member first; if this was the last owner, the state and this
    // object die at the closing brace.
    std::shared_ptr<HostState> last = std::move(lifeline_);
}

// ---------------------------------------------------------------------------

std::string CountedObject::imbalance() const
{
    LONG left = references_;
    if (left == 0)
        return {};
    return std::to_string(left) + (left == 1 ? " reference" : " references") + " left";
}

ULONG CountedObject::addReference()
{
    LONG now = ++references_;
    if (now == 1)
        holdState();
    return static_cast<ULONG>(now);
}

ULONG CountedObject::releaseReference()
{
    LONG left = --references_;
    // Undone so the count stays at 0; the extra release is reported and answered with 0.
    if (left < 0) {
        ++references_;
        state_.problem(label() + ": released more often than referenced");
        return 0;
    }
    // Going from 1 to 0 drops the hold taken at 0 to 1; afterwards only the local is used.
    if (left == 0)
        dropState();
    return static_cast<ULONG>(left);
}

HRESULT CountedObject::placeholder(int position)
{
    state_.problem(label() + ": unused position " + std::to_string(position) + " called");
    return E_NOTIMPL;
}

HRESULT CountedObject::queryMain(REFIID riid, REFIID main, void* pointer, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != main)
        return E_NOINTERFACE;
    *out = pointer;
    addReference();
    return S_OK;
}

HRESULT CountedObject::offerInterface(std::string_view call, void* pointer, void** out)
{
    // Counted before the null check, so even a call with a null out is logged and advances the
    // fault plan.
    std::optional<Fault> fault = state_.enter(call, "()");
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (fault && fault->kind == Fault::Kind::Fail)
        return fault->result;
    if (fault && fault->kind == Fault::Kind::NullObject)
        return S_OK;
    *out = pointer;
    addReference();
    return S_OK;
}

// ---------------------------------------------------------------------------

HandedOutObject::HandedOutObject(HostState& state, const char* kind) : TrackedObject(state, kind)
{
    holdState();
}

std::string HandedOutObject::imbalance() const
{
    return handedBack_ ? std::string() : "never handed back";
}

void HandedOutObject::handBack()
{
    // The release is counted even the second time; exchange lets only the first hand-back drop the
    // hold.
    state_.enter(std::string(kind()) + "::release", "()");
    if (handedBack_.exchange(true)) {
        state_.problem(label() + ": handed back twice");
        return;
    }
    dropState();
}

void HandedOutObject::placeholder(int position)
{
    state_.problem(label() + ": unused position " + std::to_string(position) + " called");
}

size_t HandedOutObject::fillCount(std::string_view countCall, size_t actual) const
{
    if (!fillLimits_)
        return actual;
    auto limit = fillLimits_->find(countCall);
    // A count call replaced with 3 for a 5-entry list limits the fill to 3.
    return limit == fillLimits_->end() ? actual : std::min(actual, limit->second);
}

bool HandedOutObject::checkBuffer(const void* buffer, std::string_view call)
{
    if (!buffer)
        state_.problem(label() + ": " + std::string(call) + " called with a null buffer");
    return buffer != nullptr;
}

void HandedOutObject::writeName(std::string_view call, std::string_view countCall, const std::string& name,
                                char* buffer)
{
    if (!checkBuffer(buffer, call))
        return;
    size_t length = fillCount(countCall, name.size());
    std::copy_n(name.begin(), length, buffer);
    // The buffer must hold length plus one; length never exceeds the name's size.
    buffer[length] = '\0';
}
