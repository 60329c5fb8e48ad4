#include "host/hoststate.h"

HostState::HostState(Project project) : project_(std::move(project))
{
    musicLength = project_.music.length;
}

HostState::~HostState() = default;

std::optional<Fault> HostState::enter(const std::string& call, const std::string& arguments)
{
    std::optional<Fault> fault;
    std::function<void()> reaction;
    {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(CallRecord{call, arguments, std::this_thread::get_id()});
        fault = faults_.next(call);
        if (!reactions_.empty())
            if (auto found = reactions_.find(call); found != reactions_.end())
                reaction = found->second;
    }
    if (reaction)
        reaction();
    return fault;
}

void HostState::problem(const std::string& text)
{
    std::lock_guard<std::mutex> guard(lock_);
    problems_.push_back(text);
}

std::string HostState::nextLabel(const std::string& kind)
{
    std::lock_guard<std::mutex> guard(lock_);
    return kind + " #" + std::to_string(++madeOfKind_[kind]);
}

void HostState::planFault(const std::function<void(FaultPlan&)>& plan)
{
    std::lock_guard<std::mutex> guard(lock_);
    plan(faults_);
}

void HostState::onCall(const std::string& call, std::function<void()> reaction)
{
    std::lock_guard<std::mutex> guard(lock_);
    reactions_[call] = std::move(reaction);
}

std::vector<CallRecord> HostState::calls() const
{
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

TrackedObject::TrackedObject(HostState& state, const std::string& kind)
    : state_(state), kind_(kind), label_(state.nextLabel(kind))
{
}

void TrackedObject::holdState()
{
    lifeline_ = state_.shared_from_this();
}

void TrackedObject::dropState()
{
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
    if (left < 0) {
        ++references_;
        state_.problem(label() + ": released more often than referenced");
        return 0;
    }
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

HRESULT CountedObject::offerInterface(const std::string& call, void* pointer, void** out)
{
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

HRESULT CountedObject::notImplemented(const std::string& call, const std::string& arguments)
{
    state_.enter(call, arguments);
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------

HandedOutObject::HandedOutObject(HostState& state, const std::string& kind) : TrackedObject(state, kind)
{
    holdState();
}

std::string HandedOutObject::imbalance() const
{
    return handedBack_ ? std::string() : "never handed back";
}

void HandedOutObject::handBack()
{
    state_.enter(kind() + "::release", "()");
    if (handedBack_.exchange(true)) {
        state_.problem(label() + ": handed back twice");
        return;
    }
    dropState();
}

std::optional<Fault> HandedOutObject::enter(const std::string& call, const std::string& arguments)
{
    if (handedBack_)
        state_.problem(label() + ": " + call + " called after the object was handed back");
    return state_.enter(call, arguments);
}

void HandedOutObject::placeholder(int position)
{
    state_.problem(label() + ": unused position " + std::to_string(position) + " called");
}

int HandedOutObject::reportCount(const std::string& call, const std::string& arguments, int actual)
{
    std::optional<Fault> fault = enter(call, arguments);
    if (fault && fault->kind == Fault::Kind::Count) {
        fillLimits_[call + arguments] = static_cast<size_t>(std::max<LONG>(0, fault->count));
        return fault->count;
    }
    fillLimits_.erase(call + arguments);
    return actual;
}

size_t HandedOutObject::fillCount(const std::string& countCall, size_t actual) const
{
    auto limit = fillLimits_.find(countCall);
    return limit == fillLimits_.end() ? actual : std::min(actual, limit->second);
}

bool HandedOutObject::checkBuffer(const void* buffer, const std::string& call)
{
    if (!buffer)
        state_.problem(label() + ": " + call + " called with a null buffer");
    return buffer != nullptr;
}

void HandedOutObject::writeName(const std::string& call, const std::string& countCall, const std::string& name,
                                char* buffer)
{
    if (!checkBuffer(buffer, call))
        return;
    size_t length = fillCount(countCall, name.size());
    std::copy_n(name.begin(), length, buffer);
    buffer[length] = '\0';
}
