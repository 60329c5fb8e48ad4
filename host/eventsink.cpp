/*
 * Records each progress Fire under a lock and runs the reaction set by onFire outside it, turning
 * a planned Fail fault into Fire's result.
 */
#include "host/eventsink.h"

#include "platform/comboundary.h"

EventSink::EventSink(HostState& state) : CountedObject(state, "IKXStyleEvent") {}

HRESULT EventSink::QueryInterface(REFIID riid, void** object)
{
    return queryMain(riid, IID_IKXStyleEvent, static_cast<IKXStyleEvent*>(this), object);
}

// Fire comes on the style's timer thread, inside the plug-in: nothing may
// leave it as an exception, which would end the process there.
HRESULT EventSink::Fire(LONG eventID, LONG progress)
{
    return atComBoundary([&] { return record(eventID, progress); });
}

HRESULT EventSink::record(LONG eventID, LONG progress)
{
    std::optional<Fault> fault = state_.enter("IKXStyleEvent::Fire", callArguments(eventID, progress));
    std::function<void(LONG, LONG)> reaction;
    {
        std::lock_guard<std::mutex> guard(lock_);
        fires_.push_back(FireRecord{eventID, progress, std::this_thread::get_id()});
        // The reaction is copied under the lock and run after releasing it, so it may call fires
        // or onFire without deadlock.
        reaction = reaction_;
    }
    if (reaction)
        reaction(eventID, progress);
    // Only a Fail fault changes the result; every other case returns S_OK.
    return fault && fault->kind == Fault::Kind::Fail ? fault->result : S_OK;
}

std::vector<FireRecord> EventSink::fires() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return fires_;
}

void EventSink::onFire(std::function<void(LONG eventID, LONG progress)> reaction)
{
    std::lock_guard<std::mutex> guard(lock_);
    reaction_ = std::move(reaction);
}
