/*
 * Runs each timer on a thread of its own, registered in one process-wide table under a nonzero id.
 * start makes the shared state and the thread under the table's lock. The thread waits on the
 * state's condition variable until each due time or until stopped is set, and calls the callback
 * with no lock held. kill takes the entry out of the table before stopping and joining it, while a
 * one-shot thread that ends by itself detaches and removes its own entry through forget.
 */
#include "platform/mmtimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT maximumDelay = 1000000;

// What a timer's thread works from; the thread keeps it alive until it ends.
struct TimerState {
    TimerState(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, bool periodic)
        : period(delay), callback(callback), user(user), periodic(periodic)
    {
    }

    // Set under the table's lock before the thread is made, so the thread reads it already set.
    UINT id = 0;
    const std::chrono::milliseconds period;
    const LPTIMECALLBACK callback;
    const DWORD_PTR user;
    const bool periodic;
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex; set once by stop and never cleared.
    bool stopped = false;
};

class TimerTable {
public:
    TimerTable() = default;
    TimerTable(const TimerTable&) = delete;
    TimerTable& operator=(const TimerTable&) = delete;
    ~TimerTable();

    MMRESULT start(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, bool periodic);
    MMRESULT kill(UINT id);
    // A one-shot timer's thread drops its own entry once the callback has returned.
    void forget(const TimerState& state);

private:
    struct Entry {
        std::shared_ptr<TimerState> state;
        std::thread thread;
    };

    UINT freeId();
    static void stop(Entry& entry);

    std::mutex mutex_;
    std::map<UINT, Entry> timers_;
    UINT lastId_ = 0;
};

TimerTable& timerTable()
{
    static TimerTable table;
    return table;
}

// Skips ticks that fell behind. With due 100, period 30 and now 175, due + period = 130 is 45
// late, so 45 / 30 + 1 = 2 more periods give 190, the first tick after now.
Clock::time_point nextTick(Clock::time_point due, std::chrono::milliseconds period)
{
    due += period;
    const Clock::time_point now = Clock::now();
    if (due < now)
        due += ((now - due) / period + 1) * period;
    return due;
}

void runTimer(const std::shared_ptr<TimerState>& state, Clock::time_point due)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        // Returns true once stopped is set, before the wait or on notify; the predicate is checked
        // again at the timeout too, so a stop that lands at the due time still prevents the
        // callback.
        if (state->wake.wait_until(lock, due, [&] { return state->stopped; }))
            return;
        // The state's mutex is released during the callback, so that stop can set stopped and the
        // callback can kill its own timer without waiting on itself.
        lock.unlock();
        state->callback(state->id, 0, state->user, 0, 0);
        lock.lock();
        if (!state->periodic)
            break;
        due = nextTick(due, state->period);
    }
    // A killed timer's entry was already moved out of the table by kill or the destructor, so only
    // a timer that ended on its own removes itself.
    const bool killed = state->stopped;
    lock.unlock();
    if (!killed)
        timerTable().forget(*state);
}

TimerTable::~TimerTable()
{
    std::map<UINT, Entry> remaining;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping under the lock and stopping outside it lets a finishing thread take the table's
        // lock in forget while the joins wait for it.
        remaining.swap(timers_);
    }
    for (auto& timer : remaining)
        stop(timer.second);
}

UINT TimerTable::freeId()
{
    // Skips 0, which callers read as failure, and any id still in use once the counter wraps.
    do
        ++lastId_;
    while (lastId_ == 0 || timers_.count(lastId_) != 0);
    return lastId_;
}

MMRESULT TimerTable::start(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, bool periodic)
{
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(delay);
    try {
        auto state = std::make_shared<TimerState>(delay, callback, user, periodic);
        std::lock_guard<std::mutex> lock(mutex_);
        state->id = freeId();
        // The table's lock is held until the thread is stored, so a one-shot timer that fires at
        // once waits in forget until its entry holds the thread it detaches.
        Entry& entry = timers_[state->id];
        entry.state = state;
        try {
            entry.thread = std::thread(runTimer, state, due);
        } catch (...) {
            // Out of threads or of memory: the table keeps no timer that has
            // no thread to stop.
            timers_.erase(state->id);
            return 0;
        }
        return state->id;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

MMRESULT TimerTable::kill(UINT id)
{
    Entry entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = timers_.find(id);
        if (found == timers_.end())
            return MMSYSERR_INVALPARAM;
        // The entry leaves the table before stop, so the join runs with no table lock held and a
        // second kill of the same id gets MMSYSERR_INVALPARAM.
        entry = std::move(found->second);
        timers_.erase(found);
    }
    stop(entry);
    return TIMERR_NOERROR;
}

void TimerTable::forget(const TimerState& state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = timers_.find(state.id);
    // The id may already belong to a newer timer if this one was killed meanwhile.
    if (found == timers_.end() || found->second.state.get() != &state)
        return;
    // Detached, not joined: this runs on the timer's own thread, which cannot join itself.
    found->second.thread.detach();
    timers_.erase(found);
}

void TimerTable::stop(Entry& entry)
{
    {
        std::lock_guard<std::mutex> lock(entry.state->mutex);
        entry.state->stopped = true;
    }
    entry.state->wake.notify_all();
    // A callback killing its own timer cannot wait for itself; it is the last one.
    if (entry.thread.get_id() == std::this_thread::get_id())
        entry.thread.detach();
    else
        entry.thread.join();
}

} // namespace

MMRESULT timeSetEvent(UINT delay, UINT /*resolution*/, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    const UINT known = TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS;
    // A flag outside the known ones fails the call; TIME_KILL_SYNCHRONOUS is accepted because
    // every kill waits anyway.
    if (!callback || delay == 0 || delay > maximumDelay || (flags & ~known) != 0)
        return 0;
    return timerTable().start(delay, callback, user, (flags & TIME_PERIODIC) != 0);
}

MMRESULT timeKillEvent(UINT timerId)
{
    return timerTable().kill(timerId);
}
