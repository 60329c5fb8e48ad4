/*
 * Exercises timeSetEvent and timeKillEvent: argument checks, when and on which thread periodic and
 * one-shot callbacks run, and above all what a kill with TIME_KILL_SYNCHRONOUS promises. Each
 * callback gets its test's state through the user word, cast back from DWORD_PTR, so that state
 * must outlive its timer. Kills race against running callbacks from several threads, from inside a
 * callback, and against a callback blocked on a critical section the killer holds. A Watchdog
 * aborts the program if such a kill hangs.
 */
#include "platform/critsec.h"
#include "platform/mmtimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls every millisecond and gives up only once the limit has passed. The condition is checked
// again after each sleep, before the clock, so success right at the deadline still counts.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Ends the test program when a scope takes longer than it may: a deadlock fails
// loudly instead of hanging the run.
class Watchdog {
public:
    // The thread waits on the future of done, so only the destructor's set_value lets it end
    // early. If the limit passes first it aborts, since a deadlocked scope never reaches the
    // destructor.
    explicit Watchdog(std::chrono::seconds limit)
        : thread([finished = done.get_future(), limit] {
              if (finished.wait_for(limit) != std::future_status::ready) {
                  std::fputs("deadlock: the watched scope did not end\n", stderr);
                  std::abort();
              }
          })
    {
    }
    // Setting the value before join wakes the thread at once; joining without it would wait out
    // the limit and then abort.
    ~Watchdog()
    {
        done.set_value();
        thread.join();
    }

private:
    // Declared before thread, so it exists when the thread's lambda calls get_future on it;
    // swapping the fields would use an unbuilt promise.
    std::promise<void> done;
    std::thread thread;
};

struct Counter {
    std::atomic<int> calls{0};
};

void countCall(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    ++reinterpret_cast<Counter*>(user)->calls;
}

TEST(MultimediaTimer, RejectsBadArgumentsAndUnknownIds)
{
    Counter counter;
    const auto user = reinterpret_cast<DWORD_PTR>(&counter);
    // Each call here is refused with id 0: no callback, zero delay, a delay of 1000001 ms, and an
    // extra flag bit.
    EXPECT_EQ(0u, timeSetEvent(10, 5, nullptr, user, TIME_PERIODIC));
    EXPECT_EQ(0u, timeSetEvent(0, 0, countCall, user, TIME_PERIODIC));
    EXPECT_EQ(0u, timeSetEvent(1000001, 0, countCall, user, TIME_PERIODIC));
    EXPECT_EQ(0u, timeSetEvent(10, 0, countCall, user, TIME_PERIODIC | 0x10));
    EXPECT_EQ(MMSYSERR_INVALPARAM, timeKillEvent(0));
    EXPECT_EQ(MMSYSERR_INVALPARAM, timeKillEvent(123456));

    // A one-second delay keeps the callback from running before the kill, so calls stays 0. The
    // second kill of the same id is refused because the first removed it.
    const MMRESULT id = timeSetEvent(1000, 500, countCall, user, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(0u, id);
    EXPECT_EQ(TIMERR_NOERROR, timeKillEvent(id));
    EXPECT_EQ(MMSYSERR_INVALPARAM, timeKillEvent(id));
    EXPECT_EQ(0, counter.calls);
}

struct FirstCall {
    Clock::time_point set;
    std::atomic<bool> seen{false};
    Clock::time_point at;
    std::thread::id thread;
    std::atomic<int> calls{0};
    UINT id = 0;
    std::atomic<UINT> reportedId{0};
};

void recordFirstCall(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto& record = *reinterpret_cast<FirstCall*>(user);
    // Only the call that moves calls from 0 to 1 records, and seen is set last, so later calls
    // never overwrite the first one's time and thread.
    if (record.calls++ == 0) {
        record.at = Clock::now();
        record.thread = std::this_thread::get_id();
        record.reportedId = id;
        record.seen = true;
    }
}

TEST(MultimediaTimer, PeriodicCallbacksStartOnePeriodAfterSettingOnTheirOwnThread)
{
    FirstCall record;
    record.set = Clock::now();
    const MMRESULT id = timeSetEvent(40, 20, recordFirstCall, reinterpret_cast<DWORD_PTR>(&record),
                                     TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(0u, id);
    ASSERT_TRUE(waitFor([&] { return record.calls >= 3; }));
    EXPECT_EQ(TIMERR_NOERROR, timeKillEvent(id));
    // Delay 40 ms with resolution 20: the first call may come no earlier than 40 ms after set.
    EXPECT_GE(record.at - record.set, 40ms);
    EXPECT_NE(std::this_thread::get_id(), record.thread);
    EXPECT_EQ(id, record.reportedId);
}

TEST(MultimediaTimer, OneShotRunsOnce)
{
    Counter counter;
    const MMRESULT id = timeSetEvent(5, 0, countCall, reinterpret_cast<DWORD_PTR>(&counter), TIME_ONESHOT);
    ASSERT_NE(0u, id);
    ASSERT_TRUE(waitFor([&] { return counter.calls == 1; }));
    // 50 ms is ten times the delay, ample for a second call to show if one came.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(1, counter.calls);
    // Gone or not yet forgotten: either way the kill ends nothing and nothing follows.
    timeKillEvent(id);
    EXPECT_EQ(1, counter.calls);
}

// Every callback checks, on entry, that its timer's kill has not yet returned, and
// counts itself as running until it leaves.
struct Watched {
    std::atomic<int> running{0};
    std::atomic<bool> killReturned{false};
    std::atomic<int> calls{0};
    std::atomic<int>* lateCalls = nullptr;
};

void watchedCall(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto& watched = *reinterpret_cast<Watched*>(user);
    ++watched.running;
    if (watched.killReturned)
        ++*watched.lateCalls;
    ++watched.calls;
    // Sleeps 0, 100 or 200 microseconds by call count, so kills land both between calls and in the
    // middle of one.
    std::this_thread::sleep_for(std::chrono::microseconds(watched.calls % 3 * 100));
    // Checked again on leaving: a call that started before the kill but is still inside after it
    // returned also counts as late.
    if (watched.killReturned)
        ++*watched.lateCalls;
    --watched.running;
}

TEST(MultimediaTimer, NoCallbackRunsOrStartsAfterTheKillReturns)
{
    // 48 one-millisecond timers over 4 rounds; killer k takes timers k, k+4, k+8 and so on, so
    // each id is killed exactly once.
    constexpr int timerCount = 48;
    constexpr int killerCount = 4;
    std::atomic<int> lateCalls{0};
    std::atomic<int> badKills{0};
    for (int round = 0; round < 4; ++round) {
        std::vector<Watched> timers(timerCount);
        std::vector<MMRESULT> ids;
        for (auto& watched : timers) {
            watched.lateCalls = &lateCalls;
            ids.push_back(timeSetEvent(1, 0, watchedCall, reinterpret_cast<DWORD_PTR>(&watched),
                                       TIME_PERIODIC | TIME_KILL_SYNCHRONOUS));
            ASSERT_NE(0u, ids.back());
        }
        std::vector<std::thread> killers;
        for (int k = 0; k < killerCount; ++k) {
            killers.emplace_back([&, k] {
                std::mt19937 random(static_cast<unsigned>(round * killerCount + k));
                for (int i = k; i < timerCount; i += killerCount) {
                    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
                    // The synchronous kill must succeed and leave no callback running.
                    // killReturned is set only after this check, so a callback that sees it knows
                    // the kill had already returned.
                    if (timeKillEvent(ids[i]) != TIMERR_NOERROR || timers[i].running != 0)
                        ++badKills;
                    timers[i].killReturned = true;
                }
            });
        }
        for (auto& killer : killers)
            killer.join();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(0, lateCalls);
    EXPECT_EQ(0, badKills);
}

struct SelfKilling {
    std::atomic<int> calls{0};
    std::atomic<MMRESULT> killResult{MMSYSERR_INVALPARAM};
};

void killOwnTimerOnThirdCall(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto& state = *reinterpret_cast<SelfKilling*>(user);
    // The kill runs on the timer's own thread, so a synchronous kill must not wait for this very
    // callback; killResult starts as an error so the test sees only the third call's result.
    if (++state.calls == 3)
        state.killResult = timeKillEvent(id);
}

TEST(MultimediaTimer, ACallbackMayKillItsOwnTimer)
{
    SelfKilling state;
    const MMRESULT id = timeSetEvent(2, 0, killOwnTimerOnThirdCall, reinterpret_cast<DWORD_PTR>(&state),
                                     TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(0u, id);
    ASSERT_TRUE(waitFor([&] { return state.killResult == TIMERR_NOERROR; }));
    // About fifteen 2 ms periods, in which a fourth call would have shown.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(3, state.calls);
    EXPECT_EQ(MMSYSERR_INVALPARAM, timeKillEvent(id));
}

// A callback that takes a lock, as the progress callback takes the progress lock.
struct Locking {
    CRITICAL_SECTION* section = nullptr;
    std::atomic<bool> waiting{false};
    std::atomic<int> calls{0};
};

void lockingCall(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto& state = *reinterpret_cast<Locking*>(user);
    state.waiting = true;
    EnterCriticalSection(state.section);
    ++state.calls;
    LeaveCriticalSection(state.section);
}

class TimerWithLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeCriticalSection(&section);
        state.section = &section;
    }
    void TearDown() override { DeleteCriticalSection(&section); }

    CRITICAL_SECTION section;
    Locking state;
};

TEST_F(TimerWithLock, ACallbackWaitingForTheKillersLockEndsOnceTheLockIsLeft)
{
    // The test holds the lock first, so the callback blocks in EnterCriticalSection with calls
    // still 0.
    EnterCriticalSection(&section);
    const MMRESULT id = timeSetEvent(1, 0, lockingCall, reinterpret_cast<DWORD_PTR>(&state),
                                     TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(0u, id);
    ASSERT_TRUE(waitFor([&] { return state.waiting.load(); }));
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(0, state.calls);
    // Leaving before the kill lets the blocked call finish; the synchronous kill waits for it, so
    // at least one call is counted and none follows.
    LeaveCriticalSection(&section);
    EXPECT_EQ(TIMERR_NOERROR, timeKillEvent(id));
    const int calls = state.calls;
    EXPECT_GE(calls, 1);
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(calls, state.calls);
}

TEST_F(TimerWithLock, KillingAnotherTimerDoesNotWaitForACallbackBlockedOnTheKillersLock)
{
    Counter counter;
    EnterCriticalSection(&section);
    const MMRESULT blocked = timeSetEvent(1, 0, lockingCall, reinterpret_cast<DWORD_PTR>(&state), TIME_PERIODIC);
    const MMRESULT other = timeSetEvent(1, 0, countCall, reinterpret_cast<DWORD_PTR>(&counter), TIME_PERIODIC);
    ASSERT_NE(0u, blocked);
    ASSERT_NE(0u, other);
    ASSERT_TRUE(waitFor([&] { return state.waiting && counter.calls > 0; }));
    {
        // Neither timer kills synchronously; if killing other waited on the callback stuck on the
        // held lock, it would never return, and the watchdog aborts after 10 s.
        Watchdog watchdog(10s);
        EXPECT_EQ(TIMERR_NOERROR, timeKillEvent(other));
    }
    LeaveCriticalSection(&section);
    EXPECT_EQ(TIMERR_NOERROR, timeKillEvent(blocked));
}

} // namespace
